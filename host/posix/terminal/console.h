// The Linux console: standard input (a terminal or a pipe) and standard
// output, shared by the console calls (0Ah, 08h) and the device con.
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

// Standard input was closed when the program was started: con has nothing
// to give, and says so.
void console_input_closed();
// Standard output was closed when the program started: what it shows goes
// nowhere, and data copied to con is not written at all.
void console_output_closed();

// Writes to standard output; errors (a closed pipe) are ignored, as the
// program ignores console write errors. Returns the count asked. To a file or
// pipe the text is held back until flush_console, or until a block is full.
uint16_t console_write(const void* buffer, uint16_t count);
// console_write for the program's own text, whose names' escaped bytes
// (sys/name_bytes.h) are shown as the names hold them.
uint16_t console_write_shown(const void* buffer, uint16_t count);
// Writes out what console_write holds back.
void flush_console();
// The same from a signal handler that ends the process: only what goes out
// without waiting.
void flush_console_now();

// Writes data copied to the device con: the count that reached standard
// output, or minus the DOS error when nothing did, so that a failed write
// is a full disk as for any destination.
int32_t console_device_write(const void* buffer, uint16_t count);

// --- For the key decoder and the line editor --------------------------------

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlD = 0x04;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kCtrlU = 0x15;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;

// What next_byte answers besides a byte.
constexpr int kEnd = -1;
constexpr int kBroken = -2;
constexpr int kTimeout = -3;

// The next byte of standard input, kEnd at its end, kBroken once the break
// key is noted, kTimeout when `timeout_ms` passes first (-1 waits for ever).
int next_byte(int timeout_ms);
// Gives back the byte next_byte has just answered.
void unread_byte();

// The terminal the echo goes to: standard output when it is the terminal
// being read, else standard error, else the input terminal itself.
int echo_fd();
// Echoes to that terminal, keeping track of its screen column.
void echo(const char* text, size_t count);
void echo_byte(uint8_t ch);
[[nodiscard]] uint16_t echo_column();
// A UTF-8 continuation byte, part of the character before it.
[[nodiscard]] bool is_continuation(uint8_t ch);

}  // namespace posix
