// The copy command: the analysis of one line and the walk over its files.
#pragma once

#include <stdint.h>

#include "util/limits.h"

static_assert(PATH_SIZE >= 88, "the path buffers hold at least the layout's names");
constexpr uint16_t PATTERN_SIZE = 14;
constexpr uint16_t PASSWORD_SIZE = 12;

// Runs one command; the line is changed in place. All outcomes are reported
// on the console.
void copy_command(char* line);
