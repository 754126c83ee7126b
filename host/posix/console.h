// The Linux console: standard input (a terminal or a pipe) and standard
// output, shared by the console calls (0Ah, 08h) and the device con.
#pragma once

#include <cstdint>

namespace posix {

// Reads the device con: from a terminal one edited line at a time (Ctrl-Z
// arrives as the byte 0x1A); from a pipe or file the bytes that are there.
// Returns the count (0 at the end of input), kConsoleBroken when a break
// interrupted the read, or kConsoleFailed when standard input cannot be read.
constexpr int32_t kConsoleBroken = -1;
constexpr int32_t kConsoleFailed = -2;
int32_t console_read(void* buffer, uint16_t count);

// Standard input was closed when the program was started: con has nothing
// to give, and says so.
void console_input_closed();

// Writes to standard output; errors (a closed pipe) are ignored, as the
// program ignores console write errors. Returns the count asked.
uint16_t console_write(const void* buffer, uint16_t count);

// Writes data copied to the device con: the count that reached standard
// output, or minus the DOS error when nothing did, so that a failed write
// is a full disk as for any destination.
int32_t console_device_write(const void* buffer, uint16_t count);

}  // namespace posix
