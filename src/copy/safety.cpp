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

// Two spellings of one file ('.\a', 'c:a', a link) have the same canonical
// name. A name the system cannot resolve is not known to be the same.
bool same_true_name(const char* source, const char* dest) {
    if (sys_true_name(source, source_true_name) < 0) return false;
    if (sys_true_name(dest, dest_true_name) < 0) return false;
    return string_compare(source_true_name, dest_true_name) == 0;
}

}  // namespace

int16_t check_same_file(char* source, char* dest, int16_t report) {
    drop_trailing_dot(source);
    drop_trailing_dot(dest);
    const bool same_text = drive_letter(source) == drive_letter(dest) &&
                           string_compare(past_drive(source), past_drive(dest)) == 0;
    if (!same_text && !same_true_name(source, dest)) return 0;

    if (report != 0) {
        note_failure();
        console_printf(state.concatenating != 0 ? "Content of destination lost before copy\r\n"
                                                : "File cannot be copied onto itself\r\n");
    }
    // The chunk already read belongs to a source that is not copied.
    drop_source();
    return 1;
}
