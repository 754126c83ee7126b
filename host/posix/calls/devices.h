// The Linux side of the devices: prn and aux in the files their settings
// name, con on the console, nul swallowing everything.
#pragma once

#include <cstdint>

#include "shared/dos_rules.h"

namespace posix {

// Whether the device is read and written through a descriptor of its own:
// prn and aux are; con and nul need none.
bool has_descriptor(Device device);
// Opens the Linux side of prn or aux: a descriptor, or minus errno (EACCES
// when the device is not set up).
int open_device(Device device);
// Reads and writes a device; the result is a count or minus errno.
int32_t device_read(Device device, int fd, void* buffer, uint16_t count);
int32_t device_write(Device device, int fd, const void* buffer, uint16_t count);

}  // namespace posix
