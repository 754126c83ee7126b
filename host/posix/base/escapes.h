// Name bytes the program could not hold as they are, escaped on their way in
// and turned back on their way out (the rule is in sys/name_bytes.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace posix {

// Appends one byte of an argument or a found name, escaped when `escaped`.
void put_name_byte(std::string* out, uint8_t byte, bool escaped);

// A found name as the find-data area carries it: every byte the walk or the
// host's DOS rules would take for syntax (a blank, a control character, ':',
// '*', '?', ';', the backslash, and trailing dots) escaped, and when it is a
// `file`'s (no device's), every letter, whose case is the name's own. `out`
// holds at least FIND_NAME_SIZE bytes and receives the NUL; false when the
// escaped name would not fit.
bool escape_found_name(const char* name, size_t size, bool file, char* out, size_t room);

// Turns a name from the program back into the Linux name's bytes, in place,
// once the DOS rules that read its text (drive, separators, password part,
// trailing dots) are applied, so that an escaped byte is never one of them.
void unescape_name(std::string* name);
[[nodiscard]] std::string unescaped(std::string name);

// Escapes each 0xFF of a typed line in place, in a buffer of `room` bytes;
// answers the new count. With room for twice `count`, every byte is escaped;
// with less, the line ends before the first byte that would not fit whole.
uint16_t escape_typed_line(uint8_t* text, uint16_t count, uint16_t room);

// Turns a piece of the program's console text back into bytes, into `out`
// (room for count + 1 bytes); answers how many. A piece may end between the
// two bytes of an escape: *lead_pending carries the first to the next piece.
// `escaped`, when given, has the same room and tells each byte out whether
// it came escaped, which only a name's bytes do.
size_t unescape_shown(const uint8_t* text, size_t count, bool* lead_pending, uint8_t* out,
                      bool* escaped = nullptr);

}  // namespace posix
