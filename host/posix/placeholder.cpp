// Placeholder host until the Linux host lands: every call is refused.
#include <cstdlib>

#include "sys/host.h"

namespace host {
namespace {
// Value first, error second: the 0 carries no result while the error is set.
constexpr Answer kRefused{0, kInvalidFunction};
}
uint8_t get_drive() { return 2; }
Answer create(const char*, uint16_t) { return kRefused; }
Answer open(const char*, uint8_t) { return kRefused; }
Answer close(uint16_t) { return kRefused; }
Answer read(uint16_t, void*, uint16_t) { return kRefused; }
Answer write(uint16_t, const void*, uint16_t) { return kRefused; }
Answer remove(const char*) { return kRefused; }
Answer seek(uint16_t, uint32_t, uint8_t, uint32_t*) { return kRefused; }
Answer attributes(const char*, uint16_t, uint8_t) { return kRefused; }
Answer find_first(const char*, uint16_t, FindData*) { return kRefused; }
Answer find_next(FindData*) { return kRefused; }
Answer file_time(uint8_t, uint16_t, uint16_t*, uint16_t*) { return kRefused; }
Answer true_name(const char*, char*) { return kRefused; }
// The record is left untouched, so the caller keeps whatever it held before the call.
void get_date(DateRecord*) {}
void get_time(TimeRecord*) {}
uint8_t get_switch_char() { return '-'; }
void set_verify(uint8_t) {}
uint8_t get_verify() { return 0; }
void set_break_checking(uint8_t) {}
uint16_t call(uint8_t, void*) { return 0; }
// Succeeds, unlike the refused calls: the error is 0 and the release word is 0x1460.
Answer get_host_release() { return {0x1460, 0}; }
// _Exit ends the process at once, running no atexit handlers and no static destructors.
void exit(uint8_t code) { std::_Exit(code); }
// Even a shrink is refused, and nothing is written through the last pointer.
Answer resize_block(uint16_t, uint16_t, uint16_t, uint8_t**) { return kRefused; }
uint16_t current_process() { return 0; }
void install_break_vector() {}
}  // namespace host
