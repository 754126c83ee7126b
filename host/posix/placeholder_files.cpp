// Placeholder for the file operations of the Linux host until it lands: every call is refused.
#include <cstdlib>

#include "sys/host.h"

namespace host {
namespace {
// Shared by the refused calls below, so they report the same error.
constexpr Answer kRefused{0, kInvalidFunction};
}
uint8_t get_drive() { return 2; }
Answer create(const char*, uint16_t) { return kRefused; }
Answer open(const char*, uint8_t) { return kRefused; }
Answer close(uint16_t) { return kRefused; }
Answer read(uint16_t, void*, uint16_t) { return kRefused; }
Answer write(uint16_t, const void*, uint16_t) { return kRefused; }
Answer remove(const char*) { return kRefused; }
// Nothing is written through the last pointer, so the caller's variable keeps its old value.
Answer seek(uint16_t, uint32_t, uint8_t, uint32_t*) { return kRefused; }
Answer attributes(const char*, uint16_t, uint8_t) { return kRefused; }
// The find-data area stays as the caller left it, and no search begins for find_next to continue.
Answer find_first(const char*, uint16_t, FindData*) { return kRefused; }
Answer find_next(FindData*) { return kRefused; }
Answer file_time(uint8_t, uint16_t, uint16_t*, uint16_t*) { return kRefused; }
Answer true_name(const char*, char*) { return kRefused; }
void set_verify(uint8_t) {}
// Answers 0 whatever set_verify was given, since that call stores nothing.
uint8_t get_verify() { return 0; }
}  // namespace host
