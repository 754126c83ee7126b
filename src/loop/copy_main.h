// The command loop and initialisation.
#pragma once

#include <stdint.h>

#include "sys/name_bytes.h"

// The DOS buffered-input layout: capacity, count, characters and CR. The
// capacity counts the characters as typed; a Linux name's byte that travels
// escaped takes two (sys/name_bytes.h), so, as the tail, the buffer has room
// for every character of a full line escaped.
constexpr uint8_t LINE_CAPACITY = 126;
constexpr uint16_t LINE_TEXT_ROOM = NAME_ESCAPES ? 2 * (LINE_CAPACITY - 1) : LINE_CAPACITY - 1;
constexpr uint16_t LINE_BUFFER_SIZE = 2 + LINE_TEXT_ROOM + 1;
static_assert(LINE_TEXT_ROOM <= 0xFF, "the count is one byte");
extern uint8_t line_buffer[LINE_BUFFER_SIZE];

// Starts with every subsystem's own data as loading leaves it.
[[noreturn]] void copy_main(char* tail);
// copy_main's loop around any command: the tail run once, or each line of
// the prompt. A host that runs one piece of the program as a command (the
// simulated machine) starts it through this.
[[noreturn]] void command_loop(char* tail, void (*command)(char* line));
// What the command loop does before it records its resume point: every
// subsystem's reset (the program's data as loading leaves it, which a host
// running the program more than once in one process relies on), the line
// buffer's capacity and initialisation. The simulated machine's
// `enter_program`, for tests that call routines directly, enters through it.
void prepare_program();
