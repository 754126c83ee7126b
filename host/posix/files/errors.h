// The errno a Linux call failed with, as the DOS error nearest to it.
#pragma once

#include <cstdint>

namespace posix {

// The DOS error code nearest to an errno.
uint8_t dos_error(int error);
// Whether a failed write ran out of room, which DOS answers as a short count.
bool is_disk_full(int error);

}  // namespace posix
