// Console output on handle 1 and the answer key.
#include "console/console.h"

#include <stdarg.h>

#include "console/format.h"
#include "sys/sys.h"

namespace {

void write_piece(const char* text, uint16_t count) {
    console_write(text, count);
}

}  // namespace

SysResult console_write(const void* buffer, uint16_t count) {
    return sys_write(STDOUT_HANDLE, buffer, count);
}

void console_newline() {
    console_write("\r\n", 2);
}

void console_putc(uint16_t ch) {
    const char byte = static_cast<char>(ch & 0xFF);
    console_write(&byte, 1);
}

uint16_t console_printf(const char* format, ...) {
    char buffer[PRINTF_BUFFER_SIZE];
    // A message that fits costs one write; a longer one leaves in pieces of a
    // full buffer each, so nothing is cut.
    FormatBound bound{buffer, buffer + PRINTF_BUFFER_SIZE, write_piece, 0};
    va_list arguments;
    va_start(arguments, format);
    format_text_within(bound, format, arguments);
    va_end(arguments);
    const uint16_t length = static_cast<uint16_t>(format_out - buffer);
    if (length != 0) console_write(buffer, length);
    return static_cast<uint16_t>(bound.flushed + length);
}

int16_t read_yes_no() {
    const uint8_t ch = static_cast<uint8_t>(sys_call(SYS_KEY_INPUT, nullptr) & 0xFF);
    // Control keys, Enter and the 0 before an extended key's code stay unseen.
    if (ch >= ' ') console_putc(ch);
    console_newline();
    return ch == 'Y' || ch == 'y' ? 1 : 0;
}
