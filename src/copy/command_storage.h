// The working storage of one copy command, which its analysis fills and its
// walk uses, and the sizes of its buffers.
#pragma once

#include <stdint.h>

#include "cmdline/options.h"
#include "sys/dos.h"
#include "util/limits.h"
#include "util/strings.h"

static_assert(PATH_SIZE >= 88, "the path buffers hold at least the layout's names");
constexpr uint16_t PATTERN_SIZE = 14;
constexpr uint16_t PASSWORD_SIZE = 12;

// A command line is at most TAIL_CHARACTERS and its NUL.
constexpr uint16_t COMMAND_LINE_SIZE = SCRATCH_SIZE;

// What expand_directory may add to a name: a separator and "*.*".
constexpr uint16_t EXPANSION_ROOM = 4;
// The longest name a path buffer takes from the line.
constexpr uint16_t NAME_LIMIT = PATH_SIZE - EXPANSION_ROOM - 1;

struct CommandStorage {
    char source_path[PATH_SIZE];
    char extra_path[PATH_SIZE];  // a further '+' source of a per-file copy
    char dest_path[PATH_SIZE];
    char saved_password[PASSWORD_SIZE];
    FindData find_data;
    uint8_t name_count;
    char dest_pattern[PATTERN_SIZE];
    uint16_t pattern_saved;  // dest_pattern holds the destination's last component
    char* sources_end;       // where the source names end in the line
    char* scan;              // where the next source name begins
    SysResult search_result;
    uint16_t device_match;  // the match is a device the search did not report
    uint16_t search_attributes;
    uint16_t single_dest;
    uint16_t first_match;
    int16_t verify_before;
    char first_separator;
    uint16_t echo_names;
    uint16_t go_ahead;
    char* source_last;  // last component of source_path
    char* dest_last;    // last component of dest_path
    OptionMask source_options;
    uint16_t touch_form;
    // The destination is its own first source, which was not taken (declined
    // or refused): the next source taken appends to it, never creates it.
    uint16_t append_pending;
    char empty_name[1];  // the destination that stands for the current directory
    // The further sources as the line held them before the first pass cut
    // them, put back for every later matched file; 0 until they are saved.
    char further_text[COMMAND_LINE_SIZE];
    uint16_t further_length;
};
extern CommandStorage command_storage;
