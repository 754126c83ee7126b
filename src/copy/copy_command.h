// The copy command: the analysis of one line and the walk over its files.
#pragma once

#include <stdint.h>

// The path buffers' size is the host's choice: the layout's 88 bytes by
// default, more where the system's paths are longer than the line itself.
#ifndef COPY_PATH_SIZE
#define COPY_PATH_SIZE 88
#endif
constexpr uint16_t PATH_SIZE = COPY_PATH_SIZE;
static_assert(PATH_SIZE >= 88, "the path buffers hold at least the layout's names");
constexpr uint16_t PATTERN_SIZE = 14;
constexpr uint16_t PASSWORD_SIZE = 12;

// Runs one command; the line is changed in place. All outcomes are reported
// on the console.
void copy_command(char* line);
