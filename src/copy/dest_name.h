// Naming one destination file from a pattern and a source name.
#pragma once

#include <stdint.h>

// Fills the wildcards of the last component of `target` (a PATH_SIZE buffer)
// from the last component of `source`. Returns false, leaving the target as it
// was, when the pattern's component or the result would not fit.
[[nodiscard]] bool make_dest_name(char* target, const char* source);
