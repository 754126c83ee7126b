// Waits in ppoll with SIGINT blocked until the wait begins, so that a break
// arriving just before it still ends it.
#include "posix/terminal/waits.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "posix/base/break_key.h"
#include "posix/terminal/terminal.h"

namespace posix {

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
        if (break_noted()) {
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
