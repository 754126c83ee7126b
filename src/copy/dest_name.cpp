// Destination naming: a pattern's last component filled from a source name.
#include "copy/dest_name.h"

#include "cmdline/paths.h"
#include "copy/command_storage.h"
#include "sys/name_bytes.h"
#include "sys/settings.h"
#include "util/strings.h"

namespace {

// The pattern's last component while the result is written over it.
char pattern_work[PATTERN_SIZE];

// Writes the filled name at `out`, or only counts it when `out` is null, so
// that the length can be checked before anything in the target changes.
uint16_t fill_pattern(const char* pattern, const char* source, char* out) {
    uint16_t length = 0;
    auto emit = [&](char ch) {
        if (out != nullptr) out[length] = ch;
        ++length;
    };
    // The source splits at its first '.'; names here may carry more than
    // one, and those belong to the extension, so 'a.tar.gz' keeps its name.
    bool in_extension = false;
    auto part_end = [&](const char* at) { return *at == '\0' || (!in_extension && *at == '.'); };
    const char* p = pattern;
    const char* s = source;
    while (*p != '\0') {
        // The pattern's extension starts: the source goes to its own.
        if (*p == '.') {
            while (!part_end(s)) ++s;
        }
        if (!in_extension && *s == '.') {
            // The source's name part is used up.
            if (*p == '.') {
                emit('.');
                ++s;
                ++p;
                in_extension = true;
                continue;
            }
            for (; *p != '\0' && *p != '.'; ++p) {
                if (*p != '*' && *p != '?') emit(*p);
            }
            continue;
        }
        if (*p == '*') {
            for (; !part_end(s); ++s) emit(*s);
            while (*p != '\0' && *p != '.') ++p;
            continue;
        }
        // A character is one byte, or two for an escaped one, which is never
        // split.
        if (*p == '?') {
            for (uint16_t n = name_char_size(s); n > 0; --n) emit(*s++);
            ++p;
            continue;
        }
        // A literal takes the place of the source character under it.
        for (uint16_t n = name_char_size(p); n > 0; --n) emit(*p++);
        s += name_char_size(s);
    }
    if (out != nullptr) out[length] = '\0';
    return length;
}

}  // namespace

int16_t make_dest_name(char* target, const char* source) {
    if (!has_wildcard(target)) return 0;
    const uint16_t source_length = string_length(source);
    if (source_length > 0 && source[source_length - 1] == path_separator[0]) return 0;

    const char* source_last = final_component(source);
    char* out = final_component(target);
    if (string_copy_within(pattern_work, PATTERN_SIZE, out) != 0) return -1;

    const uint16_t kept = static_cast<uint16_t>(out - target);
    const uint16_t filled = fill_pattern(pattern_work, source_last, nullptr);
    if (static_cast<uint32_t>(kept) + filled + 1 > PATH_SIZE) return -1;
    fill_pattern(pattern_work, source_last, out);
    return 0;
}
