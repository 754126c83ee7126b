// Error reports, the syntax error, file-name echo and confirmation.
#pragma once

#include <stdint.h>

#include "sys/dos.h"

// The message for a negative code (no line end); nothing for 0 or more.
void report_error(SysResult code);
// report_error, then CR LF in every case.
void report_error_line(SysResult code);
void report_syntax_error();
// Every failure the program reports is noted, for an exit code that tells a
// failed run from a good one where the system asks for it.
void note_failure();
[[nodiscard]] bool failure_noted();
void reset_failures();
// The name in upper case on a line of its own (the drive first when it is
// rooted); the name is left in lower case.
void echo_file_name(char* name);
// "NAME (Y/N) ? " and one key; 1 for yes. The name is left in lower case.
int16_t confirm_file(char* name);
