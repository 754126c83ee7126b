// Stand-ins for the Linux console until its own module lands; weak, so the
// real definitions replace them.
#include <unistd.h>

#include "posix/console.h"

namespace posix {

__attribute__((weak)) int32_t console_read(void* buffer, uint16_t count) {
    const ssize_t got = ::read(0, buffer, count);
    return got < 0 ? 0 : static_cast<int32_t>(got);
}

__attribute__((weak)) uint16_t console_write(const void* buffer, uint16_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    uint16_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(1, bytes + done, count - done);
        if (put <= 0) break;
        done = static_cast<uint16_t>(done + put);
    }
    return count;
}

}  // namespace posix
