// The copy command's walk: every file each source matches, to the count line.
#include "copy/walk.h"

#include "cmdline/paths.h"
#include "console/console.h"
#include "console/errors.h"
#include "copy/command_storage.h"
#include "copy/copy_state.h"
#include "copy/dest_name.h"
#include "copy/safety.h"
#include "copy/source_names.h"
#include "copy/stamp.h"
#include "copy/transfer.h"
#include "frame/startup.h"
#include "sys/sys.h"
#include "util/strings.h"

namespace {

// The two records nearly every line here reads: this command's storage and
// the copy state of the whole run.
CommandStorage& command = command_storage;
CopyState& state = copy_state;

constexpr uint16_t BUFFER_UNIT_MASK = 0x01FF;  // transfer buffers come in units of 512
constexpr SysResult NO_MEMORY = -static_cast<SysResult>(kInsufficientMemory);

enum class Next : uint8_t { match, end_command };

// A name from the line into a path buffer, with room for expand_directory;
// 0, or -1 after the report.
int16_t load_path(char* path, const char* name) {
    if (string_copy_within(path, PATH_SIZE - EXPANSION_ROOM, name) == 0) return 0;
    report_name_too_long();
    return -1;
}

// The '.' a pattern leaves behind a name without an extension means just
// that, and the DOS layout's same-file check drops it. A Linux name keeps a
// trailing dot the user types, so there a name made through a pattern loses
// its trailing dots here instead (a found name's own dots travel escaped).
// Not those of a last component that is all dots ('.' and '..').
void drop_trailing_dots(char* name) {
    char* last = final_component(name);
    uint16_t length = string_length(last);
    uint16_t kept = length;
    while (kept > 0 && last[kept - 1] == '.') --kept;
    if (kept > 0) last[kept] = '\0';
}

// The source is the destination; check_same_file has dropped its chunk.
bool same_file(char* source, int16_t report) {
    return check_same_file(source, command.dest_path, report) != 0;
}

// Copies a source into the current destination: 0, or -1 when the
// destination failed, which ends what writes to it. A source that failed
// alone has been reported and is passed over.
int16_t copy_into_dest(char* source) {
    return transfer_file(source, command.dest_path) != 0 && state.copy_failed != 0 ? -1 : 0;
}

enum class Taken : uint8_t { none, refused, loaded };

// The next source name of the line into `path`, its modes applied: none when
// the sources are used up, refused when the name does not fit.
Taken take_source(char* path) {
    char* name = cut_source_name(&command.scan, command.sources_end, &command.source_options);
    if (name == nullptr) return Taken::none;
    state.source_name = name;
    apply_source_modes(command.source_options);
    if (load_path(path, name) != 0) return Taken::refused;
    expand_directory(path);
    return Taken::loaded;
}

// Starts the search of the current source: 0, or -1 after the report.
int16_t start_search() {
    const char* password = password_suffix(command.source_path);
    if (string_copy_within(command.saved_password, PASSWORD_SIZE, password) != 0) {
        report_name_too_long();
        return -1;
    }
    command.source_last = final_component(command.source_path);
    command.search_result =
        sys_find_first(command.source_path, command.search_attributes, &command.find_data);
    // A device stands for one file of its name, whether or not the search
    // reports one.
    command.device_match = command.search_result < 0 && is_device_name(command.source_path);
    if (command.device_match != 0) command.search_result = 0;
    return 0;
}

// The found name in place of the pattern's last component, the password
// behind it: 0, or -1 when they do not fit.
int16_t take_found_name() {
    if (command.search_result < 0 || command.device_match != 0) return 0;
    const uint16_t room =
        static_cast<uint16_t>(PATH_SIZE - (command.source_last - command.source_path));
    const uint16_t found = string_length(command.find_data.name);
    if (found + string_length(command.saved_password) + 1u > room) return -1;
    string_copy(command.source_last, command.find_data.name);
    string_append(command.source_last, command.saved_password);
    return 0;
}

// The destination is expanded and tested once, at the command's first match.
void note_first_match() {
    if (command.first_match == 0) return;
    command.first_match = 0;
    expand_directory(command.dest_path);
    command.single_dest = !has_wildcard(command.dest_path);
    command.dest_last = final_component(command.dest_path);
    // Only a pattern is put back before each file; an ordinary name that does
    // not fit the pattern buffer is never changed by the naming.
    command.pattern_saved =
        string_copy_within(command.dest_pattern, PATTERN_SIZE, command.dest_last) == 0;
    state.close_between_chunks = is_drive_pair(command.source_path, command.dest_path);
}

Next copy_to_single_dest() {
    if (state.dest_open == 0 && state.concatenating != 0 && same_file(command.source_path, 0)) {
        // The destination is the first source: its content stays in place
        // and the later sources are appended after it. Declined or refused,
        // it still holds that content, so it is never made anew from them.
        if (command.go_ahead == 0) {
            command.append_pending = 1;
            return Next::match;
        }
        command.append_pending = 0;
        if (open_dest_for_append(command.dest_path) != 0) return Next::end_command;
        return Next::match;
    }
    if (command.go_ahead == 0) return Next::match;
    if (same_file(command.source_path, 1)) return Next::match;
    if (copy_into_dest(command.source_path) != 0) return Next::end_command;
    return Next::match;
}

// The further '+' sources of a per-file copy, appended to the current
// destination, each named after it.
void append_further_sources() {
    while (*command.scan == ',') ++command.scan;
    if (command.scan >= command.sources_end) return;
    char* const further_start = command.scan;
    state.copy_failed = 0;
    // The first pass cuts the names in place; every later file needs them
    // whole again. They are never empty here, so a length of 0 means unsaved.
    if (command.further_length == 0) {
        // The line fits the scratch area, so its further sources fit here.
        command.further_length = static_cast<uint16_t>(command.sources_end - further_start);
        if (command.further_length > COMMAND_LINE_SIZE) command.further_length = COMMAND_LINE_SIZE;
        for (uint16_t i = 0; i < command.further_length; ++i)
            command.further_text[i] = further_start[i];
    } else {
        for (uint16_t i = 0; i < command.further_length; ++i)
            further_start[i] = command.further_text[i];
    }

    for (;;) {
        const Taken taken = take_source(command.extra_path);
        if (taken == Taken::none) break;
        if (taken == Taken::refused) continue;
        const bool patterned = has_wildcard(command.extra_path);
        if (make_dest_name(command.extra_path, command.dest_path) != 0) {
            report_name_too_long();
            continue;
        }
        if (command.echo_names != 0) echo_file_name(command.extra_path);
        if (LINUX_NAMES && patterned) drop_trailing_dots(command.extra_path);
        if (same_file(command.extra_path, 1)) continue;
        if (copy_into_dest(command.extra_path) != 0) break;
    }
    command.scan = further_start;
}

Next copy_to_own_dest() {
    if (command.go_ahead == 0) return Next::match;
    if (command.pattern_saved != 0) string_copy(command.dest_last, command.dest_pattern);
    if (make_dest_name(command.dest_path, command.source_path) != 0) {
        report_name_too_long();
        drop_source();
        return Next::end_command;
    }
    if (LINUX_NAMES) drop_trailing_dots(command.dest_path);
    // A host whose names may hold '*' or '?' can find such a file, but a
    // destination named after it cannot be made: that file is refused, and
    // the walk goes on to the next.
    if (has_wildcard(command.source_last) && has_wildcard(command.dest_path)) {
        report_error_line(-static_cast<SysResult>(kAccessDenied));
        drop_source();
        return Next::match;
    }
    if (command.touch_form != 0 && same_file(command.source_path, 0)) {
        if (stamp_file_now(command.source_path) == 0) ++state.files_copied;
        return Next::match;
    }
    if (same_file(command.source_path, 1)) return Next::end_command;
    if (copy_into_dest(command.source_path) != 0) {
        finish_dest(command.dest_path, 1);
        return Next::end_command;
    }
    append_further_sources();
    finish_dest(command.dest_path, state.copy_failed);
    return state.copy_failed != 0 ? Next::end_command : Next::match;
}

// One match of the current search, or the search that found nothing.
Next copy_match() {
    if (take_found_name() != 0) {
        // The file is skipped, but the destination is still settled by the
        // first match the command meets.
        report_name_too_long();
        note_first_match();
        return Next::match;
    }
    // A Linux name keeps the spelling it was found in, as the line keeps the
    // user's.
    if (!LINUX_NAMES) string_to_lower(command.source_last);
    const bool found = command.search_result >= 0;
    // The names given from here to the next match are this file's.
    sys_walk_on_file(found && command.device_match == 0 ? 1 : 0);
    const bool confirm = (state.command_options & kOptConfirm) != 0;
    if (command.echo_names != 0 && !confirm) echo_file_name(command.source_path);
    command.go_ahead = confirm && found ? confirm_file(command.source_path) : 1;
    if (!found) {
        report_error_line(command.search_result);
        return Next::end_command;
    }
    // With the destination open, a source of its name has already lost its
    // content; it is refused without being opened, which the destination's
    // own handle might not allow.
    if (command.go_ahead != 0 && state.dest_open != 0 && same_file(command.source_path, 1))
        return Next::match;
    // The destination waiting to be appended to is opened before this
    // source, whose first chunk the scan for the old 0x1A would overwrite.
    if (command.go_ahead != 0 && command.append_pending != 0 &&
        !same_file(command.source_path, 0)) {
        command.append_pending = 0;
        if (open_dest_for_append(command.dest_path) != 0) return Next::end_command;
    }
    if (open_source(command.source_path) != 0) {
        command.go_ahead = 0;
    } else if (command.go_ahead == 0) {
        drop_source();
    }
    note_first_match();
    return command.single_dest != 0 ? copy_to_single_dest() : copy_to_own_dest();
}

bool find_next_match() {
    if (command.device_match != 0) return false;
    sys_walk_on_file(0);
    command.search_result = sys_find_next(&command.find_data);
    return command.search_result >= 0;
}

// The '+,,' form renews each file where it lives: its destination is the
// source's own directory, never the current one.
void renew_in_place() {
    string_copy(command.dest_path, command.source_path);
    *final_component(command.dest_path) = '\0';
}

void walk_sources() {
    if (load_path(command.source_path, state.source_name) != 0 ||
        load_path(command.dest_path, state.dest_name) != 0)
        return;
    expand_directory(command.source_path);
    if (command.touch_form != 0 && state.dest_name[0] == '\0') renew_in_place();
    state.keep_stamp = state.concatenating == 0;
    command.echo_names = state.concatenating != 0 || has_wildcard(command.source_path);

    for (;;) {
        if (start_search() != 0) return;
        do {
            if (copy_match() == Next::end_command) return;
        } while (find_next_match());
        // A per-file copy takes its further sources with each file.
        if (command.single_dest == 0) return;
        // A one-destination command takes its next source.
        if (take_source(command.source_path) != Taken::loaded) return;
    }
}

}  // namespace

void copy_walk() {
    grow_transfer_buffer(&state.buffer_offset, &state.buffer_size);
    state.buffer_size = static_cast<uint16_t>(state.buffer_size & ~BUFFER_UNIT_MASK);
    if (state.buffer_size == 0) {
        report_error(NO_MEMORY);
        return;
    }
    command.verify_before = sys_get_verify();
    if ((state.command_options & kOptVerify) != 0) sys_set_verify(1);
    // Written bytes are verified against what the program wrote.
    state.verifying =
        command.verify_before != 0 || (state.command_options & kOptVerify) != 0 ? 1 : 0;
    state.chunks_pass_by = sys_passes_chunks() ? 1 : 0;

    walk_sources();
    sys_walk_on_file(0);

    finish_dest(command.dest_path, state.copy_failed);
    console_printf("%8d", state.files_copied);
    console_printf(" File(s) copied\r\n");
    shrink_transfer_buffer();
    if ((state.command_options & kOptVerify) != 0) {
        sys_set_verify(static_cast<uint8_t>(command.verify_before));
    }
}
