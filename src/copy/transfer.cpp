// The transfer engine: sources read chunk by chunk into the transfer buffer,
// destinations created, reopened, appended to and finished.
#include "copy/transfer.h"

#include <stddef.h>

#include "cmdline/paths.h"
#include "console/console.h"
#include "console/errors.h"
#include "copy/copy_state.h"
#include "copy/stamp.h"
#include "frame/startup.h"
#include "sys/dos_text.h"
#include "sys/sys.h"

namespace {

CopyState& state = copy_state;

constexpr uint8_t STRIP_MASK = 0x7F;

const uint8_t eof_byte = EOF_CHAR;

uint8_t* transfer_buffer() {
    return transfer_buffer_at(state.buffer_offset);
}

void close_source() {
    sys_close(state.src_handle);
    state.src_open = 0;
}

// The way out of transfer_file once the destination is involved.
int16_t transfer_failed() {
    if (state.src_open != 0) close_source();
    return -1;
}

// Opens an existing file as the destination, deny-all; a failure is reported.
int16_t open_existing_dest(char* name) {
    const SysResult handle = sys_open(name, kOpenReadWriteDenyAll);
    if (handle < 0) {
        report_error_line(handle);
        return -1;
    }
    state.dest_handle = static_cast<uint16_t>(handle);
    state.dest_open = 1;
    return 0;
}

// A destination that could not be positioned is closed again.
int16_t position_failed() {
    sys_close(state.dest_handle);
    state.dest_open = 0;
    return -1;
}

// A new destination that cannot be taken up again between chunks has
// failed as any does: what it holds is only part of its source.
int16_t reopen_failed(char* name) {
    if (state.dest_appended == 0) sys_delete(name);
    return -1;
}

// Puts the reopened destination's position at its end; a failure closes it.
int16_t reopen_dest(char* name) {
    if (open_existing_dest(name) != 0) return reopen_failed(name);
    uint32_t end = 0;
    if (sys_seek(state.dest_handle, 0, 0, SYS_SEEK_FROM_END, &end) < 0) {
        sys_discards(state.dest_handle);
        position_failed();
        return reopen_failed(name);
    }
    // Written by another program while it was closed, the file is no longer
    // this copy's: the rest would land behind that program's data. A device
    // has no end to compare.
    if (end != state.dest_position && !is_device_name(name)) {
        report_error_line(-static_cast<SysResult>(kSharingViolation));
        return position_failed();
    }
    return 0;
}

// Where appending starts in ASCII mode: the existing file's first 0x1A, or
// its end. 0, or -1 after a reported read failure.
int16_t find_append_position(uint32_t* position) {
    uint8_t* buffer = transfer_buffer();
    *position = 0;
    for (;;) {
        const SysResult result = sys_read(state.dest_handle, buffer, state.buffer_size);
        if (sys_failed(result)) {
            report_error_line(result);
            return -1;
        }
        const uint16_t count = sys_count(result);
        const uint8_t* eof = find_eof_char(buffer, count);
        if (eof != nullptr) {
            *position += static_cast<uint32_t>(eof - buffer);
            return 0;
        }
        *position += count;
        if (count < state.buffer_size) return 0;
    }
}

}  // namespace

void drop_source() {
    if (state.src_open != 0) close_source();
    state.chunk_ready = 0;
}

int16_t open_source(char* name) {
    state.src_open = 0;
    state.chunk_ready = 0;
    state.src_is_device = is_device_name(name) ? 1 : 0;
    if (state.src_is_device != 0) state.keep_stamp = 0;
    if (state.src_is_device != 0 && state.ascii_mode == 0) {
        note_failure();
        console_printf("Cannot do binary reads from a device\r\n");
        return -1;
    }
    // The serial line gives one byte at a time; a larger request would wait.
    if (state.src_is_device != 0 && device_index == kDevAux) state.buffer_size = 1;

    SysResult handle = sys_open(name, kOpenReadDenyWrite);
    if (handle == -kAccessDenied) handle = sys_open(name, kOpenReadCompat);
    if (handle < 0) {
        report_error_line(handle);
        return -1;
    }
    state.src_handle = static_cast<uint16_t>(handle);
    state.src_open = 1;
    // A destination made next is this source's whole copy, or one it is
    // joined into (a concatenation, or a device's data); with the
    // destination open, this source joins it.
    sys_copies_from(state.src_handle, state.dest_open != 0    ? Making::kJoinedNext
                                      : state.keep_stamp != 0 ? Making::kWholeCopy
                                                              : Making::kJoined);

    sys_file_time(SYS_GET_STAMP, state.src_handle, &state.file_time, &state.file_date);
    // Attributes that cannot be read are not carried over at all.
    const SysResult attributes = sys_attributes(name, 0, SYS_GET_ATTRIBUTES);
    state.src_attributes = attributes < 0 ? 0 : static_cast<uint16_t>(attributes);

    if (fill_buffer() != 0) return -1;
    state.chunk_ready = 1;
    return 0;
}

namespace {

// The chunk a read left in the buffer: its length, the end-of-file byte in
// ASCII mode, and whether the source has ended; a failed read is reported.
int16_t take_chunk(SysResult result) {
    uint8_t* buffer = transfer_buffer();
    state.chunk_length = sys_count(result);
    if (sys_failed(result)) {
        report_error_line(result);
        close_source();
        return -1;
    }

    bool ended = false;
    if (state.ascii_mode != 0) {
        const uint8_t* eof = find_eof_char(buffer, state.chunk_length);
        if (eof != nullptr) {
            state.chunk_length = static_cast<uint16_t>(eof - buffer);
            ended = true;
        }
    }
    if (state.chunk_length != state.buffer_size && state.src_is_device == 0) ended = true;
    // A device with nothing more to give ("nul", the end of piped input) would
    // otherwise be read for ever.
    if (state.src_is_device != 0 && sys_count(result) == 0) ended = true;
    if (ended) close_source();

    state.chunk_ready = 1;
    return 0;
}

// Whether the next chunks may go from the source to the destination without
// passing through the buffer: a copy between files that are both open, whose
// bytes nothing here changes. In ASCII mode the chunk that holds the end of
// the text is needed here; the host stops at it.
bool chunks_pass_by() {
    return state.chunks_pass_by != 0 && state.chunk_ready == 0 && state.src_open != 0 &&
           state.dest_open != 0 && state.src_is_device == 0 && state.close_between_chunks == 0 &&
           (state.command_options & kOptStripBit7) == 0;
}

// A verified destination is forced to the disk and read back once all of it
// is written (or before it is closed between chunks): 0, or -1 after a
// reported failure, which fails the copy.
int16_t commit_written(uint16_t handle) {
    if (state.verifying == 0) return 0;
    const SysResult committed = sys_commit(handle);
    if (committed >= 0) return 0;
    report_error_line(committed);
    state.copy_failed = 1;
    return -1;
}

// Creates the destination, or opens it again between chunks: 0, or what
// copy_failed records for the failure (1 for the reopen, -1 for the create).
int16_t make_dest_ready(char* dest, bool reopen) {
    if (reopen) return reopen_dest(dest) == 0 ? 0 : 1;
    return create_dest(dest);
}

// The way out of transfer_file once the destination has failed: copy_failed
// keeps that for the close that deletes it.
int16_t dest_failed(int16_t failure) {
    state.copy_failed = failure;
    return transfer_failed();
}

}  // namespace

int16_t fill_buffer() {
    state.chunk_ready = 0;
    return take_chunk(sys_read(state.src_handle, transfer_buffer(), state.buffer_size));
}

int16_t transfer_file(char* source, char* dest) {
    bool reopen = false;
    uint8_t* buffer = transfer_buffer();
    for (;;) {
        SysResult written = 0;
        bool wrote = false;
        if (chunks_pass_by()) {
            // The host moves full chunks itself and stops at the one it could
            // not write, or at the last, short one or the one with the end of
            // the text, which it leaves here to be taken and written as any
            // chunk is.
            const int16_t stop = state.ascii_mode != 0 ? int16_t{EOF_CHAR} : kNoStopByte;
            const SysPassed passed = sys_pass_chunks(state.src_handle, state.dest_handle, buffer,
                                                     state.buffer_size, stop);
            if (take_chunk(passed.read) != 0) return -1;
            written = passed.written;
            wrote = passed.wrote;
        }
        if (!wrote) {
            if (state.chunk_ready == 0) {
                const int16_t got = state.src_open == 0 ? open_source(source) : fill_buffer();
                if (got != 0) return -1;
            }
            if (state.dest_open == 0) {
                const int16_t failure = make_dest_ready(dest, reopen);
                if (failure != 0) return dest_failed(failure);
            }
            if ((state.command_options & kOptStripBit7) != 0) {
                for (uint16_t i = 0; i < state.chunk_length; ++i) buffer[i] &= STRIP_MASK;
            }
            written = sys_write(state.dest_handle, buffer, state.chunk_length);
        }
        if (sys_failed(written) || sys_count(written) != state.chunk_length) {
            note_failure();
            console_printf("\r\nDisk full\r\n");
            return dest_failed(1);
        }
        state.chunk_ready = 0;
        state.dest_position += state.chunk_length;

        if (state.src_open == 0) break;
        if (state.close_between_chunks != 0) {
            if (commit_written(state.dest_handle) != 0) return transfer_failed();
            sys_closes_between_chunks(state.dest_handle);
            sys_close(state.dest_handle);
            state.dest_open = 0;
            reopen = true;
        }
    }

    if (state.concatenating != 0) return 0;
    finish_dest(dest, 0);
    return state.copy_failed != 0 ? -1 : 0;
}

int16_t create_dest(char* name) {
    if (has_wildcard(name) || name[0] == '\0') return -1;
    if (is_device_name(name)) state.keep_stamp = 0;
    const SysResult handle = sys_create(name, 0);
    if (handle < 0) {
        report_error_line(handle);
        return -1;
    }
    state.dest_handle = static_cast<uint16_t>(handle);
    state.dest_open = 1;
    state.dest_appended = 0;
    state.dest_position = 0;
    return 0;
}

void finish_dest(char* name, int16_t failed) {
    if (state.dest_open == 0) return;
    close_dest(name, failed);
    // A verified file that did not read back has failed too.
    if (failed == 0 && state.copy_failed == 0) ++state.files_copied;
}

void close_dest(char* name, int16_t failed) {
    const uint16_t handle = state.dest_handle;
    if (state.dest_open == 0) return;
    bool closing_byte = state.ascii_mode != 0;
    if (is_device_name(name)) closing_byte = false;
    if (failed == 0) {
        if ((state.dest_options & kOptAscii) != 0) closing_byte = true;
        if ((state.dest_options & kOptBinary) != 0) closing_byte = false;
        if (closing_byte) sys_write(handle, &eof_byte, 1);
        if (state.keep_stamp != 0)
            sys_file_time(SYS_SET_STAMP, handle, &state.file_time, &state.file_date);
        if (commit_written(handle) != 0) failed = 1;
    }
    // A failed file about to be deleted is cut first, so that it holds
    // nothing whatever its close or its delete do; the delete is of this
    // file, whatever its name has come to name by then.
    if (failed != 0 && state.dest_appended == 0 && !is_device_name(name)) {
        uint32_t start = 0;
        if (sys_seek(handle, 0, 0, SYS_SEEK_FROM_START, &start) >= 0)
            (void)sys_write(handle, &eof_byte, 0);
        sys_discards(handle);
    }
    sys_close(handle);
    state.dest_open = 0;

    if (failed != 0) {
        // A file that was appended to held data of its own before this
        // command: keep it rather than lose that data with the failed part.
        if (state.dest_appended == 0) sys_delete(name);
        state.dest_appended = 0;
        return;
    }
    state.dest_appended = 0;
    if (state.keep_stamp == 0) return;
    uint16_t attributes = state.src_attributes;
    if ((state.command_options & kOptSystemFiles) == 0) attributes &= ~uint16_t{kAttrHidden};
    if (*password_suffix(name) != '\0') attributes |= kAttrHidden;
    sys_attributes(name, attributes, SYS_SET_ATTRIBUTES);
}

int16_t open_dest_for_append(char* name) {
    // A date that cannot be renewed (the file held by another, read-only)
    // stops this destination: the open would meet the same refusal, and
    // nothing may be appended behind a reported failure.
    if (stamp_file_now(name) != 0) return -1;
    if (open_existing_dest(name) != 0) return -1;
    state.dest_appended = 1;

    SysResult moved;
    uint32_t position = 0;
    if (state.ascii_mode != 0) {
        if (find_append_position(&position) != 0) return position_failed();
        moved = sys_seek(state.dest_handle, static_cast<uint16_t>(position & 0xFFFFu),
                         static_cast<uint16_t>(position >> 16), SYS_SEEK_FROM_START, &position);
    } else {
        moved = sys_seek(state.dest_handle, 0, 0, SYS_SEEK_FROM_END, &position);
    }
    if (moved < 0) return position_failed();
    state.dest_position = position;
    return 0;
}

uint8_t* find_eof_char(uint8_t* start, uint16_t length) {
    const size_t at = eof_offset(start, length);
    return at < length ? start + at : nullptr;
}
