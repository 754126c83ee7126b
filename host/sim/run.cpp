// Running the program, or one routine of it, on the machine.
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>

#include "frame/break.h"
#include "frame/startup.h"
#include "loop/copy_main.h"
#include "sim/machine.h"
#include "sys/sys.h"

namespace sim {
namespace {

void set_startup_record() {
    startup_record.psp_segment = kPspSegment;
    startup_record.resident_paragraphs =
        static_cast<uint16_t>(kDataSegment - kPspSegment + STACK_TOP_PARAGRAPHS);
    startup_record.grown_paragraphs =
        static_cast<uint16_t>(kDataSegment - kPspSegment + SEGMENT_PARAGRAPHS);
}

void (*routine_to_run)() = nullptr;

// The frame of a routine run as a command: it stays active while the routine
// runs, so the resume point recorded in it is valid.
void routine_frame() {
    reset_program();
    set_startup_record();
    machine.break_handler = break_handler;
    initialise_program();
    if (save_context(&resume_point) != 0) sys_exit(1);
    routine_to_run();
    sys_exit(0);
}

}  // namespace

// --- Running the program -----------------------------------------------------------------

Run run(const std::string& tail) {
    if (exit_point != nullptr) fail_setup("a run is already in progress");
    psp_bytes.fill(0);
    psp_bytes[0] = 0xCD;  // INT 20h, as DOS lays it
    psp_bytes[1] = 0x20;
    psp_bytes[PSP_MEMORY_TOP] = static_cast<uint8_t>(machine.memory_top & 0xFF);
    psp_bytes[PSP_MEMORY_TOP + 1] = static_cast<uint8_t>(machine.memory_top >> 8);
    // A DOS command line holds at most 127 characters of tail.
    const size_t length = std::min<size_t>(tail.size(), PSP_SIZE - PSP_TAIL);
    psp_bytes[PSP_TAIL_LENGTH] = static_cast<uint8_t>(length);
    std::memcpy(psp_bytes.data() + PSP_TAIL, tail.data(), length);
    if (PSP_TAIL + length < PSP_SIZE) psp_bytes[PSP_TAIL + length] = '\r';

    const size_t output_start = machine.console_output.size();
    machine.left_open = 0;
    std::jmp_buf point;
    exit_point = &point;
    if (setjmp(point) == 0) program_entry(kPspSegment, kDataSegment, copy_main);
    exit_point = nullptr;
    return Run{machine.console_output.substr(output_start), exit_code};
}

Run run_routine(void (*routine)()) {
    if (exit_point != nullptr) fail_setup("a run is already in progress");
    routine_to_run = routine;
    const size_t output_start = machine.console_output.size();
    machine.left_open = 0;
    std::jmp_buf point;
    exit_point = &point;
    if (setjmp(point) == 0) routine_frame();
    exit_point = nullptr;
    return Run{machine.console_output.substr(output_start), exit_code};
}

void enter_program() {
    machine.left_open = 0;
    reset_program();
    set_startup_record();
    machine.break_handler = break_handler;
    initialise_program();
}

}  // namespace sim
