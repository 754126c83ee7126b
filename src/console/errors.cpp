// Error reports by DOS error code, the syntax error, file-name echo and
// confirmation.
#include "console/errors.h"

#include "console/console.h"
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

void echo_file_name(char* name) {
    string_to_upper(name);
    // A name rooted in the current drive shows that drive too.
    if (name[0] == path_separator[0]) console_printf("%c:", 'A' + current_drive);
    console_printf("%s\r\n", name);
    string_to_lower(name);
}

int16_t confirm_file(char* name) {
    string_to_upper(name);
    console_printf("%s (Y/N) ? ", name);
    const int16_t answer = read_yes_no();
    string_to_lower(name);
    return answer;
}
