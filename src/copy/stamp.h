// The renewal of a file's date and time, for the walk's '+,,' form and for
// a destination appended to.
#pragma once

#include <stdint.h>

// Sets the file's date and time to now; 0, or -1 after the report.
int16_t stamp_file_now(char* name);
