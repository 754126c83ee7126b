// Option switches: the switch character followed by letters.
#pragma once

#include <stdint.h>

using OptionMask = uint16_t;

constexpr uint8_t OPTIONS_STRICT = 0;
constexpr uint8_t OPTIONS_LENIENT = 1;

// Finds the switch letters of `letters` in `text`, sets their bits in *mask
// (cleared first) and blanks them out. In strict mode a letter outside the set
// prints "Invalid option:  `%c%c'" and gives -1. `before` is the character
// the text follows in its line (a blank for a whole line), which decides
// whether a dash at its start is a switch or part of a name.
int16_t parse_options(uint8_t mode, OptionMask* mask, const char* letters, char* text,
                      char before = ' ');
void erase_switch(char* at);
[[nodiscard]] char char_to_lower(char ch);
