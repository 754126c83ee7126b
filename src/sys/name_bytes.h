// Name bytes that travel escaped between the Linux host and the program. A
// Linux name may hold any byte but NUL and '/', and some of those mean
// something to the program: a blank or a control character ends a name or
// the line, ':' ends a drive, and a found name's '*' or '?' would make a
// pattern of it. The host hands such a byte over as NAME_ESCAPE followed by
// the byte with bit 7 set, and NAME_ESCAPE itself as two of it, so no byte of
// a real name can be mistaken for an escape; whatever reaches the host or the
// screen is turned back. A found name's letters travel escaped too, as
// their case is the name's own: the host reaches and makes them exactly so,
// and no DOS rule (a device name, say) reads them. Both bytes lie at or
// above 0x80, which no case change, blank deletion, separator, switch or
// pattern touches, so the one place that must know them is where a name is
// taken a character at a time.
// An escaped NUL, which no Linux name holds, is the empty argument: a name
// that is never found, which no rule of the program joins, drops or moves.
// The DOS build escapes nothing.
#pragma once

#include <stdint.h>

#include "util/limits.h"

constexpr bool NAME_ESCAPES = LINUX_NAMES;
constexpr uint8_t NAME_ESCAPE = 0xFF;
constexpr uint8_t ESCAPED_BIT = 0x80;

// Whether the two bytes at `at` are one escaped byte.
[[nodiscard]] constexpr bool is_escaped_byte(const char* at) {
    return NAME_ESCAPES && static_cast<uint8_t>(at[0]) == NAME_ESCAPE &&
           static_cast<uint8_t>(at[1]) >= ESCAPED_BIT;
}

// The bytes of the name character that starts at `at`: 2 for an escaped
// byte, 1 for any other (0 at the end).
[[nodiscard]] constexpr uint16_t name_char_size(const char* at) {
    if (at[0] == '\0') return 0;
    return is_escaped_byte(at) ? 2 : 1;
}

// The byte an escape's second byte stands for.
[[nodiscard]] constexpr uint8_t unescaped_byte(uint8_t code) {
    return code == NAME_ESCAPE ? NAME_ESCAPE : static_cast<uint8_t>(code & ~ESCAPED_BIT);
}

// The second byte of the escape of `byte`.
[[nodiscard]] constexpr uint8_t escape_code(uint8_t byte) {
    return byte == NAME_ESCAPE ? NAME_ESCAPE : static_cast<uint8_t>(byte | ESCAPED_BIT);
}

// The escape that stands for an empty argument: NAME_ESCAPE, then this.
constexpr uint8_t EMPTY_NAME_CODE = ESCAPED_BIT;

// Whether `name` holds the escape of an empty argument.
[[nodiscard]] constexpr bool holds_empty_name(const char* name) {
    for (const char* at = name; at[0] != '\0'; at += name_char_size(at)) {
        if (is_escaped_byte(at) && static_cast<uint8_t>(at[1]) == EMPTY_NAME_CODE) return true;
    }
    return false;
}
