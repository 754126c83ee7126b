// The break key on Linux: SIGINT only records the break, which the program
// takes where a system call begins or ends, and which ends every wait.
#include "posix/terminal/break_key.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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

}  // namespace

void install_signal(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

bool install_signal_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return false;
    }
    install_signal(signal_number, handler, flags);
    return true;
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
    install_signal(SIGINT, SIG_DFL, 0);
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

Wait wait_for(int fd, short events, int timeout_ms, bool ends_on_resume) {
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
        if (ends_on_resume && terminal_resumed()) {
            result = Wait::resumed;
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
        // Interrupted, the wait looks again at what ends it (no retry of
        // the call as interrupted_call makes: a signal is what it waits
        // for). Any other failure is left to the read or write that follows.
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
    posix::break_signal_ours = posix::install_signal_unless_ignored(SIGINT, posix::on_break, 0);
}

void deliver_pending_break() {
    if (posix::break_waiting == 0 || posix::break_handler_of_program == nullptr) return;
    posix::break_waiting = 0;
    posix::break_handler_of_program();
}

}  // namespace host
