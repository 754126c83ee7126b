// The settings the program takes from the system at initialisation, read by
// every subsystem that splits, names or shows a path.
#pragma once

#include <stdint.h>

extern char switch_char;
extern char path_separator[2];  // a backslash, or "/" when the switch character is not '/'
extern int16_t current_drive;   // 0 = A

// The values they hold before initialisation reads the system's.
void reset_settings();
