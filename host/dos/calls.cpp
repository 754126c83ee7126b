// The DOS host's system services: each operation the interrupt-21h function
// of its number, with the registers the function takes.
#include "dos/int21.h"
#include "sys/host.h"

namespace host {

using dos::answer;
using dos::int21;
using dos::near;
using dos::Registers;

uint8_t get_drive() {
    Registers r{0x1900, 0, 0, 0};
    (void)int21(r);
    return static_cast<uint8_t>(r.ax);
}

Answer create(const char* name, uint16_t attributes) {
    Registers r{0x3C00, 0, attributes, near(name)};
    const bool carry = int21(r);
    return answer(carry, r, r.ax);
}

Answer open(const char* name, uint8_t mode) {
    Registers r{static_cast<uint16_t>(0x3D00 | mode), 0, 0, near(name)};
    const bool carry = int21(r);
    return answer(carry, r, r.ax);
}

Answer close(uint16_t handle) {
    Registers r{0x3E00, handle, 0, 0};
    const bool carry = int21(r);
    return answer(carry, r, 0);
}

Answer commit(uint16_t handle) {
    Registers r{0x6800, handle, 0, 0};
    const bool carry = int21(r);
    return answer(carry, r, 0);
}

Answer read(uint16_t handle, void* buffer, uint16_t count) {
    Registers r{0x3F00, handle, count, near(buffer)};
    const bool carry = int21(r);
    return answer(carry, r, r.ax);
}

// A write of 0 bytes sets the file's end at the position, as the system
// does it by itself.
Answer write(uint16_t handle, const void* buffer, uint16_t count) {
    Registers r{0x4000, handle, count, near(buffer)};
    const bool carry = int21(r);
    return answer(carry, r, r.ax);
}

Answer remove(const char* name) {
    Registers r{0x4100, 0, 0, near(name)};
    const bool carry = int21(r);
    return answer(carry, r, 0);
}

Answer seek(uint16_t handle, uint32_t offset, uint8_t method, uint32_t* position) {
    Registers r{static_cast<uint16_t>(0x4200 | method), handle, static_cast<uint16_t>(offset >> 16),
                static_cast<uint16_t>(offset & 0xFFFF)};
    const bool carry = int21(r);
    if (!carry) *position = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
    return answer(carry, r, 0);
}

Answer attributes(const char* name, uint16_t attributes, uint8_t function) {
    Registers r{static_cast<uint16_t>(0x4300 | function), 0, attributes, near(name)};
    const bool carry = int21(r);
    return answer(carry, r, function == 0 ? r.cx : 0);
}

namespace {

// The search keeps its state in the find-data area, which must be the
// current one for every search call.
void set_find_area(FindData* area) {
    Registers r{0x1A00, 0, 0, near(area)};
    (void)int21(r);
}

}  // namespace

Answer find_first(const char* pattern, uint16_t attributes, FindData* area) {
    set_find_area(area);
    Registers r{0x4E00, 0, attributes, near(pattern)};
    const bool carry = int21(r);
    return answer(carry, r, 0);
}

Answer find_next(FindData* area) {
    set_find_area(area);
    Registers r{0x4F00, 0, 0, 0};
    const bool carry = int21(r);
    return answer(carry, r, 0);
}

Answer file_time(uint8_t function, uint16_t handle, uint16_t* time, uint16_t* date) {
    Registers r{static_cast<uint16_t>(0x5700 | function), handle, *time, *date};
    const bool carry = int21(r);
    if (!carry && function == 0) {
        *time = r.cx;
        *date = r.dx;
    }
    return answer(carry, r, 0);
}

// 60h takes the name at DS:SI and writes the canonical one at ES:DI.
Answer true_name(const char* name, char* out) {
    uint16_t ax = 0x6000;
    uint32_t si = near(name);
    uint32_t di = near(out);
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "+S"(si), "+D"(di), "=@ccc"(carry) : : "memory");
    if (carry) return {0, static_cast<uint8_t>(ax)};
    return {0, 0};
}

void get_date(DateRecord* date) {
    Registers r{0x2A00, 0, 0, 0};
    (void)int21(r);
    date->year = r.cx;
    date->month = static_cast<uint8_t>(r.dx >> 8);
    date->day = static_cast<uint8_t>(r.dx & 0xFF);
    date->day_of_week = static_cast<uint8_t>(r.ax & 0xFF);
}

void get_time(TimeRecord* time) {
    Registers r{0x2C00, 0, 0, 0};
    (void)int21(r);
    time->hour = static_cast<uint8_t>(r.cx >> 8);
    time->minute = static_cast<uint8_t>(r.cx & 0xFF);
    time->second = static_cast<uint8_t>(r.dx >> 8);
    time->hundredths = static_cast<uint8_t>(r.dx & 0xFF);
}

uint8_t get_switch_char() {
    Registers r{0x3700, 0, 0, 0};
    (void)int21(r);
    return static_cast<uint8_t>(r.dx & 0xFF);
}

// DOS keeps the exit code as the program gives it.
uint8_t get_status_setting() {
    return 0;
}

void set_verify(uint8_t on) {
    Registers r{static_cast<uint16_t>(0x2E00 | on), 0, 0, 0};
    (void)int21(r);
}

uint8_t get_verify() {
    Registers r{0x5400, 0, 0, 0};
    (void)int21(r);
    return static_cast<uint8_t>(r.ax & 0xFF);
}

void set_break_checking(uint8_t on) {
    Registers r{0x3301, 0, 0, on};
    (void)int21(r);
}

uint16_t call(uint8_t function, void* argument) {
    Registers r{static_cast<uint16_t>(function << 8), 0, 0, near(argument)};
    (void)int21(r);
    return r.ax;
}

Answer get_host_release() {
    Registers r{0x4451, 0, 0, 0};
    const bool carry = int21(r);
    return answer(carry, r, r.ax);
}

void exit(uint8_t code) {
    Registers r{static_cast<uint16_t>(0x4C00 | code), 0, 0, 0};
    (void)int21(r);
    for (;;) {
    }
}

// The chunks of a copy go through the program's buffer here: nothing asks
// this host to move them, and an answer of one chunk read and left unwritten
// is one the program takes as any.
bool passes_chunks() {
    return false;
}

Passed pass_chunks(uint16_t from, uint16_t to, void* buffer, uint16_t size, int16_t stop) {
    (void)to;
    (void)stop;
    return {read(from, buffer, size), {0, 0}, false};
}

// A file here has its attributes alone, which the program gives by its own
// calls: nothing to know beyond them.
void copies_from(uint16_t source, Making making) {
    (void)source;
    (void)making;
}

// The system deletes a name and knows no file apart from it: a failed
// file's delete is one as any other.
void discards(uint16_t handle) {
    (void)handle;
}

void closes_between_chunks(uint16_t handle) {
    (void)handle;
}

// DOS keeps nothing of a name between calls.
void walk_on_file(uint8_t on) {
    (void)on;
}

uint16_t current_process() {
    Registers r{0x5100, 0, 0, 0};
    (void)int21(r);
    return r.bx;
}

}  // namespace host
