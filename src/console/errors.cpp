// Placeholder until the error reports land.
#include "console/errors.h"
void report_error(SysResult) {}
void report_error_line(SysResult) {}
void report_syntax_error() {}
void echo_file_name(char*) {}
int16_t confirm_file(char*) { return 0; }
