// Break interception: the recorded break key and the abort to the command loop.
#include "frame/break.h"

#include "frame/startup_record.h"
#include "sys/host.h"
#include "sys/sys.h"

ResumeContext resume_point;

void reset_break() {
    resume_point = ResumeContext{};
}

void install_break_handler() {
    host::install_break_vector(break_handler);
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
