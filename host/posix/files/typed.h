// The spelling the user typed: names reached as typed on the line typed
// last, the command tail or the last line read at the prompt.
#pragma once

#include <cstddef>
#include <string>

namespace posix {

// `name` as the user typed it, into `out`, when the typed line holds it
// whole but for case; false, and `out` the name as given, otherwise. Typed
// twice in two spellings (`copy ReadMe README`), a name is the first, or
// with `last` (a new file, as a line names its destination last) the last.
bool as_typed(const char* name, bool last, std::string* out);
// A line was read at the prompt: its names are spelled as in `text`, which
// the program lower-cases in its own copy. Until one is, the command tail is.
void note_typed_line(const char* text, size_t count);
void forget_typed_line();

}  // namespace posix
