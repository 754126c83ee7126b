// Naming one destination file from a pattern and a source name.
#pragma once

#include <stdint.h>

// Fills the wildcards of the last component of `target` (a PATH_SIZE buffer)
// from the last component of `source`: 0, or -1 with the target left as it
// was when the pattern's component or the result would not fit.
[[nodiscard]] int16_t make_dest_name(char* target, const char* source);
