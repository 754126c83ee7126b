// The Linux console's reads: the console calls (0Ah, 08h) and the device
// con, from a terminal through the line editor, else from a pipe or file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace posix {

// Reads the device con: from a terminal one edited line at a time (Ctrl-Z
// arrives as the byte 0x1A); from a pipe or file the bytes that are there.
// Returns the count (0 at the end of input), kConsoleBroken when a break
// interrupted the read, or kConsoleFailed when standard input cannot be read.
constexpr int32_t kConsoleBroken = -1;
constexpr int32_t kConsoleFailed = -2;
int32_t console_read(void* buffer, uint16_t count);

}  // namespace posix
