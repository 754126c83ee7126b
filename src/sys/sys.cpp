// The system services over the linked host, with the DOS result conventions.
#include "sys/sys.h"

#include "sys/host.h"

namespace {

// Every call goes through here, so that each one begins as a new call for
// the host. A break is taken at a system call: one that is pending when the
// call is made, or one that arrived while the call waited.
template <typename Call>
auto with_break_check(Call call) {
    host::call_begins();
    auto result = call();
    // The host call has already run and its result is held by now, so a break that was pending
    // beforehand does not keep the call from being made.
    host::deliver_pending_break();
    return result;
}

// Bit 9 of the host release word is no part of the release.
constexpr uint16_t RELEASE_IGNORED_BIT = 0x0200;

// Folds the two halves of an answer into one number: error 5 becomes -5, and the value counts only
// when the error is 0.
SysResult to_result(host::Answer answer) {
    if (answer.error != 0) return static_cast<SysResult>(-static_cast<int16_t>(answer.error));
    return static_cast<SysResult>(answer.value);
}

// For calls whose value the caller has no use for: success is exactly 0, whatever value the host
// left in the answer.
SysResult to_status(host::Answer answer) {
    if (answer.error != 0) return to_result(answer);
    return 0;
}

}  // namespace

int16_t sys_get_drive() {
    // The cast to a signed byte widens with its sign, so 0xFF comes back as -1 while drive 2 stays
    // 2.
    return static_cast<int8_t>(with_break_check([] { return host::get_drive(); }));
}

SysResult sys_create(const char* name, uint16_t attributes) {
    return to_result(with_break_check([&] { return host::create(name, attributes); }));
}

SysResult sys_open(const char* name, uint8_t mode) {
    return to_result(with_break_check([&] { return host::open(name, mode); }));
}

SysResult sys_close(uint16_t handle) {
    return to_status(with_break_check([&] { return host::close(handle); }));
}

SysResult sys_read(uint16_t handle, void* buffer, uint16_t count) {
    return to_result(with_break_check([&] { return host::read(handle, buffer, count); }));
}

// A write that takes fewer bytes than asked is no error here: the smaller number is returned, and
// the caller has to compare it with `count`.
SysResult sys_write(uint16_t handle, const void* buffer, uint16_t count) {
    return to_result(with_break_check([&] { return host::write(handle, buffer, count); }));
}

SysResult sys_delete(const char* name) {
    return to_status(with_break_check([&] { return host::remove(name); }));
}

SysResult sys_seek(uint16_t handle, uint16_t offset_low, uint16_t offset_high, uint8_t method,
                   uint32_t* position) {
    // The high word is widened before the shift, which would otherwise be done in a signed int.
    // High 0x0001 and low 0x0002 give 0x00010002.
    const uint32_t offset = (static_cast<uint32_t>(offset_high) << 16) | offset_low;
    return to_status(
        with_break_check([&] { return host::seek(handle, offset, method, position); }));
}

SysResult sys_attributes(const char* name, uint16_t attributes, uint8_t function) {
    const host::Answer answer =
        with_break_check([&] { return host::attributes(name, attributes, function); });
    // Only a successful get has a word to hand back, such as 0x21; a set answers 0 or minus the
    // error.
    if (answer.error != 0 || function != SYS_GET_ATTRIBUTES) return to_status(answer);
    return to_result(answer);
}

// Stays outside with_break_check, since there is no return after which a break could be delivered.
// Only the low byte survives: 0x0102 exits with 2.
void sys_exit(uint16_t code) {
    host::exit(static_cast<uint8_t>(code & 0xFF));
}

SysResult sys_find_first(const char* pattern, uint16_t attributes, FindData* area) {
    return to_status(with_break_check([&] { return host::find_first(pattern, attributes, area); }));
}

// Continues the search held in `area`, so it must be the one sys_find_first filled.
SysResult sys_find_next(FindData* area) {
    return to_status(with_break_check([&] { return host::find_next(area); }));
}

// Both words are read before the function is looked at, so `time` and `date` must point to
// initialised words even for a get.
SysResult sys_file_time(uint8_t function, uint16_t handle, uint16_t* time, uint16_t* date) {
    // The words go in for both functions and come back only after a
    // successful get.
    uint16_t time_word = *time;
    uint16_t date_word = *date;
    const host::Answer answer =
        with_break_check([&] { return host::file_time(function, handle, &time_word, &date_word); });
    if (answer.error != 0) return to_status(answer);
    if (function == SYS_GET_STAMP) {
        *time = time_word;
        *date = date_word;
    }
    return 0;
}

SysResult sys_true_name(const char* name, char* out) {
    return to_status(with_break_check([&] { return host::true_name(name, out); }));
}

SysResult sys_commit(uint16_t handle) {
    return to_status(with_break_check([&] { return host::commit(handle); }));
}

void sys_get_date(DateRecord* date) {
    // The lambda returns a dummy 0 because with_break_check keeps the result in a variable, which
    // cannot be void.
    with_break_check([&] {
        host::get_date(date);
        return 0;
    });
}

void sys_get_time(TimeRecord* time) {
    with_break_check([&] {
        host::get_time(time);
        return 0;
    });
}

uint16_t sys_get_switch_char() {
    return with_break_check([] { return host::get_switch_char(); });
}

void sys_set_verify(uint8_t on) {
    with_break_check([&] {
        host::set_verify(on);
        return 0;
    });
}

int16_t sys_get_verify() {
    return static_cast<int8_t>(with_break_check([] { return host::get_verify(); }));
}

void sys_set_break_checking(uint8_t on) {
    with_break_check([&] {
        host::set_break_checking(on);
        return 0;
    });
}

// The host's word is returned as it is, with no error folded in; what `argument` must point to
// depends on the function.
uint16_t sys_call(uint8_t function, void* argument) {
    return with_break_check([&] { return host::call(function, argument); });
}

uint16_t sys_get_status_setting() {
    return with_break_check([] { return host::get_status_setting(); });
}

uint16_t sys_get_host_release() {
    const host::Answer answer = with_break_check([] { return host::get_host_release(); });
    // A host that cannot tell its release reads as release 0.
    if (answer.error != 0) return 0;
    return static_cast<uint16_t>(answer.value & ~RELEASE_IGNORED_BIT);
}

bool sys_passes_chunks() {
    return host::passes_chunks();
}

SysPassed sys_pass_chunks(uint16_t from, uint16_t to, void* buffer, uint16_t size, int16_t stop) {
    // The whole run of chunks is one call here, so the break check below it comes once, after the
    // last chunk.
    const host::Passed passed =
        with_break_check([&] { return host::pass_chunks(from, to, buffer, size, stop); });
    // `written` means something only when `wrote` is true, so callers test that first.
    return {to_result(passed.read), to_result(passed.written), passed.wrote};
}

// A note to the host, not a system call: it skips with_break_check so that no new call begins. For
// a new file it has to come before the create, which takes the permissions from it.
void sys_copies_from(uint16_t source, Making making) {
    host::copies_from(source, making);
}

void sys_discards(uint16_t handle) {
    host::discards(handle);
}

// Has to come before the sys_close it describes.
void sys_closes_between_chunks(uint16_t handle) {
    host::closes_between_chunks(handle);
}

void sys_walk_on_file(uint8_t on) {
    host::walk_on_file(on);
}
