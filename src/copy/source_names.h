// Source names taken from the line, for the analysis and the walk alike.
#pragma once

#include "cmdline/options.h"

// "Name too long\r\n".
void report_name_too_long();
// Takes the next source name from *scan, stopping at `end`: steps over
// commas, cuts the name, reads its /a and /b into *mask and deletes its
// blanks. Null when no name is left.
char* cut_source_name(char** scan, const char* end, OptionMask* mask);
// Applies the /a and /b written behind a source to the modes.
void apply_source_modes(OptionMask mask);
