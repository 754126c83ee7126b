// The machine's state, its clock and its settings.
#include "sim/machine.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace sim {
namespace detail {

// Holds the one machine state that the simulated calls share, with the settings a test makes
// before a run and the results it reads afterwards. A reset builds a fresh machine with an empty
// drive C and the predefined handles, so settings belong after it. The end of a run tidies the
// handles, then jumps back to the point the run set, leaving the exit code and the count of open
// handles to be read.
Machine machine;
std::array<uint8_t, PSP_AREA_SIZE> psp_bytes;
alignas(16) uint8_t transfer_memory[TRANSFER_BUFFER_BYTES];

std::jmp_buf* exit_point = nullptr;
int exit_code = 0;

// A mistake in a test's setup is thrown as an exception, apart from the DOS error codes the
// program under test receives.
[[noreturn]] void fail_setup(const std::string& message) {
    throw std::invalid_argument("simulated machine: " + message);
}

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper_string(std::string text) {
    for (char& c : text) c = upper(c);
    return text;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// The name stays empty and the parent null, which marks the top of a tree. The caller also has to
// set the drive's current directory.
std::shared_ptr<Node> new_root(char drive) {
    auto root = std::make_shared<Node>();
    root->directory = true;
    root->attributes = kAttrDirectory;
    root->drive = drive;
    return root;
}

uint16_t clock_date() {
    return pack_dos_date(machine.year, machine.month, machine.day);
}
uint16_t clock_time() {
    return pack_dos_time(machine.hour, machine.minute, machine.second);
}

void unpack_clock_into(DateRecord* date) {
    date->year = machine.year;
    date->month = machine.month;
    date->day = machine.day;
    // Zeller's rule shifted so that 0 is Sunday.
    int y = machine.year, m = machine.month;
    // January and February count as months 13 and 14 of the year before, so a leap day falls at
    // the end of the counted year.
    if (m < 3) {
        m += 12;
        --y;
    }
    // The rule gives 0 for Saturday; adding 6 modulo 7 moves that to Sunday. For 7 March 2001 the
    // sum is 7 + 10 + 2001 + 500 - 20 + 5 = 2503, so h is 4 and the day is 3, Wednesday.
    const int h = (machine.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;
    date->day_of_week = static_cast<uint8_t>((h + 6) % 7);
}

// Does not return: outside a run it aborts, otherwise it jumps. The handles must be counted before
// they are released, or the count would be 0.
[[noreturn]] void end_run(int code) {
    if (exit_point == nullptr) {
        std::fprintf(stderr, "simulated machine: the program ended (exit code %d) outside a run\n",
                     code);
        std::abort();
    }
    exit_code = code;
    // The end of the process closes what the program left open, as DOS does;
    // the count stays visible to the test.
    machine.left_open = handles_open_now();
    // Releasing, rather than just clearing, gives written files their date and time from the
    // clock.
    for (int i = kFirstHandle; i < kHandleSlots; ++i) release_handle(machine.handles[i]);
    set_predefined_handles();
    drop_pending_break();
    // The function that set the exit point must still be active here; its setjmp returns a second
    // time, with 1.
    std::longjmp(*exit_point, 1);
}

}  // namespace detail

// --- Settings ------------------------------------------------------------------

void reset() {
    drop_pending_break();
    machine = Machine{};
    // The new machine has no drives, so this lookup creates C. The root is owned by the drive,
    // while the current directory is a plain pointer into that tree.
    machine.drives['C'].root = new_root('C');
    machine.drives['C'].current = machine.drives['C'].root.get();
    set_predefined_handles();
    psp_bytes.fill(0);
    exit_code = 0;
}

void set_switch_char(char ch) {
    machine.switch_char = ch;
}
// Also turns release support back on, so of this and the unsupported setting the later call wins.
void set_release(uint16_t word) {
    machine.release = word;
    machine.release_supported = true;
}
void set_release_unsupported() {
    machine.release_supported = false;
}
void set_status_setting(bool on) {
    machine.status_setting = on;
}
// Takes either letter case. The drive must exist already; it is looked up with find because
// indexing the map would add it.
void set_current_drive(char letter) {
    const char drive = upper(letter);
    if (machine.drives.find(drive) == machine.drives.end())
        fail_setup(std::string("no drive ") + drive);
    machine.current_drive = drive;
}
void set_verify_flag(bool on) {
    machine.verify = on;
}
void set_passes_chunks(bool on) {
    machine.passes_chunks = on;
}
int chunk_passes() {
    return machine.chunk_passes;
}
bool verify_flag() {
    return machine.verify;
}
void refuse_memory(bool refuse) {
    machine.refuse_memory = refuse;
}
// The values are stored unchecked, so the caller must give a real date and time.
void set_clock(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
               uint8_t second, uint8_t hundredths) {
    machine.year = year;
    machine.month = month;
    machine.day = day;
    machine.hour = hour;
    machine.minute = minute;
    machine.second = second;
    machine.hundredths = hundredths;
}

// --- The process, memory and break settings ------------------------------------------

void set_current_process(uint16_t psp_segment) {
    machine.current_process = psp_segment;
}
void set_memory_top(uint16_t paragraph) {
    machine.memory_top = paragraph;
}
// The pointer stays valid across resets, which clear the same array in place.
const uint8_t* psp() {
    return psp_bytes.data();
}
bool memory_grown() {
    return machine.grown;
}
bool break_checking() {
    return machine.break_checking;
}
bool break_vector_installed() {
    return machine.vector_installed;
}

// Makes bytes printable in one unambiguous line: the backslash is doubled, so a real one cannot be
// mistaken for an escape. A tab comes out as \x09.
std::string escaped(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace sim
