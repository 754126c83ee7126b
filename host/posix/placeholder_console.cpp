// Placeholder for the console, clock and process calls of the Linux host until it lands: every call is refused.
#include <cstdlib>

#include "sys/host.h"

namespace host {
namespace {
constexpr Answer kRefused{0, kInvalidFunction};
}
void get_date(DateRecord*) {}
void get_time(TimeRecord*) {}
uint8_t get_switch_char() { return '-'; }
void set_break_checking(uint8_t) {}
uint16_t call(uint8_t, void*) { return 0; }
Answer get_host_release() { return {0x1460, 0}; }
void exit(uint8_t code) { std::_Exit(code); }
Answer resize_block(uint16_t, uint16_t, uint16_t, uint8_t**) { return kRefused; }
uint16_t current_process() { return 0; }
void install_break_vector() {}
}  // namespace host
