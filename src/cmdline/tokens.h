// Splitting a command into names, separators and the switches behind names.
#pragma once

#include <stdint.h>

#include "util/limits.h"

[[nodiscard]] char* skip_blanks(char* at);
// A to Z in either case: the letters a switch group is made of.
[[nodiscard]] bool is_letter(char ch);
void remove_blanks(char* text);
// Whether `ch` starts a switch, given the character before it (a blank at the
// start of a line) and whether that one ends a switch group. With '-' as the
// switch character a dash inside a name is part of the name.
[[nodiscard]] bool starts_switch(char ch, char before, bool behind_group);
// Whether a switch starts at `at`, a position of `line` that the splitting
// reached behind blanks or a switch (so a letter before it ends a group).
[[nodiscard]] bool switch_at(const char* line, const char* at);
// Steps over a switch at `at`: the switch character, then the letters of its
// group, or the one character after it (none at the end of the text).
char* skip_switch(char* at);
// Stores the number of names; returns where the last name begins (the end of
// the text when there is none). The text is not changed.
char* count_names(char* text, uint8_t* count);
// Ends the name at `at` with a NUL, stores the separator ('+', '=', ',', a
// blank or NUL) and returns where the next name begins.
char* next_name(char* at, char* separator);
