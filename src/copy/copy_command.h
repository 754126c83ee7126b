// The copy command: the analysis of one line and the walk over its files.
#pragma once

#include <stdint.h>

constexpr uint16_t PATH_SIZE = 88;
constexpr uint16_t PATTERN_SIZE = 14;
constexpr uint16_t PASSWORD_SIZE = 12;

// Runs one command; the line is changed in place. All outcomes are reported
// on the console.
void copy_command(char* line);
