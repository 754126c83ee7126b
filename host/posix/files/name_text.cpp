// The text of Linux names: a directory and a leaf joined, letters folded,
// trailing dots and password parts, and the bytes that travel escaped.
#include <string>
#include <string_view>

#include "posix/files/escapes.h"
#include "posix/files/files.h"
#include "sys/name_bytes.h"

namespace posix {
namespace {

// The empty string counts as all dots too, so drop_trailing_dots leaves it as it is.
bool all_dots(const std::string& s) {
    return s.find_first_not_of('.') == std::string::npos;
}

}  // namespace

bool alike_but_case(std::string_view a, std::string_view b) {
    // Settled first, as it keeps `b[i]` below in range.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower_letter(a[i]) != lower_letter(b[i])) return false;
    }
    return true;
}

std::string folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = lower_letter(c);
    return out;
}

// The pointer may be into `dir` itself, so it holds only while that string lives unchanged.
const char* directory_path(const std::string& dir) {
    return dir.empty() ? "/" : dir.c_str();
}

void join_into(std::string* out, const std::string& dir, std::string_view leaf) {
    if (leaf.empty()) {
        out->assign(directory_path(dir));
        return;
    }
    // A root held as "" gives "/leaf" with a single slash. `leaf` must not view the text of `out`,
    // which is overwritten before the leaf is added.
    out->assign(dir);
    *out += '/';
    *out += leaf;
}

std::string join(const std::string& dir, const std::string& leaf) {
    std::string out;
    join_into(&out, dir, leaf);
    return out;
}

void drop_trailing_dots(std::string* s) {
    if (all_dots(*s)) return;
    size_t end = s->size();
    while (end > 0 && (*s)[end - 1] == '.') --end;
    s->resize(end);
}

std::string without_trailing_dots(const std::string& s) {
    std::string out = s;
    drop_trailing_dots(&out);
    return out;
}

size_t password_start(const std::string& leaf) {
    // In "a;b;c" the first ';' has another behind it and is passed over, so the answer is 3;
    // "a;b.txt" has a '.' behind its ';' and answers its whole length, 7.
    for (size_t at = leaf.find(';'); at != std::string::npos; at = leaf.find(';', at + 1)) {
        if (leaf.find_first_of(".;+, ", at + 1) == std::string::npos) return at;
    }
    return leaf.size();
}

}  // namespace posix

namespace posix {

// The escape byte itself goes out as a pair even when not asked for, or a reader would take it for
// the start of one.
void put_name_byte(std::string* out, uint8_t byte, bool escaped) {
    if (!escaped && byte != NAME_ESCAPE) {
        *out += static_cast<char>(byte);
        return;
    }
    *out += static_cast<char>(NAME_ESCAPE);
    *out += static_cast<char>(escape_code(byte));
}

bool escape_found_name(const char* name, size_t size, char* out, size_t room) {
    // Trailing dots would be dropped and a ';' read as a password part.
    size_t dots = size;
    while (dots > 0 && name[dots - 1] == '.') --dots;
    // The last two dots of "a.." go out as pairs, so its three bytes become five.
    size_t length = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = static_cast<uint8_t>(name[i]);
        const bool escaped = byte <= ' ' || byte == ':' || byte == '*' || byte == '?' ||
                             byte == ';' || byte == '\\' || byte == NAME_ESCAPE || i >= dots;
        // Equality fails too, which leaves a byte for the closing NUL: "abc" needs a room of 4. On
        // false `out` holds a part of the name without its NUL.
        if (length + (escaped ? 2 : 1) >= room) return false;
        if (escaped) {
            out[length++] = static_cast<char>(NAME_ESCAPE);
            out[length++] = static_cast<char>(escape_code(byte));
        } else {
            out[length++] = static_cast<char>(byte);
        }
    }
    out[length] = '\0';
    return true;
}

void unescape_name(std::string* name) {
    // Most names hold no escape, which one quick scan tells.
    if (name->find(static_cast<char>(NAME_ESCAPE)) == std::string::npos) return;
    // Done in place: a pair shrinks to one byte, so `out` never overtakes `in`. An escape byte
    // that starts no pair is copied as it stands.
    size_t out = 0;
    for (size_t in = 0; in < name->size(); ++out) {
        if (is_escaped_byte(name->c_str() + in)) {
            (*name)[out] = static_cast<char>(unescaped_byte(static_cast<uint8_t>((*name)[in + 1])));
            in += 2;
        } else {
            (*name)[out] = (*name)[in++];
        }
    }
    name->resize(out);
}

std::string unescaped(std::string name) {
    unescape_name(&name);
    return name;
}

uint16_t escape_typed_line(uint8_t* text, uint16_t count, uint16_t limit) {
    for (uint16_t i = 0; i < count && count < limit; ++i) {
        if (text[i] != NAME_ESCAPE) continue;
        // Shifting the tail up from its end leaves the escape byte at both `i` and `i + 1`. The
        // loop's test of `count` against `limit` keeps the write at `text[count]` inside a buffer
        // of `limit` bytes.
        for (uint16_t j = count; j > i; --j) text[j] = text[j - 1];
        ++count;
        // Steps over the copy, which would otherwise be doubled in its turn.
        ++i;
    }
    return count;
}

// `lead_pending` carries an escape byte that ended one call into the next, so a pair may be split
// between two. `out` needs room for `count + 1` bytes and must not be `text`: with a lead pending,
// a lone 'a' shows two.
size_t unescape_shown(const uint8_t* text, size_t count, bool* lead_pending, uint8_t* out) {
    size_t shown = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = text[i];
        if (*lead_pending) {
            *lead_pending = false;
            if (byte >= ESCAPED_BIT) {
                out[shown++] = unescaped_byte(byte);
                continue;
            }
            // The lead held back began no pair, so it is shown late, and the byte at hand is then
            // treated like any other.
            out[shown++] = NAME_ESCAPE;
        }
        if (byte == NAME_ESCAPE) {
            *lead_pending = true;
            continue;
        }
        out[shown++] = byte;
    }
    return shown;
}

}  // namespace posix
