// The name bytes that travel escaped between the program and Linux: escaped
// on their way in, turned back on their way out.
#include "posix/base/escapes.h"

#include <cstring>
#include <string>

#include "sys/name_bytes.h"

namespace posix {
namespace {

// What a found name's byte is, worked out once for every byte.
enum ByteKind : uint8_t { kPlain, kLetter, kAlwaysEscaped };
struct ByteKinds {
    ByteKind of[256] = {};
};
constexpr ByteKinds byte_kinds() {
    ByteKinds kinds;
    for (unsigned b = 0; b < 256; ++b) {
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        const bool always = b <= ' ' || b == ':' || b == '*' || b == '?' || b == ';' || b == '\\' ||
                            b == NAME_ESCAPE;
        kinds.of[b] = always ? kAlwaysEscaped : letter ? kLetter : kPlain;
    }
    return kinds;
}
constexpr ByteKinds kByteKinds = byte_kinds();

}  // namespace

void put_name_byte(std::string* out, uint8_t byte, bool escaped) {
    if (!escaped && byte != NAME_ESCAPE) {
        *out += static_cast<char>(byte);
        return;
    }
    *out += static_cast<char>(NAME_ESCAPE);
    *out += static_cast<char>(escape_code(byte));
}

bool escape_found_name(const char* name, size_t size, bool file, char* out, size_t room) {
    // Trailing dots would be dropped and a ';' read as a password part.
    size_t dots = size;
    while (dots > 0 && name[dots - 1] == '.') --dots;
    size_t length = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = static_cast<uint8_t>(name[i]);
        // A file's letters are its own, in their case: no DOS rule reads
        // them (a file named con is no device), and a name made after it
        // takes them as they are.
        const ByteKind kind = kByteKinds.of[byte];
        const bool escaped = kind == kAlwaysEscaped || i >= dots || (file && kind == kLetter);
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
    const size_t first = name->find(static_cast<char>(NAME_ESCAPE));
    if (first == std::string::npos) return;
    // The bytes before the first escape stay where they are; the string's
    // own terminator ends the scan, so a lone escape at the end is read safely.
    char* const text = name->data();
    const char* in = text + first;
    const char* const end = text + name->size();
    char* out = text + first;
    while (in < end) {
        if (is_escaped_byte(in)) {
            *out++ = static_cast<char>(unescaped_byte(static_cast<uint8_t>(in[1])));
            in += 2;
        } else {
            *out++ = *in++;
        }
    }
    name->resize(static_cast<size_t>(out - text));
}

std::string unescaped(std::string name) {
    unescape_name(&name);
    return name;
}

uint16_t escape_typed_line(uint8_t* text, uint16_t count, uint16_t room) {
    uint16_t escapes = 0;
    for (uint16_t i = 0; i < count; ++i) escapes += text[i] == NAME_ESCAPE ? 1 : 0;
    // Escaped from the end, each byte moves once. A line whose escapes would
    // not fit ends before the first byte that does not, never inside an
    // escape; the caller's room makes that never happen.
    while (count + escapes > room) {
        --count;
        if (text[count] == NAME_ESCAPE) --escapes;
    }
    const uint16_t escaped = static_cast<uint16_t>(count + escapes);
    for (uint16_t in = count, out = escaped; in > 0;) {
        const uint8_t byte = text[--in];
        text[--out] = byte;
        if (byte == NAME_ESCAPE) text[--out] = NAME_ESCAPE;
    }
    return escaped;
}

size_t unescape_shown(const uint8_t* text, size_t count, bool* lead_pending, uint8_t* out,
                      bool* escaped) {
    size_t shown = 0;
    const auto put = [&](uint8_t byte, bool was_escaped) {
        if (escaped != nullptr) escaped[shown] = was_escaped;
        out[shown++] = byte;
    };
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = text[i];
        if (*lead_pending) {
            *lead_pending = false;
            if (byte >= ESCAPED_BIT) {
                put(unescaped_byte(byte), true);
                continue;
            }
            put(NAME_ESCAPE, false);
        }
        if (byte == NAME_ESCAPE) {
            *lead_pending = true;
            continue;
        }
        put(byte, false);
    }
    return shown;
}

}  // namespace posix
