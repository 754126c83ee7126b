// The DOS rules of the directory search that both hosts follow: how a
// pattern matches a name, which attributes a search admits, and which bare
// names are devices.
#pragma once

#include <cstdint>

namespace hostshared {

// Whether `name` (one component, no directory) matches `pattern` as the DOS
// search matches it. Both split at their last '.' into a name part and an
// extension, matched separately and without regard to case: '*' matches the
// rest of its part (what follows it in that part is ignored), '?' matches
// one character or, at the end of a part, none; any other character matches
// itself. So "*" matches only names without an extension, "*.*" every name,
// and "a?c" matches "abc" but not "abc.txt".
[[nodiscard]] bool wildcard_match(const char* pattern, const char* name);

// Whether a pattern holds '*' or '?'.
[[nodiscard]] bool has_wildcard(const char* pattern);

// Whether a search with these attributes reports an entry with `attributes`.
// Plain, read-only and archive files always; hidden (02h), system (04h) and
// volume (08h) entries only when the search names those bits; directories
// (10h) only when the search asks for them.
[[nodiscard]] bool search_admits(uint8_t attributes, uint16_t search_attributes);

// '.' and '..', which the search never reports.
[[nodiscard]] bool is_dot_entry(const char* name);

// The reserved device names, in the order the program numbers them.
enum class Device : uint8_t { con, prn, lpt1, aux, com1, nul, none };

// The device a whole name stands for: one of the bare names con, prn, lpt1,
// aux, com1 or nul in any case, with or without one trailing ':'; otherwise
// Device::none.
[[nodiscard]] Device device_of(const char* name);

// The name of a device in upper case ("CON").
[[nodiscard]] const char* device_name(Device device);

}  // namespace hostshared
