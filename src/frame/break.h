// The break key: taken during a system call, abandoning the running work.
#pragma once

#include "frame/context.h"

// The resume point of the command loop; the only use of resume_context.
extern ResumeContext resume_point;
// Nothing recorded, as at start.
void reset_break();

// Sets the break vector to break_handler.
void install_break_handler();

// Abandons the running work when the break belongs to this program; returns
// otherwise.
void break_handler();

// Resumes resume_point with 1; before it is recorded, ends the program with
// exit code 1.
[[noreturn]] void abort_to_command_loop();
