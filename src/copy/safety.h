// The same-file check.
#pragma once

#include <stdint.h>

// 1 when both names reach the same file (the source, if open, is then
// closed); with `report` set the message is printed. A trailing '.' is
// removed from both names in place.
int16_t check_same_file(char* source, char* dest, int16_t report);
