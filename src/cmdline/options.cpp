// Option switches: finding the switch letters of one letter set in a piece of
// the command line and blanking them out.
#include "cmdline/options.h"

#include "cmdline/tokens.h"
#include "console/console.h"
#include "console/errors.h"
#include "sys/name_bytes.h"
#include "sys/settings.h"

namespace {

// The position of `ch` in `letters`, searched from the last letter, or -1.
int16_t letter_position(const char* letters, char ch) {
    int16_t last = -1;
    while (letters[last + 1] != '\0') ++last;
    for (int16_t i = last; i >= 0; --i) {
        if (letters[i] == ch) return i;
    }
    return -1;
}

}  // namespace

int16_t parse_options(uint8_t mode, OptionMask* mask, const char* letters, char* text,
                      char before) {
    *mask = 0;
    // Set while the letters read belong to a switch: right after the switch
    // character, or through other letters of the same group.
    bool switch_open = false;
    for (char* p = text; *p != '\0'; ++p) {
        const bool behind_group = switch_open && p > text && is_letter(p[-1]);
        const char ch = char_to_lower(*p);
        if (!is_letter(ch)) switch_open = false;
        if (switch_open) {
            const int16_t position = letter_position(letters, ch);
            if (position >= 0) {
                *mask = static_cast<OptionMask>(*mask | (1u << position));
                erase_switch(p - 1);
            } else if (mode == OPTIONS_STRICT) {
                note_failure();
                console_printf("Invalid option:  `%c%c'", static_cast<uint8_t>(switch_char),
                               static_cast<uint8_t>(ch));
                return -1;
            }
        }
        if (starts_switch(*p, p == text ? before : p[-1], behind_group)) {
            switch_open = true;
            // Where a dash inside a name is the name's, a dash without a
            // letter behind it ("-", "-1") is a switch without its letter,
            // which is refused: read as nothing, it would leave the names
            // around it to join or to move.
            if (mode == OPTIONS_STRICT && !is_letter(p[1]) && DASHES_IN_NAMES &&
                switch_char == '-') {
                note_failure();
                const bool alone = p[1] == '\0' || p[1] == ' ' || p[1] == '\t';
                const uint16_t size = alone ? 0 : name_char_size(p + 1);
                console_printf("Invalid option:  `%c", static_cast<uint8_t>(switch_char));
                for (uint16_t i = 1; i <= size; ++i) console_putc(static_cast<uint8_t>(p[i]));
                console_printf("'");
                return -1;
            }
        }
    }
    return 0;
}

void erase_switch(char* at) {
    // A tab does not end a group: only the end, a blank or the digit nine do.
    const bool group_continues = at[2] != '\0' && at[2] != ' ' && at[2] != '9';
    if (at[0] == switch_char) at[0] = ' ';
    // The rest of a group must still read as a switch for a later call with
    // another letter set, so the letter becomes the switch character.
    at[1] = group_continues && at[2] != switch_char ? switch_char : ' ';
}

char char_to_lower(char ch) {
    if (ch >= 'A' && ch <= 'Z') return static_cast<char>(ch + ('a' - 'A'));
    return ch;
}
