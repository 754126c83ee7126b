// Source names taken from the line: each cut with its own /a and /b, and
// the refusal of a name too long for its buffer.
#include "copy/source_names.h"

#include "cmdline/paths.h"
#include "cmdline/tokens.h"
#include "console/console.h"
#include "console/errors.h"
#include "copy/copy_state.h"

namespace {
CopyState& state = copy_state;
}  // namespace

void report_name_too_long() {
    note_failure();
    console_printf("Name too long\r\n");
}

void apply_source_modes(OptionMask mask) {
    if ((mask & kOptAscii) != 0) state.ascii_mode = 1;
    if ((mask & kOptBinary) != 0) {
        state.ascii_mode = 0;
        state.binary_mode = 1;
    }
}

char* cut_source_name(char** scan, const char* end, OptionMask* mask) {
    while (**scan == ',') ++*scan;
    if (*scan >= end || **scan == '\0') return nullptr;
    char* name = skip_blanks(*scan);
    // The name's first character is read as it stands behind the one before.
    const char before = name[-1];
    char separator = '\0';
    *scan = next_name(name, &separator);
    parse_options(OPTIONS_LENIENT, mask, "ab", name, before);
    remove_blanks(name);
    return name;
}
