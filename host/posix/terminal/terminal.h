// The terminal on standard input: the user's settings are saved before each
// console read and put back after it, so the console's mode never outlives
// the read, whichever way the program leaves.
#pragma once

#include <cstdint>

namespace posix {

// Whether standard input is a terminal (decided once).
bool input_is_terminal();

enum class TerminalMode : uint8_t {
    // Keys one at a time, no echo, Enter as CR; Ctrl-C stays the break key.
    keys,
    // As keys, and Ctrl-Z is a key (the end-of-file byte) instead of suspending.
    device,
};

// Switches standard input to the mode; nothing when it is no terminal.
void terminal_enter(TerminalMode mode);
// Puts the saved settings back.
void terminal_leave();

// The user's erase and kill characters, as their settings name them.
uint8_t terminal_erase_char();
uint8_t terminal_kill_char();

// Safe in a signal handler: puts the saved settings back and says whether the
// console's mode was in force; the second puts the console's mode back.
bool terminal_restore_now();
void terminal_reapply_now();
// Whether the console's mode was put back after a stop since the last
// terminal_forget_resumed: the shell has drawn on the screen meanwhile.
bool terminal_resumed();
void terminal_forget_resumed();

}  // namespace posix
