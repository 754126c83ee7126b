// Placeholder until the console lands.
#include "console/console.h"
SysResult console_write(const void*, uint16_t) { return 0; }
void console_newline() {}
void console_putc(uint16_t) {}
uint16_t console_printf(const char*, ...) { return 0; }
int16_t read_yes_no() { return 0; }
