// Placeholder until the safety checks land.
#include "copy/safety.h"
int16_t check_same_file(char*, char*, int16_t) { return 0; }
int16_t stamp_file_now(char*) { return -1; }
