// The Linux terminal's keys as DOS extended keys.
#include "posix/terminal/keys.h"

#include "posix/terminal/input.h"

namespace posix {
namespace {

// The other keys a terminal can name, handed on as their DOS codes.
constexpr uint8_t kKeyF2 = 0x3C;
constexpr uint8_t kKeyF4 = 0x3E;
constexpr uint8_t kKeyF6 = 0x40;
constexpr uint8_t kKeyHome = 0x47;
constexpr uint8_t kKeyPageUp = 0x49;
constexpr uint8_t kKeyCentre = 0x4C;
constexpr uint8_t kKeyEnd = 0x4F;
constexpr uint8_t kKeyDown = 0x50;
constexpr uint8_t kKeyPageDown = 0x51;
constexpr uint8_t kKeyInsert = 0x52;
constexpr uint8_t kKeyDelete = 0x53;
constexpr uint8_t kKeyF11 = 0x85;
constexpr uint8_t kKeyF12 = 0x86;

// The bytes of an escape sequence arrive together; a lone Escape key is
// told from one by this pause.
constexpr int kEscapeWaitMs = 50;
constexpr int kLongestSequence = 16;

// The key of a sequence that ends in a letter (Escape O or Escape [).
uint8_t code_of_letter(int letter) {
    switch (letter) {
        case 'A':
            return kKeyUp;
        case 'B':
            return kKeyDown;
        case 'C':
            return kKeyRight;
        case 'D':
            return kKeyLeft;
        case 'E':
            return kKeyCentre;
        case 'F':
            return kKeyEnd;
        case 'H':
            return kKeyHome;
        case 'P':
            return kKeyF1;
        case 'Q':
            return kKeyF2;
        case 'R':
            return kKeyF3;
        case 'S':
            return kKeyF4;
        default:
            return 0;
    }
}

// The key of a sequence Escape [ number ~.
uint8_t code_of_number(int number) {
    switch (number) {
        case 1:
        case 7:
            return kKeyHome;
        case 2:
            return kKeyInsert;
        case 3:
            return kKeyDelete;
        case 4:
        case 8:
            return kKeyEnd;
        case 5:
            return kKeyPageUp;
        case 6:
            return kKeyPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return static_cast<uint8_t>(kKeyF1 + number - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return static_cast<uint8_t>(kKeyF6 + number - 17);
        case 23:
            return kKeyF11;
        case 24:
            return kKeyF12;
        default:
            return 0;
    }
}

}  // namespace

int read_escape_sequence() {
    int ch = next_byte(kEscapeWaitMs);
    if (ch == kBroken) return kBroken;
    if (ch < 0) return 0;
    if (ch == 'O') {
        ch = next_byte(kEscapeWaitMs);
        return ch == kBroken ? kBroken : code_of_letter(ch);
    }
    if (ch != '[') {
        // Escape and then a key of its own: the key stays for the next read.
        unread_byte();
        return 0;
    }
    ch = next_byte(kEscapeWaitMs);
    if (ch == '[') {
        // The Linux console's F1 to F5.
        ch = next_byte(kEscapeWaitMs);
        if (ch == kBroken) return kBroken;
        return ch >= 'A' && ch <= 'E' ? kKeyF1 + (ch - 'A') : 0;
    }
    int number = 0;
    bool first_parameter = true;
    for (int i = 0; i < kLongestSequence; ++i, ch = next_byte(kEscapeWaitMs)) {
        if (ch == kBroken) return kBroken;
        if (ch < 0) return 0;
        if (ch >= '0' && ch <= '9') {
            if (first_parameter) number = number * 10 + (ch - '0');
            continue;
        }
        if (ch == ';') {
            first_parameter = false;
            continue;
        }
        if (ch >= 0x40 && ch <= 0x7E)
            return ch == '~' ? code_of_number(number) : code_of_letter(ch);
        return 0;
    }
    return 0;
}

}  // namespace posix
