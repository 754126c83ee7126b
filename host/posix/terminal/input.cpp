// Standard input for the console: one buffer that the line input, the key
// input and the device con all read from, so that no byte typed ahead is lost
// between them.
#include "posix/terminal/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "posix/base/interrupted.h"
#include "posix/terminal/waits.h"

namespace posix {
namespace {

constexpr size_t kInputSize = 512;
uint8_t input[kInputSize];
size_t input_next;
size_t input_end;
bool input_ended;
// The end came as a failure (standard input closed or unreadable), which
// a read of con reports rather than take for an empty end.
bool input_failed;

}  // namespace

namespace {

int take_byte(int timeout_ms, bool ends_on_resume) {
    while (input_next == input_end) {
        if (input_ended) return kEnd;
        const Wait wait = wait_for(STDIN_FILENO, POLLIN, timeout_ms, ends_on_resume);
        if (wait == Wait::broken) return kBroken;
        if (wait == Wait::resumed) return kResumed;
        if (wait == Wait::timeout) return kTimeout;
        const ssize_t got =
            interrupted_call([] { return ::read(STDIN_FILENO, input, kInputSize); });
        if (got > 0) {
            input_next = 0;
            input_end = static_cast<size_t>(got);
            break;
        }
        // The wait takes the break.
        if (got == -EINTR || got == -EAGAIN) continue;
        input_ended = true;
        input_failed = got < 0;
    }
    return input[input_next++];
}

}  // namespace

int next_byte(int timeout_ms) {
    return take_byte(timeout_ms, false);
}

int next_key() {
    return take_byte(-1, true);
}

void unread_byte() {
    --input_next;
}

void console_input_closed() {
    input_ended = true;
    input_failed = true;
}

int32_t read_input(uint8_t* out, uint16_t count) {
    if (input_next < input_end) {
        uint16_t n = 0;
        while (n < count && input_next < input_end) out[n++] = input[input_next++];
        return n;
    }
    while (!input_ended) {
        if (wait_for(STDIN_FILENO, POLLIN, -1) == Wait::broken) return -EINTR;
        const ssize_t got = interrupted_call([&] { return ::read(STDIN_FILENO, out, count); });
        if (got > 0) return static_cast<int32_t>(got);
        if (got == -EINTR || got == -EAGAIN) continue;
        input_ended = true;
        input_failed = got < 0;
    }
    return input_failed ? -EIO : 0;
}

}  // namespace posix
