// Standard output for the console, and the echo of what is typed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace posix {

// Standard output was closed when the program started: what it shows goes
// nowhere, and data copied to con is not written at all.
void console_output_closed();

// Writes to standard output; errors (a closed pipe) are ignored, as the
// program ignores console write errors. Returns the count asked. To a file or
// pipe the text is held back until flush_console, or until a block is full.
uint16_t console_write(const void* buffer, uint16_t count);
// console_write for the program's own text, whose names' escaped bytes
// (sys/name_bytes.h) are shown as the names hold them: exactly to a file or
// a pipe, and on a terminal with each byte that could steer it as '?'.
uint16_t console_write_shown(const void* buffer, uint16_t count);
// How standard output has taken what was written to it: all of it, or a
// write failed (a full disk, say), or the pipe's reader has gone.
enum class OutputFault { none, failed, broken };
[[nodiscard]] OutputFault console_output_fault();

// Whether the cursor of a terminal that standard output is stands in the
// middle of a line.
[[nodiscard]] bool console_mid_line();

// Writes out what console_write holds back.
void flush_console();
// The same from a signal handler that ends the process: only what goes out
// without waiting.
void flush_console_now();

// Writes data copied to the device con: the count that reached standard
// output, or minus errno when nothing did, so that a failed write is a full
// disk as for any destination.
int32_t console_device_write(const void* buffer, uint16_t count);

// The terminal the echo goes to: standard output when it is the terminal
// being read, else standard error, else the input terminal itself.
int echo_fd();
// Echoes to that terminal, keeping track of its screen column.
void echo(const char* text, size_t count);
void echo_byte(uint8_t ch);
[[nodiscard]] uint16_t echo_column();
// What that terminal's line shows so far, up to kLineShownSize bytes: the
// answer is the count copied to `out`.
constexpr size_t kLineShownSize = 256;
size_t echo_line(uint8_t* out, size_t room);
// A UTF-8 continuation byte, part of the character before it.
[[nodiscard]] bool is_continuation(uint8_t ch);

}  // namespace posix
