// Running the program, or one routine of it, on the machine.
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>

#include "frame/break.h"
#include "frame/startup.h"
#include "loop/copy_main.h"
#include "shared/psp.h"
#include "sim/machine.h"
#include "sys/sys.h"

namespace sim {
namespace {

void (*routine_to_run)() = nullptr;

// A routine runs as the command of a tail, so start-up and the command loop
// treat it as they treat a copy command.
void routine_command(char*) {
    routine_to_run();
}
void routine_main(char* tail) {
    command_loop(tail, routine_command);
}
void routine_frame() {
    program_entry(kPspSegment, kDataSegment, routine_main);
}

// The PSP the next run starts with, holding `tail`.
void lay_out_psp_with(const std::string& tail) {
    hostshared::lay_out_psp(psp_bytes.data(), machine.memory_top);
    // The tail holds at most TAIL_CHARACTERS (127 in the DOS layout); one
    // longer than the PSP holds runs on past it.
    const size_t length = std::min<size_t>(tail.size(), TAIL_CHARACTERS);
    std::memcpy(psp_bytes.data() + PSP_TAIL, tail.data(), length);
    hostshared::end_psp_tail(psp_bytes.data(), static_cast<uint16_t>(length));
}

void program_frame() {
    program_entry(kPspSegment, kDataSegment, copy_main);
}

// Runs a frame that ends the process, and gives what it showed and how it
// ended.
Run run_frame(void (*frame)()) {
    const size_t output_start = machine.console_output.size();
    machine.left_open = 0;
    std::jmp_buf point;
    exit_point = &point;
    if (setjmp(point) == 0) frame();
    exit_point = nullptr;
    return Run{machine.console_output.substr(output_start), exit_code};
}

}  // namespace

// --- Running the program -----------------------------------------------------------------

Run run(const std::string& tail) {
    if (exit_point != nullptr) fail_setup("a run is already in progress");
    lay_out_psp_with(tail);
    return run_frame(program_frame);
}

Run run_routine(void (*routine)()) {
    if (exit_point != nullptr) fail_setup("a run is already in progress");
    routine_to_run = routine;
    lay_out_psp_with(" routine");
    return run_frame(routine_frame);
}

void enter_program() {
    machine.left_open = 0;
    record_startup(kPspSegment, kDataSegment);
    // As start-up installs it, without the call the tests would then see.
    machine.break_handler = break_handler;
    prepare_program();
}

}  // namespace sim
