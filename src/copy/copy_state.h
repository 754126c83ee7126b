// The state the copy command and the transfer engine share for a whole run.
#pragma once

#include <stdint.h>

#include "cmdline/options.h"
#include "sys/dos_text.h"

// Program-wide 16-bit fields, zero at the start of every command.
struct CopyState {
    uint16_t chunk_ready;   // the buffer holds a chunk not yet written
    uint16_t chunk_length;  // valid bytes at the start of the buffer
    uint16_t binary_mode;   // /b was asked for: stops implied ASCII mode
    uint16_t keep_stamp;    // carry date, time and attributes over at close
    uint16_t buffer_size;   // bytes asked for by each read
    uint16_t file_time;     // DOS packed time for the destination
    int16_t copy_failed;    // 0, 1 after a failed write or reopen, -1 after a refused create
    uint16_t close_between_chunks;  // source and destination on drives A: and B:
    uint16_t src_open;
    uint16_t dest_open;
    uint16_t concatenating;  // several sources go into one destination
    uint16_t buffer_offset;  // where the transfer buffer starts in the data segment
    uint16_t dest_handle;
    uint16_t ascii_mode;
    char* source_name;  // start of the current source name in the line
    int16_t files_copied;
    char* dest_name;  // start of the destination name in the line
    uint16_t src_attributes;
    uint16_t src_is_device;
    uint16_t file_date;  // DOS packed date for the destination
    uint16_t src_handle;
    OptionMask dest_options;     // bit 0 /a, bit 1 /b behind the destination
    OptionMask command_options;  // bit 0 v, bit 1 s, bit 2 z, bit 3 c
    // The open destination is an existing file opened for appending: a
    // failure must not delete what it held before.
    uint16_t dest_appended;
    // Writes are verified, by the command's /v or the system's own setting.
    uint16_t verifying;
    // The host may move a binary copy's chunks from file to file itself: it
    // can, and this command needs none of their bytes here (no verify).
    uint16_t chunks_pass_by;
    // Where the destination's next byte goes, kept for a destination closed
    // between chunks (whose chunks never pass by): reopened, it must still
    // end there.
    uint32_t dest_position;
};
extern CopyState copy_state;
// Zero, as at start.
void reset_copy_state();

// Bits of command_options ("vszc") and of the "ab" masks.
enum CommandOption : OptionMask {
    kOptVerify = 1u << 0,
    kOptSystemFiles = 1u << 1,
    kOptStripBit7 = 1u << 2,
    kOptConfirm = 1u << 3,
};
enum ModeOption : OptionMask {
    kOptAscii = 1u << 0,
    kOptBinary = 1u << 1,
};
