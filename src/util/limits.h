// The sizes and name rules the program is built with, for one of the two
// systems it ships on: the DOS layout's by default, or Linux's, whose command
// lines and paths are longer and whose names hold dashes.
#pragma once

#include <stdint.h>

// COPY_LINUX_NAMES=1 builds the Linux configuration; every build of the
// program and of its tests names one of the two.
#ifndef COPY_LINUX_NAMES
#define COPY_LINUX_NAMES 0
#endif
constexpr bool LINUX_NAMES = COPY_LINUX_NAMES != 0;

// The characters of a command line as typed: the DOS tail's 127, or what a
// Linux path needs (a name of PATH_MAX bytes and its leading blank).
constexpr uint16_t LINE_LIMIT = LINUX_NAMES ? 4096 : 127;

// The tail as the program holds it. A Linux name's bytes that the analysis
// would take for syntax travel escaped (two bytes each, sys/name_bytes.h),
// so the tail has room for every character of a line escaped.
constexpr uint16_t TAIL_CHARACTERS = LINUX_NAMES ? 2 * LINE_LIMIT : LINE_LIMIT;

// A name the directory search finds, NUL included: a Linux name of 255 bytes,
// each of which may be escaped.
constexpr uint16_t FIND_NAME_SIZE = LINUX_NAMES ? 512 : 256;

// The copy command's path buffers: the layout's 88 bytes, or room for any
// name the tail carries with a found name below it.
constexpr uint16_t PATH_SIZE = LINUX_NAMES ? TAIL_CHARACTERS + FIND_NAME_SIZE : 88;

// Whether a dash inside a name belongs to the name when '-' is the switch
// character, as on a system whose names hold dashes. Off, the switch
// character starts a switch wherever it stands.
constexpr bool DASHES_IN_NAMES = LINUX_NAMES;
