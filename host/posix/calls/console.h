// The Linux console's reads: the console calls (0Ah, 08h) and the device
// con, from a terminal through the line editor, else from a pipe or file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace posix {

// Reads the device con: from a terminal one edited line at a time (Ctrl-Z
// arrives as the byte 0x1A); from a pipe or file the bytes that are there.
// Returns the count (0 at the end of input), or minus errno: EINTR when a
// break interrupted the read, EIO when standard input cannot be read.
int32_t console_read(void* buffer, uint16_t count);

}  // namespace posix
