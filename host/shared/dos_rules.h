// The DOS rules both hosts follow: how the directory search matches a
// pattern and which attributes it admits, and the reserved devices in any
// spelling.
#pragma once

#include <cstdint>
#include <string>

#include "sys/dos_names.h"

namespace hostshared {

// Whether `name` (one component, no directory) matches `pattern` as the DOS
// search matches it. Both split at their last '.' into a name part and an
// extension, matched separately and without regard to case: '*' matches the
// rest of its part (what follows it in that part is ignored), '?' matches
// one character or, at the end of a part, none; any other character matches
// itself. So "*" matches only names without an extension, "*.*" every name,
// and "a?c" matches "abc" but not "abc.txt".
[[nodiscard]] bool wildcard_match(const char* pattern, const char* name);

// Whether a search with these attributes reports an entry with `attributes`.
// Plain, read-only and archive files always; hidden (02h), system (04h) and
// volume (08h) entries only when the search names those bits; directories
// (10h) only when the search asks for them.
[[nodiscard]] bool search_admits(uint8_t attributes, uint16_t search_attributes);

// '.' and '..', which the search never reports.
[[nodiscard]] bool is_dot_entry(const char* name);

// The name of a device in upper case ("CON").
[[nodiscard]] std::string device_name(Device device);

}  // namespace hostshared
