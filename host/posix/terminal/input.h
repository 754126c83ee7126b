// Standard input for the console, one buffer for the line input, the key
// input and the device con, and the bytes they act on.
#pragma once

#include <cstdint>

namespace posix {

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

// What next_byte answers besides bytes: where the keys stand, no failure.
constexpr int kEnd = -1;
constexpr int kBroken = -2;
constexpr int kTimeout = -3;
constexpr int kResumed = -5;

// The next byte of standard input, kEnd at its end, kBroken once the break
// key is noted, kTimeout when `timeout_ms` passes first (-1 waits for ever).
int next_byte(int timeout_ms);
// next_byte without a time limit that also answers kResumed when the program
// was stopped and continued while it waited (terminal_resumed), so that what
// the shell drew over meanwhile can be drawn again.
int next_key();
// Gives back the byte next_byte has just answered.
void unread_byte();
// What a pipe or file on standard input has, those bytes next_byte holds
// first: the count, 0 at the end, or minus errno: EINTR once the break key
// is noted, EIO when standard input cannot be read.
int32_t read_input(uint8_t* out, uint16_t count);

// Standard input was closed when the program was started: con has nothing
// to give, and says so.
void console_input_closed();

}  // namespace posix
