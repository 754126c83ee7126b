// The break key: recorded when it arrives, taken at the next system call.
#pragma once

#include "frame/context.h"

// The resume point of the command loop; the only use of resume_context.
extern ResumeContext resume_point;

// Called by the host when the break key is pressed: only records it. Safe in a
// signal handler.
void note_break();

// Called by every system service: a recorded break enters break_handler.
void poll_break();

// Sets the break vector so that the break key reaches note_break.
void install_break_handler();

// Abandons the running work when the break belongs to this program.
void break_handler();

// Resumes resume_point with 1; before it is recorded, ends the program with
// exit code 1.
[[noreturn]] void abort_to_command_loop();
