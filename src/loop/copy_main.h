// The command loop and initialisation.
#pragma once

#include <stdint.h>

// Set at initialisation from the system.
extern char switch_char;
extern char path_separator[2];  // a backslash, or "/" when the switch character is not '/'
extern int16_t current_drive;   // 0 = A

// The DOS buffered-input layout: capacity, count, characters and CR.
constexpr uint16_t LINE_BUFFER_SIZE = 128;
constexpr uint8_t LINE_CAPACITY = 126;
extern uint8_t line_buffer[LINE_BUFFER_SIZE];

[[noreturn]] void copy_main(char* tail);
void initialise_program();
