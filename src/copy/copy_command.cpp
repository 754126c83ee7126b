// The copy command's analysis: switches, names, destination and mode.
#include "copy/copy_command.h"

#include "cmdline/options.h"
#include "cmdline/paths.h"
#include "cmdline/tokens.h"
#include "console/console.h"
#include "console/errors.h"
#include "copy/command_storage.h"
#include "copy/copy_state.h"
#include "copy/source_names.h"
#include "copy/walk.h"
#include "sys/settings.h"
#include "util/strings.h"

namespace {

// The two records nearly every line here reads: this command's storage and
// the copy state of the whole run.
CommandStorage& command = command_storage;
CopyState& state = copy_state;

constexpr uint8_t FIRST_CONTROL = 0x01;
constexpr uint8_t LAST_CONTROL = 0x1F;
constexpr uint16_t SYSTEM_FILES = kAttrHidden | kAttrSystem;

// A typed control character (Ctrl-Z, say) ends the line: the name splitting
// could not step over it.
void end_at_control_character(char* line) {
    for (char* at = line; *at != '\0'; ++at) {
        const uint8_t ch = static_cast<uint8_t>(*at);
        if (ch >= FIRST_CONTROL && ch <= LAST_CONTROL && ch != '\t') {
            *at = '\0';
            return;
        }
    }
}

char last_char(const char* text) {
    const uint16_t length = string_length(text);
    return length == 0 ? '\0' : text[length - 1];
}

// A name the walk copies into a path buffer, measured as it will be copied.
bool source_fits(const char* name) {
    return string_length(name) <= NAME_LIMIT &&
           string_length(password_suffix(name)) <= PASSWORD_SIZE - 1;
}

// A last component that serves as a pattern must fit the pattern buffer.
bool pattern_fits(const char* name) {
    const char* last = final_component(name);
    return !has_wildcard(last) || string_length(last) <= PATTERN_SIZE - 1;
}

// Whether the walk will give each file a destination of its own: the
// destination is a pattern or a directory.
bool per_file_destination() {
    return has_wildcard(state.dest_name) || !is_file_name(state.dest_name);
}

// Every name of the line must fit the buffer the walk puts it in, so that an
// overlong one is refused before anything is obtained or touched. The
// further sources are measured on a copy, cut as the walk will cut them.
bool names_fit() {
    if (!source_fits(state.source_name)) return false;
    if (string_length(state.dest_name) > NAME_LIMIT || !pattern_fits(state.dest_name)) return false;
    if (command.sources_end <= command.scan) return true;

    // The copy keeps the character before the further sources, which decides
    // how a dash at their start reads.
    char copy[1 + COMMAND_LINE_SIZE];
    copy[0] = command.scan[-1];
    if (string_copy_within(copy + 1, COMMAND_LINE_SIZE, command.scan) != 0) return false;
    const char* end = copy + 1 + (command.sources_end - command.scan);
    char* scan = copy + 1;
    int16_t per_file = -1;  // asked of the system only when it matters
    OptionMask unused = 0;
    for (char* name = cut_source_name(&scan, end, &unused); name != nullptr;
         name = cut_source_name(&scan, end, &unused)) {
        if (!source_fits(name)) return false;
        if (pattern_fits(name)) continue;
        if (per_file < 0) per_file = per_file_destination() ? 1 : 0;
        if (per_file != 0) return false;
    }
    return true;
}

// The command-wide switches: every letter checked on a copy first, so that a
// bad one stops the command before the line is changed; v, s, z and c then
// erased, and /a and /b before the first name applied to all sources.
// Returns the first name, or null after a refusal.
char* read_switches(char* at, const char* start) {
    if (string_copy_within(scratch_area(), SCRATCH_SIZE, at) != 0) {
        report_name_too_long();
        return nullptr;
    }
    if (parse_options(OPTIONS_STRICT, &state.command_options, "vszcab", scratch_area()) != 0) {
        return nullptr;
    }
    parse_options(OPTIONS_LENIENT, &state.command_options, "vszc", at);
    if ((state.command_options & kOptSystemFiles) != 0) command.search_attributes = SYSTEM_FILES;

    at = skip_blanks(at);
    while (switch_at(start, at)) {
        char* end = skip_switch(at);
        for (const char* letter = at + 1; letter < end; ++letter) {
            if (char_to_lower(*letter) == 'a') apply_source_modes(kOptAscii);
            if (char_to_lower(*letter) == 'b') apply_source_modes(kOptBinary);
        }
        at = skip_blanks(end);
    }
    return at;
}

// The destination (the last name) and the first source, each with its own
// switches; 0, or -1 after a refusal of the line's form.
int16_t split_names(char* at, const char* start) {
    state.dest_name = count_names(at, &command.name_count);
    command.sources_end = state.dest_name;
    state.dest_options = 0;
    if (command.name_count >= 2) {
        parse_options(OPTIONS_LENIENT, &state.dest_options, "ab", state.dest_name,
                      state.dest_name[-1]);
        // Only a destination of its own: a lone name is the source too, and
        // its blanks still tell its switches apart ('a -a').
        remove_blanks(state.dest_name);
    }

    state.source_name = skip_blanks(at);
    command.scan = next_name(state.source_name, &command.first_separator);
    if (command.first_separator == '=') {
        report_syntax_error();
        return -1;
    }
    if (command.name_count > 2 && command.first_separator != '+') {
        note_failure();
        console_printf("Invalid number of parameters\r\n");
        return -1;
    }
    parse_options(OPTIONS_LENIENT, &command.source_options, "ab", state.source_name,
                  state.source_name == start ? ' ' : state.source_name[-1]);
    apply_source_modes(command.source_options);
    remove_blanks(state.source_name);
    if (is_device_name(state.source_name) && state.binary_mode == 0) state.ascii_mode = 1;
    return 0;
}

// What the form of the line makes of the names: the destination, whether the
// sources are joined, the renewal form, and the ASCII mode that joining or a
// device implies.
void choose_destination_and_mode() {
    // A trailing ',' on the destination is ignored, as users type 'x y,' by habit.
    if (last_char(state.dest_name) == ',')
        state.dest_name[string_length(state.dest_name) - 1] = '\0';

    if (command.name_count == 1 && command.first_separator != '+') {
        // The file itself goes into the current directory, under the name it
        // is found by: a file whose last component is spelled like a device
        // (sub/nul) is no device there either.
        char* own = final_component(state.source_name);
        const bool named_as_typed = own == state.source_name || device_of(own) == kNoDevice;
        state.dest_name =
            is_file_name(state.source_name) && named_as_typed ? own : command.empty_name;
    }
    // 'x+' alone names x as its own destination, not as a concatenation.
    if (command.name_count == 1 && command.first_separator == '+') command.first_separator = ' ';
    if (command.name_count == 2 && command.first_separator == '+') {
        // Both names are sources; the first one's file takes the rest.
        command.sources_end = state.dest_name + string_length(state.dest_name);
        state.dest_name = final_component(state.source_name);
    }
    // Many files into one file are joined. A directory stands for all its
    // files as '*.*' does; copied one by one onto one name, each would
    // replace the one before.
    if (command.name_count == 2 &&
        (has_wildcard(state.source_name) || !is_file_name(state.source_name)) &&
        !has_wildcard(state.dest_name) && is_file_name(state.dest_name)) {
        state.concatenating = 1;
    }
    command.touch_form =
        command.name_count >= 3 && command.first_separator == '+' && *command.scan == ',';
    if (command.first_separator == '+') state.concatenating = 1;
    if (state.concatenating != 0 && state.binary_mode == 0) state.ascii_mode = 1;
    if (is_device_name(state.dest_name) && state.binary_mode == 0) state.ascii_mode = 1;
}

}  // namespace

void copy_command(char* line) {
    // Both records start every command as new, so that no setting of one
    // line, however it was added, carries into the next.
    command = CommandStorage{};
    reset_copy_state();
    command.first_match = 1;

    char* at = skip_blanks(line);
    if (!LINUX_NAMES) string_to_lower(at);
    end_at_control_character(at);
    const char* const start = at;

    at = read_switches(at, start);
    if (at == nullptr || split_names(at, start) != 0) return;
    choose_destination_and_mode();
    if (!names_fit()) {
        report_name_too_long();
        return;
    }
    copy_walk();
}
