// The Linux side of the devices: prn and aux in the files their settings
// name, con on the console, nul swallowing everything.
#pragma once

#include <cstdint>

#include "shared/dos_rules.h"

namespace posix {

// Opens the Linux side of a device: -1 for con and nul, which need none, an
// fd for prn and aux; fails with a DOS error when the device is not set up.
struct DeviceOpen {
    int fd;
    uint8_t error;
};
DeviceOpen open_device(Device device);
// Reads and writes a device; the result is a count or minus a DOS error.
int32_t device_read(Device device, int fd, void* buffer, uint16_t count);
int32_t device_write(Device device, int fd, const void* buffer, uint16_t count);

}  // namespace posix
