// Error reports by DOS error code, the syntax error, file-name echo and
// confirmation.
#include "console/errors.h"

#include "console/console.h"
#include "sys/name_bytes.h"
#include "sys/settings.h"
#include "util/strings.h"

namespace {

// Indexed by DOS error code; null where the code has no message of its own.
const char* const error_messages[] = {
    nullptr,
    nullptr,
    "File not found",
    "Invalid directory",
    "Too many files open",
    "Access denied",
    nullptr,
    nullptr,
    "Insufficient Memory",
    nullptr,
    "Environment error",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Invalid drive specification",
    "File Sharing Conflict",
    "Physical Media Error",
    "Invalid Password",
    "Loading Conflict",
};
constexpr uint16_t ERROR_MESSAGE_COUNT = sizeof(error_messages) / sizeof(error_messages[0]);

// The entries that codes above the table borrow.
constexpr SysResult SHARING_CONFLICT_ENTRY = -16;
constexpr SysResult INVALID_PASSWORD_ENTRY = -18;

uint8_t failures_noted;

// Codes above the table that share an entry with a code inside it.
SysResult remapped(SysResult code) {
    if (code == -kNoMoreFiles) return -kFileNotFound;
    if (code >= -kInvalidDrive) return code;
    if (code == -kSharingViolation) return SHARING_CONFLICT_ENTRY;
    if (code == -kFailOnCriticalError) return -kNotSameDevice;
    if (code == -kInvalidPassword) return INVALID_PASSWORD_ENTRY;
    return code;
}

}  // namespace

void report_error(SysResult code) {
    if (code >= 0) return;
    note_failure();
    const uint16_t index = static_cast<uint16_t>(-static_cast<int32_t>(remapped(code)));
    if (index < ERROR_MESSAGE_COUNT && error_messages[index] != nullptr) {
        console_printf("%s", error_messages[index]);
        return;
    }
    console_printf("Internal Error Code %02xh", index);
}

void report_error_line(SysResult code) {
    report_error(code);
    console_newline();
}

void report_syntax_error() {
    note_failure();
    console_printf("Syntax Error");
}

void note_failure() {
    failures_noted = 1;
}

bool failure_noted() {
    return failures_noted != 0;
}

void reset_failures() {
    failures_noted = 0;
}

namespace {

constexpr uint16_t SHOWN_PIECE_SIZE = 64;

char capital(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 0x20) : ch;
}

// Shows a name in capitals, as names are shown. A letter that travels
// escaped shows in capitals too, while the name itself is left as it is, so
// that nothing an escape says of its letter is lost.
void show_in_capitals(const char* name) {
    char piece[SHOWN_PIECE_SIZE];
    uint16_t used = 0;
    for (const char* at = name; *at != '\0';) {
        const uint16_t size = name_char_size(at);
        if (used + size > SHOWN_PIECE_SIZE) {
            console_write(piece, used);
            used = 0;
        }
        if (size == 2) {
            const uint8_t code = static_cast<uint8_t>(at[1]);
            const char letter = capital(static_cast<char>(unescaped_byte(code)));
            piece[used++] = at[0];
            piece[used++] = code == NAME_ESCAPE
                                ? at[1]
                                : static_cast<char>(escape_code(static_cast<uint8_t>(letter)));
        } else {
            piece[used++] = capital(at[0]);
        }
        at += size;
    }
    console_write(piece, used);
}

}  // namespace

void echo_file_name(char* name) {
    // A name rooted in the current drive shows that drive too.
    if (name[0] == path_separator[0]) console_printf("%c:", 'A' + current_drive);
    show_in_capitals(name);
    console_printf("\r\n");
}

int16_t confirm_file(char* name) {
    show_in_capitals(name);
    console_printf(" (Y/N) ? ");
    return read_yes_no();
}
