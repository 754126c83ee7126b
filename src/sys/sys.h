// The system services: one thin operation per DOS call. None prints, retries
// or keeps state; every one gives way to a pending break.
#pragma once

#include "sys/dos.h"

[[nodiscard]] int16_t sys_get_drive();
[[nodiscard]] SysResult sys_create(const char* name, uint16_t attributes);
[[nodiscard]] SysResult sys_open(const char* name, uint8_t mode);
SysResult sys_close(uint16_t handle);
[[nodiscard]] SysResult sys_read(uint16_t handle, void* buffer, uint16_t count);
SysResult sys_write(uint16_t handle, const void* buffer, uint16_t count);
SysResult sys_delete(const char* name);
// 0 with the new position from the start of the file in *position, or minus
// the DOS error code. The failure travels apart from the position, as the
// carry flag does: every position up to 4 GB - 1 is a position.
[[nodiscard]] SysResult sys_seek(uint16_t handle, uint16_t offset_low, uint16_t offset_high,
                                 uint8_t method, uint32_t* position);
SysResult sys_attributes(const char* name, uint16_t attributes, uint8_t function);
[[noreturn]] void sys_exit(uint16_t code);
SysResult sys_find_first(const char* pattern, uint16_t attributes, FindData* area);
SysResult sys_find_next(FindData* area);
SysResult sys_file_time(uint8_t function, uint16_t handle, uint16_t* time, uint16_t* date);
// The canonical name of `name` into `out` (TRUE_NAME_SIZE bytes).
[[nodiscard]] SysResult sys_true_name(const char* name, char* out);
// Forces what the handle wrote to the device; with verify on, a failure
// means it did not read back as written.
[[nodiscard]] SysResult sys_commit(uint16_t handle);
void sys_get_date(DateRecord* date);
void sys_get_time(TimeRecord* time);
[[nodiscard]] uint16_t sys_get_switch_char();
void sys_set_verify(uint8_t on);
[[nodiscard]] int16_t sys_get_verify();
void sys_set_break_checking(uint8_t on);
uint16_t sys_call(uint8_t function, void* argument);
[[nodiscard]] uint16_t sys_get_host_release();
[[nodiscard]] uint16_t sys_get_status_setting();

// Whether the host can move chunks from file to file without the program
// seeing them; and the move: full chunks of `size` bytes read and written
// until a read fails or comes up short or, with `stop` a byte, the chunk
// holds it (that chunk is left in `buffer`, unwritten), or a write fails.
// The results are the last chunk's. As host::Passed, but with the results
// as every sys_ operation gives them (SysResult), not as the host answers.
struct SysPassed {
    SysResult read;
    SysResult written;
    bool wrote;  // the last chunk was written, with `written` as its result
};
[[nodiscard]] bool sys_passes_chunks();
[[nodiscard]] SysPassed sys_pass_chunks(uint16_t from, uint16_t to, void* buffer, uint16_t size,
                                        int16_t stop);

// What a file the program creates is made of, and that a close is one
// between two chunks of a file: no DOS calls, but what a host that gives
// files more than attributes must know (see host.h).
void sys_copies_from(uint16_t source, Making making);
// The failed file of `handle` is to be deleted once closed (see host.h).
void sys_discards(uint16_t handle);
void sys_closes_between_chunks(uint16_t handle);
// That the walk is on one file a search found (1), or on none (0) (see
// host.h).
void sys_walk_on_file(uint8_t on);

// Functions of sys_attributes and sys_file_time, and methods of sys_seek.
constexpr uint8_t SYS_GET_ATTRIBUTES = 0;
constexpr uint8_t SYS_SET_ATTRIBUTES = 1;
constexpr uint8_t SYS_GET_STAMP = 0;
constexpr uint8_t SYS_SET_STAMP = 1;
constexpr uint8_t SYS_SEEK_FROM_START = 0;
constexpr uint8_t SYS_SEEK_FROM_END = 2;

// Functions of sys_call.
constexpr uint8_t SYS_KEY_INPUT = 0x08;
constexpr uint8_t SYS_LINE_INPUT = 0x0A;

constexpr uint16_t STDOUT_HANDLE = 1;
