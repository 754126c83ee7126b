// What a terminal is shown of the names in the program's text: never a byte
// that could steer it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace posix {

// Replaces, in place, each byte of a name in `text` that is no printable
// character in the user's locale with '?': a control character (C0, DEL,
// C1), or a byte that is no character at all, as `ls` shows them.
// `is_name` tells the names' bytes apart from the program's own text, which
// is kept as it is. When `more_follows`, a name's character that `text` ends
// within is left as it is, and the count of its bytes answered (at most
// kUnfinishedRoom), for the caller to complete with what follows; else it
// is replaced too and the answer is 0.
constexpr size_t kUnfinishedRoom = 8;
size_t make_names_printable(uint8_t* text, const bool* is_name, size_t count, bool more_follows);

// The same for a text that is all a name's, or an argument's.
void make_printable(char* text);

}  // namespace posix
