// The seam between the program and the machine under it: one call per DOS
// function the program uses, answered by the linked host (host/posix or
// host/sim) with the values and DOS error codes the DOS call would give.
// Only src/sys and src/frame call these.
#pragma once

#include "sys/dos.h"

namespace host {

// The outcome of one call: `error` 0 is success (carry clear) with `value` as
// AX; otherwise `error` is the DOS error code (carry set). It must be looked
// at: every caller either passes it on or decides on it.
struct [[nodiscard]] Answer {
    uint16_t value;
    uint8_t error;
};

[[nodiscard]] uint8_t get_drive();                                  // 19h
Answer create(const char* name, uint16_t attributes);               // 3Ch
Answer open(const char* name, uint8_t mode);                        // 3Dh
Answer close(uint16_t handle);                                      // 3Eh
Answer read(uint16_t handle, void* buffer, uint16_t count);         // 3Fh
Answer write(uint16_t handle, const void* buffer, uint16_t count);  // 40h
Answer remove(const char* name);                                    // 41h
// 42h: on success *position is the new position from the start of the file.
Answer seek(uint16_t handle, uint32_t offset, uint8_t method, uint32_t* position);
// 43h: function 0 gets the attribute word into value, 1 sets `attributes`.
Answer attributes(const char* name, uint16_t attributes, uint8_t function);
Answer find_first(const char* pattern, uint16_t attributes, FindData* area);  // 1Ah + 4Eh
Answer find_next(FindData* area);                                             // 1Ah + 4Fh
// 57h: function 0 gets the words of the handle's file, 1 sets them.
Answer file_time(uint8_t function, uint16_t handle, uint16_t* time, uint16_t* date);
// 60h: the canonical name of a path, at most TRUE_NAME_SIZE bytes with NUL.
Answer true_name(const char* name, char* out);
// 68h: what the handle wrote is forced to the device (and, while writes are
// verified, read back from it and compared).
Answer commit(uint16_t handle);
void get_date(DateRecord* date);          // 2Ah
void get_time(TimeRecord* time);          // 2Ch
[[nodiscard]] uint8_t get_switch_char();  // 3700h
void set_verify(uint8_t on);              // 2Eh
[[nodiscard]] uint8_t get_verify();       // 54h
void set_break_checking(uint8_t on);      // 3301h
// The console functions reached through the raw call: 0Ah (buffered line
// input into the DOS line buffer at `argument`) and 08h (one key, no echo).
// Returns AX as the system leaves it. The line holds capacity - 1 characters
// as typed; where names travel escaped, the buffer has room behind them for
// each escaped (twice as many bytes and the CR), and the count says the
// bytes the line takes.
[[nodiscard]] uint16_t call(uint8_t function, void* argument);
Answer get_host_release();  // 4451h
// Whether the system asks for an exit code that tells a failed command from
// a good one (a setting of the Linux host; DOS answers no).
[[nodiscard]] uint8_t get_status_setting();

// Not a DOS call: a host that can move a file's bytes to another file without
// bringing them into the program does so for the chunks of a binary copy.
// pass_chunks answers as reading chunks of `size` bytes from `from` into
// `buffer` and writing each full one to `to` would. It stops at the chunk
// whose read fails or comes up short, which it leaves unwritten in `buffer`;
// with `stop` EOF_CHAR, at the chunk that holds a 0x1A as eof_offset finds
// it, left the same way; at a full chunk whose write fails; or once a break
// has arrived. `read` is the answer for that last chunk, and `written` its
// write's when `wrote`. With nothing to gain (a device, another filesystem)
// the host reads and writes through `buffer` itself.
struct Passed {
    Answer read;
    Answer written;
    bool wrote;
};
[[nodiscard]] bool passes_chunks();
[[nodiscard]] Passed pass_chunks(uint16_t from, uint16_t to, void* buffer, uint16_t size,
                                 int16_t stop);

// Not DOS calls: what the program means by the calls around them, for a host
// that must know more than a DOS call carries. The Linux host gives a new
// file its permissions by them; on DOS and on the simulated machine a file
// has only its attributes, and these calls do nothing.

// What a file the program creates is made of: `Making` (sys/dos.h).
// `source` is the handle of a source just opened, before its first read;
// the next file the program creates (until this is called again) is made
// of it as `making` says. While written that file admits no one the
// source's read and write bits do not (its owner always): a file made anew
// has no more, and an existing one that a whole copy replaces, when its
// bits are wider than those it ends with, is narrowed before the first
// byte is written; where that narrowing cannot be made and the file would
// let in a reader the source does not, the create is refused with access
// denied, the file untouched. At its last close a whole copy takes the
// source's permission bits, a joined file made anew those of any new file
// that every one of its file sources has too (its owner's read and write
// always), each less the set-id bits and the umask, and a joined existing
// file keeps its own. With no source named since the last create (a device source), the
// file made is a joined one, its owner's alone while written.
// joined_next names one more source of the joined file the program made
// last and has open (or paused between chunks), and no file to create: a
// file the join made anew is narrowed to it, as above, before its bytes
// are written.
// A date the program sets on a whole copy (57h) that is the source's date
// as 57h answered it stands for the source's own date: a host whose files
// keep finer dates than the DOS record gives the copy that date exactly.
void copies_from(uint16_t source, Making making);
// The file of `handle`, which the program's create made (or the reopen of
// it between chunks took up), has failed, and the delete of its name that
// follows the handle's close is that file's: it removes the file the
// program made from the directory it made it in, and only while it is
// still there under its name; otherwise nothing is removed and the delete
// answers file not found. The same holds for the delete of a file paused
// between chunks. Any other delete removes what its name names.
void discards(uint16_t handle);
// The close of `handle` that follows is one between two chunks of a file
// (a copy between drives A: and B:): the file is not finished by it, and
// the next open of the same name for writing is that file again, finished
// by that handle's last close as by the create's. Until then a delete of
// the name removes it even where another program has opened it since (the
// Linux host can: that program keeps what it opened), as this program's
// own unfinished file.
void closes_between_chunks(uint16_t handle);
// The program's walk is on one file a search found (`on` 1), until it says
// it is not (0): when it moves to the search's next file, when the search
// ends, and when the command ends. While it is on, the names the program
// gives are those of that file and of its destination, and nothing changes
// what they reach but what the program does itself, so that a host may
// keep what it resolved for them (the Linux host: its resolves, the
// directories they reached, descriptors held on those) without looking
// again. A search of a device puts the walk on no file.
void walk_on_file(uint8_t on);

[[noreturn]] void exit(uint8_t code);  // 4Ch

// Frame operations, made by start-up, the memory routines and the break
// handling only.

// A byte of the program's PSP, which need not lie in the program's data
// segment, or of a long tail beyond it; offsets from PSP_AREA_SIZE up read 0
// and are not written.
[[nodiscard]] uint8_t psp_byte(uint16_t offset);
void set_psp_byte(uint16_t offset, uint8_t value);

// 4Ah on the program's block. When the block grows beyond the resident size
// the host maps the memory above the stack and sets *above_stack to it; when
// it shrinks back to the resident size that memory is gone.
Answer resize_block(uint16_t block, uint16_t paragraphs, uint16_t resident_paragraphs,
                    uint8_t** above_stack);
[[nodiscard]] uint16_t current_process();  // 51h
// 25h for interrupt 23h: from now on the break key enters `handler` during a
// system call. The handler returns when the break is not the program's to
// take, and the host then hands it back to the system.
void install_break_vector(void (*handler)());
// Where a host that cannot enter the handler at the moment the key arrives
// (a signal may come in anywhere) enters it for a break it has recorded: the
// system services call this after every call, and call_begins before it.
// Where the system enters the handler itself, there is nothing to do.
void deliver_pending_break();

// Not a DOS call: the system services make it before each DOS call and
// pass_chunks, so that no call of the host has to remember to. It promises
// that a new call begins: what the host knew for one call only no longer
// holds (on Linux, the file a writer has just closed, which a set of
// attributes made next takes as its handle knew it), and a pending break is
// delivered as deliver_pending_break delivers it. The frame operations and
// the statements of intent are no calls in this sense: they change no file.
// On DOS and on the simulated machine a call knows nothing beyond itself,
// and this only delivers the break where the host records it.
void call_begins();

}  // namespace host
