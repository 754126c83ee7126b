// The copy command's walk: every file each source matches, to the count line.
#include "copy/walk.h"

#include "cmdline/paths.h"
#include "console/console.h"
#include "console/errors.h"
#include "copy/copy_state.h"
#include "copy/dest_name.h"
#include "copy/safety.h"
#include "copy/transfer.h"
#include "frame/startup.h"
#include "sys/sys.h"
#include "util/strings.h"

namespace {

// Short names for the two records nearly every line here reads.
CommandStorage& w = command_storage;
CopyState& cs = copy_state;

constexpr uint16_t BUFFER_UNIT_MASK = 0x01FF;  // transfer buffers come in units of 512
constexpr SysResult NO_MEMORY = -static_cast<SysResult>(kInsufficientMemory);

enum class Next : uint8_t { match, end_command };

// A name from the line into a path buffer, with room for expand_directory.
bool load_path(char* path, const char* name) {
    if (string_copy_within(path, PATH_SIZE - EXPANSION_ROOM, name)) return true;
    report_name_too_long();
    return false;
}

// Closes the source, if open, and forgets its chunk.
void drop_source() {
    if (cs.src_open != 0) sys_close(cs.src_handle);
    cs.src_open = 0;
    cs.chunk_ready = 0;
}

// The source is the destination; check_same_file has dropped its chunk.
bool same_file(char* source, int16_t report) {
    return check_same_file(source, w.dest_path, report) != 0;
}

enum class Taken : uint8_t { none, refused, loaded };

// The next source name of the line into `path`, its modes applied: none when
// the sources are used up, refused when the name does not fit.
Taken take_source(char* path) {
    char* name = cut_source_name(&w.scan, w.sources_end, &w.source_options);
    if (name == nullptr) return Taken::none;
    cs.source_name = name;
    apply_source_modes(w.source_options);
    if (!load_path(path, name)) return Taken::refused;
    expand_directory(path);
    return Taken::loaded;
}

// Starts the search of the current source.
bool start_search() {
    const char* password = password_suffix(w.source_path);
    if (!string_copy_within(w.saved_password, PASSWORD_SIZE, password)) {
        report_name_too_long();
        return false;
    }
    w.source_last = final_component(w.source_path);
    w.search_result = sys_find_first(w.source_path, w.search_attributes, &w.find_data);
    // A device stands for one file of its name, whether or not the search
    // reports one.
    w.device_match = w.search_result < 0 && is_device_name(w.source_path);
    if (w.device_match != 0) w.search_result = 0;
    return true;
}

// The found name in place of the pattern's last component, the password
// behind it.
bool take_found_name() {
    if (w.search_result < 0 || w.device_match != 0) return true;
    const uint16_t room = static_cast<uint16_t>(PATH_SIZE - (w.source_last - w.source_path));
    const uint16_t found = string_length(w.find_data.name);
    if (found + string_length(w.saved_password) + 1u > room) return false;
    string_copy(w.source_last, w.find_data.name);
    string_append(w.source_last, w.saved_password);
    return true;
}

// The destination is expanded and tested once, at the command's first match.
void note_first_match() {
    if (w.first_match == 0) return;
    w.first_match = 0;
    expand_directory(w.dest_path);
    w.single_dest = !has_wildcard(w.dest_path);
    w.dest_last = final_component(w.dest_path);
    // Only a pattern is put back before each file; an ordinary name that does
    // not fit the pattern buffer is never changed by the naming.
    w.pattern_saved = string_copy_within(w.dest_pattern, PATTERN_SIZE, w.dest_last);
    cs.close_between_chunks = is_drive_pair(w.source_path, w.dest_path);
}

Next copy_to_single_dest() {
    if (cs.dest_open == 0 && cs.concatenating != 0 && same_file(w.source_path, 0)) {
        // The destination is the first source: its content stays in place
        // and the later sources are appended after it. Declined or refused,
        // it still holds that content, so it is never made anew from them.
        if (w.go_ahead == 0) {
            w.append_pending = 1;
            return Next::match;
        }
        w.append_pending = 0;
        if (open_dest_for_append(w.dest_path) != 0) return Next::end_command;
        return Next::match;
    }
    if (w.go_ahead == 0) return Next::match;
    if (same_file(w.source_path, 1)) return Next::match;
    if (transfer_file(w.source_path, w.dest_path) != 0 && cs.copy_failed != 0) {
        return Next::end_command;
    }
    return Next::match;
}

// The further '+' sources of a per-file copy, appended to the current
// destination, each named after it.
void append_further_sources() {
    while (*w.scan == ',') ++w.scan;
    if (w.scan >= w.sources_end) return;
    char* const further_start = w.scan;
    cs.copy_failed = 0;
    // The first pass cuts the names in place; every later file needs them
    // whole again. They are never empty here, so a length of 0 means unsaved.
    if (w.further_length == 0) {
        // The line fits the scratch area, so its further sources fit here.
        w.further_length = static_cast<uint16_t>(w.sources_end - further_start);
        if (w.further_length > COMMAND_LINE_SIZE) w.further_length = COMMAND_LINE_SIZE;
        for (uint16_t i = 0; i < w.further_length; ++i) w.further_text[i] = further_start[i];
    } else {
        for (uint16_t i = 0; i < w.further_length; ++i) further_start[i] = w.further_text[i];
    }

    for (;;) {
        const Taken taken = take_source(w.extra_path);
        if (taken == Taken::none) break;
        if (taken == Taken::refused) continue;
        if (!make_dest_name(w.extra_path, w.dest_path)) {
            report_name_too_long();
            continue;
        }
        if (w.echo_names != 0) echo_file_name(w.extra_path);
        if (same_file(w.extra_path, 1)) continue;
        transfer_file(w.extra_path, w.dest_path);
        if (cs.copy_failed != 0) break;
    }
    w.scan = further_start;
}

Next copy_to_own_dest() {
    if (w.go_ahead == 0) return Next::match;
    if (w.pattern_saved != 0) string_copy(w.dest_last, w.dest_pattern);
    if (!make_dest_name(w.dest_path, w.source_path)) {
        report_name_too_long();
        drop_source();
        return Next::end_command;
    }
    // A host whose names may hold '*' or '?' can find such a file, but a
    // destination named after it cannot be made: that file is refused, and
    // the walk goes on to the next.
    if (has_wildcard(w.source_last) && has_wildcard(w.dest_path)) {
        report_error_line(-static_cast<SysResult>(kAccessDenied));
        drop_source();
        return Next::match;
    }
    if (w.touch_form != 0 && same_file(w.source_path, 0)) {
        if (stamp_file_now(w.source_path) == 0) ++cs.files_copied;
        return Next::match;
    }
    if (same_file(w.source_path, 1)) return Next::end_command;
    transfer_file(w.source_path, w.dest_path);
    if (cs.copy_failed != 0) {
        close_dest(w.dest_path, cs.dest_handle, 1);
        return Next::end_command;
    }
    append_further_sources();
    if (cs.dest_open != 0) {
        close_dest(w.dest_path, cs.dest_handle, cs.copy_failed);
        if (cs.copy_failed == 0) ++cs.files_copied;
    }
    return cs.copy_failed != 0 ? Next::end_command : Next::match;
}

// One match of the current search, or the search that found nothing.
Next copy_match() {
    if (!take_found_name()) {
        // The file is skipped, but the destination is still settled by the
        // first match the command meets.
        report_name_too_long();
        note_first_match();
        return Next::match;
    }
    string_to_lower(w.source_last);
    const bool found = w.search_result >= 0;
    const bool confirm = (cs.command_options & kOptConfirm) != 0;
    if (w.echo_names != 0 && !confirm) echo_file_name(w.source_path);
    w.go_ahead = confirm && found ? confirm_file(w.source_path) : 1;
    if (!found) {
        report_error_line(w.search_result);
        return Next::end_command;
    }
    // With the destination open, a source of its name has already lost its
    // content; it is refused without being opened, which the destination's
    // own handle might not allow.
    if (w.go_ahead != 0 && cs.dest_open != 0 && same_file(w.source_path, 1)) return Next::match;
    // The destination waiting to be appended to is opened before this
    // source, whose first chunk the scan for the old 0x1A would overwrite.
    if (w.go_ahead != 0 && w.append_pending != 0 && !same_file(w.source_path, 0)) {
        w.append_pending = 0;
        if (open_dest_for_append(w.dest_path) != 0) return Next::end_command;
    }
    if (open_source(w.source_path) != 0) {
        w.go_ahead = 0;
    } else if (w.go_ahead == 0) {
        drop_source();
    }
    note_first_match();
    return w.single_dest != 0 ? copy_to_single_dest() : copy_to_own_dest();
}

bool find_next_match() {
    if (w.device_match != 0) return false;
    w.search_result = sys_find_next(&w.find_data);
    return w.search_result >= 0;
}

// The '+,,' form renews each file where it lives: its destination is the
// source's own directory, never the current one.
void renew_in_place() {
    string_copy(w.dest_path, w.source_path);
    *final_component(w.dest_path) = '\0';
}

void walk_sources() {
    if (!load_path(w.source_path, cs.source_name) || !load_path(w.dest_path, cs.dest_name)) return;
    expand_directory(w.source_path);
    if (w.touch_form != 0 && cs.dest_name[0] == '\0') renew_in_place();
    cs.keep_stamp = cs.concatenating == 0;
    w.echo_names = cs.concatenating != 0 || has_wildcard(w.source_path);

    for (;;) {
        if (!start_search()) return;
        do {
            if (copy_match() == Next::end_command) return;
        } while (find_next_match());
        // A per-file copy takes its further sources with each file.
        if (w.single_dest == 0) return;
        // A one-destination command takes its next source.
        if (take_source(w.source_path) != Taken::loaded) return;
    }
}

}  // namespace

void copy_walk() {
    grow_transfer_buffer(&cs.buffer_offset, &cs.buffer_size);
    cs.buffer_size = static_cast<uint16_t>(cs.buffer_size & ~BUFFER_UNIT_MASK);
    if (cs.buffer_size == 0) {
        report_error(NO_MEMORY);
        return;
    }
    w.verify_before = sys_get_verify();
    if ((cs.command_options & kOptVerify) != 0) sys_set_verify(1);
    // Written bytes are verified against what the program wrote.
    const bool verifying = w.verify_before != 0 || (cs.command_options & kOptVerify) != 0;
    cs.chunks_pass_by = !verifying && sys_passes_chunks() ? 1 : 0;

    walk_sources();

    if (cs.dest_open != 0) {
        close_dest(w.dest_path, cs.dest_handle, cs.copy_failed);
        if (cs.copy_failed == 0) ++cs.files_copied;
    }
    console_printf("%8d", cs.files_copied);
    console_printf(" File(s) copied\r\n");
    shrink_transfer_buffer();
    if ((cs.command_options & kOptVerify) != 0) {
        sys_set_verify(static_cast<uint8_t>(w.verify_before));
    }
}
