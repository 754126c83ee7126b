// The same-file check: two names that reach one file.
#include "copy/safety.h"

#include "cmdline/paths.h"
#include "console/console.h"
#include "console/errors.h"
#include "copy/copy_state.h"
#include "copy/transfer.h"
#include "sys/sys.h"
#include "util/strings.h"

namespace {

CopyState& state = copy_state;

// Outside the stack: the program's stack is small.
char source_true_name[TRUE_NAME_SIZE];
char dest_true_name[TRUE_NAME_SIZE];

void drop_trailing_dot(char* name) {
    const uint16_t length = string_length(name);
    if (length > 0 && name[length - 1] == '.') name[length - 1] = '\0';
}

// A name's length less one trailing dot.
uint16_t length_but_dot(const char* name) {
    const uint16_t length = string_length(name);
    return length > 0 && name[length - 1] == '.' ? static_cast<uint16_t>(length - 1) : length;
}

// Whether two texts after their drives are alike, `but_dot` less one
// trailing dot each.
bool alike_text(const char* source, const char* dest, bool but_dot) {
    if (drive_letter(source) != drive_letter(dest)) return false;
    const char* a = past_drive(source);
    const char* b = past_drive(dest);
    if (!but_dot) return string_compare(a, b) == 0;
    const uint16_t length = length_but_dot(a);
    if (length != length_but_dot(b)) return false;
    for (uint16_t i = 0; i < length; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Whether two names reach one file. A trailing dot means no extension, so
// in the DOS layout it is dropped from both, which go on without it, as the
// system takes them. A Linux name with its dot may be a file of its own:
// there the canonical names decide, and the rule reads the text only where
// the system cannot resolve a name.
bool same_file_named(char* source, char* dest) {
    if (!LINUX_NAMES) {
        drop_trailing_dot(source);
        drop_trailing_dot(dest);
    }
    if (alike_text(source, dest, false)) return true;
    if (sys_true_name(source, source_true_name) >= 0 && sys_true_name(dest, dest_true_name) >= 0)
        return string_compare(source_true_name, dest_true_name) == 0;
    return LINUX_NAMES && alike_text(source, dest, true);
}

}  // namespace

int16_t check_same_file(char* source, char* dest, int16_t report) {
    if (!same_file_named(source, dest)) return 0;

    if (report != 0) {
        note_failure();
        console_printf(state.concatenating != 0 ? "Content of destination lost before copy\r\n"
                                                : "File cannot be copied onto itself\r\n");
    }
    // The chunk already read belongs to a source that is not copied.
    drop_source();
    return 1;
}
