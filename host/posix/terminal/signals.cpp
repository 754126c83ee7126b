// The Linux host's signals: the break key (SIGINT), a broken pipe, and the
// quit, hang-up, termination and suspension signals that find the terminal in
// the console's mode.
#include "posix/terminal/signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "posix/terminal/console.h"
#include "posix/terminal/terminal.h"
#include "sys/host.h"

namespace posix {
namespace {

volatile sig_atomic_t break_seen;
// SIGINT is the program's to take: the parent did not set it to be ignored.
bool break_signal_ours;
// The break not yet handed to the program's handler, which runs only where a
// system call begins or ends.
volatile sig_atomic_t break_waiting;
// The break was the Ctrl-C key read, which no one else in the terminal saw.
volatile sig_atomic_t break_by_key;
void (*break_handler_of_program)();

void on_break(int) {
    break_seen = 1;
    break_waiting = 1;
}

// The terminal is put back, and the output held back written, before the
// default action ends the process.
void on_fatal(int signal_number) {
    terminal_restore_now();
    flush_console_now();
    raise(signal_number);
}

void install_stop_handler();

// Stopped in a read, the shell gets its terminal back; continued, the read
// goes on in the console's mode.
void on_stop(int) {
    const int saved_errno = errno;
    const bool was_in_mode = terminal_restore_now();
    raise(SIGTSTP);
    install_stop_handler();
    if (was_in_mode) terminal_reapply_now();
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// A signal the parent set to be ignored (nohup, a background job) stays
// ignored; false then.
bool install_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return false;
    }
    install(signal_number, handler, flags);
    return true;
}

void install_stop_handler() {
    install(SIGTSTP, on_stop, SA_RESTART | SA_RESETHAND | SA_NODEFER);
}

}  // namespace

void install_process_signals() {
    install(SIGPIPE, SIG_IGN, 0);
    // A file-size limit then shows as a short write, which the program
    // handles as a full disk, instead of killing it mid-file.
    install(SIGXFSZ, SIG_IGN, 0);
    install_unless_ignored(SIGHUP, on_fatal, SA_RESETHAND | SA_NODEFER);
    install_unless_ignored(SIGQUIT, on_fatal, SA_RESETHAND | SA_NODEFER);
    install_unless_ignored(SIGTERM, on_fatal, SA_RESETHAND | SA_NODEFER);
    install_stop_handler();
}

bool break_noted() {
    return break_seen != 0;
}

void note_break_key() {
    break_by_key = 1;
    on_break(SIGINT);
}

void end_as_interrupted() {
    if (!break_seen || !break_signal_ours) return;
    install(SIGINT, SIG_DFL, 0);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    // The key read reaches the rest of the terminal's foreground group, a
    // shell running a script among them, as the interrupt key would have.
    if (break_by_key && input_is_terminal() && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        kill(0, SIGINT);
    }
    raise(SIGINT);
}

Wait wait_for(int fd, short events, int timeout_ms) {
    sigset_t interrupt;
    sigset_t before;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, &before);
    sigset_t during = before;
    sigdelset(&during, SIGINT);

    Wait result = Wait::ready;
    for (;;) {
        if (break_seen) {
            result = Wait::broken;
            break;
        }
        struct pollfd watch {
            fd, events, 0
        };
        struct timespec limit {
            timeout_ms / 1000, (timeout_ms % 1000) * 1000000L
        };
        const int n = ppoll(&watch, 1, timeout_ms < 0 ? nullptr : &limit, &during);
        if (n > 0) break;
        if (n == 0) {
            result = Wait::timeout;
            break;
        }
        // Any other failure is left to the read or write that follows.
        if (errno != EINTR) break;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return result;
}

}  // namespace posix

namespace host {

// Without SA_RESTART, so that a read that waits ends at once and the system
// call returns to the program, which takes the break.
void install_break_vector(void (*handler)()) {
    posix::break_handler_of_program = handler;
    posix::break_signal_ours = posix::install_unless_ignored(SIGINT, posix::on_break, 0);
}

void deliver_pending_break() {
    if (posix::break_waiting == 0 || posix::break_handler_of_program == nullptr) return;
    posix::break_waiting = 0;
    posix::break_handler_of_program();
}

}  // namespace host
