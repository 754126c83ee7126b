// The break key on Linux: SIGINT only records the break, which the program
// takes where a system call begins or ends, and which ends every wait
// (posix/terminal/waits.h).
#include "posix/base/break_key.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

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
    if (break_by_key && isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        kill(0, SIGINT);
    }
    raise(SIGINT);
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
