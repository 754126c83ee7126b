// The Linux host's signals but the break key: a broken pipe, and the quit,
// hang-up, termination and suspension signals that find the terminal in the
// console's mode.
#include "posix/terminal/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "posix/base/break_key.h"
#include "posix/terminal/screen.h"
#include "posix/terminal/terminal.h"

namespace posix {
namespace {

// The terminal is put back, and the output held back written, before the
// default action ends the process.
void on_fatal(int signal_number) {
    terminal_restore_now();
    flush_console_now();
    raise(signal_number);
}

void install_stop_handler();

// Stopped in a read, the shell gets its terminal back; continued, however
// it was stopped, the read goes on in the console's mode.
void on_stop(int) {
    const int saved_errno = errno;
    terminal_restore_now();
    raise(SIGTSTP);
    install_stop_handler();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    terminal_reapply_now();
    errno = saved_errno;
}

void install_stop_handler() {
    install_signal(SIGTSTP, on_stop, SA_RESTART | SA_RESETHAND | SA_NODEFER);
}

}  // namespace

void install_process_signals() {
    install_signal(SIGPIPE, SIG_IGN, 0);
    // A file-size limit then shows as a short write, which the program
    // handles as a full disk, instead of killing it mid-file.
    install_signal(SIGXFSZ, SIG_IGN, 0);
    install_signal_unless_ignored(SIGHUP, on_fatal, SA_RESETHAND | SA_NODEFER);
    install_signal_unless_ignored(SIGQUIT, on_fatal, SA_RESETHAND | SA_NODEFER);
    install_signal_unless_ignored(SIGTERM, on_fatal, SA_RESETHAND | SA_NODEFER);
    install_stop_handler();
    install_signal(SIGCONT, on_continue, SA_RESTART);
}

}  // namespace posix
