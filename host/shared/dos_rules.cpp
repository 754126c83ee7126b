// The DOS rules shared by both hosts.
#include "shared/dos_rules.h"

#include <cstddef>

#include "sys/dos.h"

namespace hostshared {
namespace {

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

size_t length(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// The position of the last '.', or the length when there is none.
size_t last_dot(const char* text, size_t n) {
    for (size_t i = n; i > 0; --i) {
        if (text[i - 1] == '.') return i - 1;
    }
    return n;
}

// One part against one part. Past the end of the name the part reads as
// padding, which only '?' matches: so a trailing '?' may match nothing while
// "a?c" never matches "ac".
bool part_matches(const char* pattern, size_t pattern_length, const char* name,
                  size_t name_length) {
    size_t i = 0;
    for (; i < pattern_length; ++i) {
        const char p = pattern[i];
        if (p == '*') return true;
        if (p == '?') continue;
        if (i >= name_length || upper(p) != upper(name[i])) return false;
    }
    return name_length <= i;
}

}  // namespace

bool wildcard_match(const char* pattern, const char* name) {
    const size_t pattern_length = length(pattern);
    const size_t name_length = length(name);
    const size_t pattern_dot = last_dot(pattern, pattern_length);
    const size_t name_dot = last_dot(name, name_length);

    if (!part_matches(pattern, pattern_dot, name, name_dot)) return false;
    const char* pattern_ext =
        pattern + (pattern_dot < pattern_length ? pattern_dot + 1 : pattern_dot);
    const char* name_ext = name + (name_dot < name_length ? name_dot + 1 : name_dot);
    return part_matches(pattern_ext, length(pattern_ext), name_ext, length(name_ext));
}

bool search_admits(uint8_t attributes, uint16_t search_attributes) {
    constexpr uint8_t kSpecial = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;
    return (attributes & kSpecial & ~search_attributes) == 0;
}

bool is_dot_entry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::string device_name(Device device) {
    if (device == kNoDevice) return "";
    std::string name = DEVICE_NAMES[static_cast<size_t>(device)];
    for (char& c : name) c = upper(c);
    return name;
}

}  // namespace hostshared
