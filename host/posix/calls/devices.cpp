// The reserved devices on Linux: con is the console, nul swallows writes
// and reads nothing, prn and lpt1 append to the file named by VELTRIX_PRN,
// aux and com1 read and write the one named by VELTRIX_AUX. A device that
// is not set up is refused with "Access denied".
#include "posix/calls/devices.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "posix/base/errors.h"
#include "posix/base/interrupted.h"
#include "posix/base/settings.h"
#include "posix/calls/console.h"
#include "posix/terminal/screen.h"
#include "posix/terminal/waits.h"
#include "sys/dos.h"

namespace posix {
namespace {

bool is_printer(Device device) {
    return device == kDevPrn || device == kDevLpt1;
}
bool is_serial(Device device) {
    return device == kDevAux || device == kDevCom1;
}

// Waits until the device can go on; false once the break key is noted,
// which the system call then takes. What was shown goes out first: the
// wait may be long.
bool ready_or_broken(int fd, short events) {
    flush_console();
    return wait_for(fd, events, -1) != Wait::broken;
}

}  // namespace

bool has_descriptor(Device device) {
    return is_printer(device) || is_serial(device);
}

int open_device(Device device) {
    std::string path;
    if (!read_setting(is_printer(device) ? "VELTRIX_PRN" : "VELTRIX_AUX", &path) || path.empty())
        return -EACCES;
    const int flags =
        (is_printer(device) ? O_WRONLY : O_RDWR) | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
    // A FIFO nobody has open yet holds the open itself.
    flush_console();
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return -errno;
    // A printer nobody drains would otherwise hold a write where the break
    // key cannot reach it; the device calls wait for it themselves.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status | O_NONBLOCK);
    return fd;
}

int32_t device_read(Device device, int fd, void* buffer, uint16_t count) {
    switch (device) {
        case kDevCon: {
            const int32_t got = console_read(buffer, count);
            // A break interrupted the read; the system call gives way to it.
            return got == -EINTR ? 0 : got;
        }
        case kDevNul:
            return 0;
        case kDevAux:
        case kDevCom1:
            for (;;) {
                const ssize_t got = interrupted_call([&] { return ::read(fd, buffer, count); });
                if (got >= 0) return static_cast<int32_t>(got);
                if (got != -EINTR && got != -EAGAIN) return static_cast<int32_t>(got);
                // A break ends the wait; the system call then takes it.
                if (!ready_or_broken(fd, POLLIN)) return 0;
            }
        default:
            // A printer gives nothing to read.
            return -EACCES;
    }
}

int32_t device_write(Device device, int fd, const void* buffer, uint16_t count) {
    if (device == kDevCon) return console_device_write(buffer, count);
    if (device == kDevNul) return count;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint16_t done = 0;
    while (done < count) {
        const ssize_t put =
            interrupted_call([&] { return ::write(fd, bytes + done, count - done); });
        if (put == -EINTR || put == -EAGAIN) {
            if (!ready_or_broken(fd, POLLOUT)) return done;
            continue;
        }
        if (put == 0) return done;
        if (put < 0) return done > 0 || is_disk_full(static_cast<int>(-put)) ? done : put;
        done = static_cast<uint16_t>(done + put);
    }
    return done;
}

}  // namespace posix
