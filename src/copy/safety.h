// The same-file check and the renewal of a file's date and time.
#pragma once

#include <stdint.h>

// 1 when both names reach the same file (the source, if open, is then
// closed); with `report` set the message is printed. A trailing '.' is
// removed from both names in place.
int16_t check_same_file(char* source, char* dest, int16_t report);
// Sets the file's date and time to now; 0, or -1 after the report.
int16_t stamp_file_now(char* name);
