// Break interception: the recorded break key and the abort to the command loop.
#include "frame/break.h"

#include "frame/startup.h"
#include "sys/host.h"
#include "sys/sys.h"

ResumeContext resume_point;

namespace {
// Written by the host's signal handler, read between system calls.
volatile uint8_t break_pending;
}  // namespace

void note_break() {
    break_pending = 1;
}

void poll_break() {
    if (break_pending == 0) return;
    break_pending = 0;
    break_handler();
}

void install_break_handler() {
    host::install_break_vector();
}

void break_handler() {
    // A break seen while another process is current is not ours to take.
    if (host::current_process() != startup_record.psp_segment) return;
    abort_to_command_loop();
}

void abort_to_command_loop() {
    // A break before the command loop has recorded its resume point has
    // nowhere to return to; it ends the program as a later break would.
    if (resume_point.recorded == 0) sys_exit(1);
    resume_context(&resume_point, 1);
}
