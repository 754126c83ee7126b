// The Linux console's reads: the line input (0Ah), the key input (08h) and
// the device con, with line editing on a terminal.
#include "posix/calls/console.h"

#include <cerrno>
#include <cstddef>
#include <new>

#include "posix/base/break_key.h"
#include "posix/base/escapes.h"
#include "posix/files/directories.h"
#include "posix/terminal/input.h"
#include "posix/terminal/keys.h"
#include "posix/terminal/line_editor.h"
#include "posix/terminal/screen.h"
#include "posix/terminal/terminal.h"
#include "sys/host.h"
#include "sys/sys.h"

namespace posix {
namespace {

// The second code of an extended key, for the next key input.
uint8_t pending_key_code;

// The device con's line: the longest the editor keeps, with CR LF.
constexpr uint16_t kDeviceLineSize = kEditSize + 2;
uint8_t device_line[kDeviceLineSize];
uint16_t device_next;
uint16_t device_end;

// 0Ah: the DOS line buffer, capacity in byte 0, count in byte 1, the
// characters from byte 2 and then CR.
void line_input(uint8_t* buffer) {
    flush_console();
    // Nothing is held open on the user's directories while the program waits.
    release_directories();
    const uint8_t capacity = buffer[0];
    if (capacity == 0) return;
    const uint16_t limit = static_cast<uint16_t>(capacity - 1);
    uint8_t* text = buffer + 2;
    pending_key_code = 0;
    uint16_t count = 0;
    // Once the reader of the output has gone, the input ends, as a Linux
    // command that writes to a closed pipe ends; the exit then says why.
    if (console_output_fault() == OutputFault::broken && host::get_status_setting() != 0) {
        buffer[1] = 0;
        text[0] = kReturn;
        return;
    }

    if (input_is_terminal()) {
        terminal_enter(TerminalMode::keys);
        LineEditor editor(text, limit, false);
        if (editor.run() != Edit::broken) count = editor.length();
        terminal_leave();
    } else {
        // One line up to LF, a CR before the LF dropped, the rest of a longer
        // line dropped with it; the end of input is an empty line.
        bool carriage_return = false;
        for (;;) {
            const int ch = next_byte(-1);
            if (ch == kBroken) {
                count = 0;
                break;
            }
            if (ch == kEnd || ch == kLineFeed) break;
            if (carriage_return && count < limit) text[count++] = kReturn;
            carriage_return = ch == kReturn;
            if (!carriage_return && count < limit) text[count++] = static_cast<uint8_t>(ch);
        }
    }
    // A typed 0xFF is a name's byte, never the start of an escape. The
    // buffer has room for every byte of the line escaped.
    count = escape_typed_line(text, count, static_cast<uint16_t>(2 * limit));
    buffer[1] = static_cast<uint8_t>(count);
    text[count] = kReturn;
}

// 08h: one key without echo; an extended key is 0 and then its code; the end
// of input answers Enter.
uint8_t key_input() {
    flush_console();
    if (pending_key_code != 0) {
        const uint8_t code = pending_key_code;
        pending_key_code = 0;
        return code;
    }
    if (!input_is_terminal()) {
        const int ch = next_byte(-1);
        if (ch == kEnd) return kReturn;
        return ch < 0 ? 0 : static_cast<uint8_t>(ch);
    }
    terminal_enter(TerminalMode::keys);
    int ch = next_byte(-1);
    if (ch == kEscape) {
        const int code = read_escape_sequence();
        if (code > 0) {
            pending_key_code = static_cast<uint8_t>(code);
            ch = 0;
        } else if (code == kBroken) {
            ch = kBroken;
        }
    }
    if (ch == kBroken || ch == kCtrlC) {
        note_break_key();
        echo("^C\r\n", 4);
        ch = 0;
    }
    terminal_leave();
    if (ch == kEnd) return kReturn;
    return static_cast<uint8_t>(ch);
}

int32_t take_device_line(uint8_t* out, uint16_t count) {
    uint16_t n = 0;
    while (n < count && device_next < device_end) out[n++] = device_line[device_next++];
    return n;
}

}  // namespace

int32_t console_read(void* buffer, uint16_t count) {
    flush_console();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (count == 0) return 0;
    if (!input_is_terminal()) {
        return read_input(out, count);
    }

    if (device_next < device_end) return take_device_line(out, count);
    pending_key_code = 0;
    terminal_enter(TerminalMode::device);
    LineEditor editor(device_line, kEditSize, true);
    const Edit end = editor.run();
    terminal_leave();
    if (end == Edit::broken) return -EINTR;
    device_next = 0;
    device_end = editor.length();
    if (end == Edit::enter) {
        device_line[device_end++] = kReturn;
        device_line[device_end++] = kLineFeed;
    }
    // Ctrl-D at the start of a line is the end of input; typed before it,
    // the line comes first.
    return take_device_line(out, count);
}

}  // namespace posix

namespace host {

uint16_t call(uint8_t function, void* argument) try {
    if (function == SYS_LINE_INPUT) {
        posix::line_input(static_cast<uint8_t*>(argument));
        return static_cast<uint16_t>(function << 8);
    }
    if (function == SYS_KEY_INPUT)
        return static_cast<uint16_t>((function << 8) | posix::key_input());
    // A function this host does not offer leaves AX as it was given.
    return static_cast<uint16_t>(function << 8);
} catch (const std::bad_alloc&) {
    // Nothing the line input keeps needs memory: the line is as read.
    return static_cast<uint16_t>(function << 8);
}

}  // namespace host
