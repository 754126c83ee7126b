// The Linux console: standard input through one buffer shared by the line
// input (0Ah), the key input (08h) and the device con, with line editing on a
// terminal; standard output for everything the program shows, held back in
// blocks when it is a file or a pipe.
#include "posix/terminal/console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

#include "posix/files/escapes.h"
#include "posix/files/files.h"
#include "posix/terminal/keys.h"
#include "posix/terminal/line_editor.h"
#include "posix/terminal/signals.h"
#include "posix/terminal/terminal.h"
#include "sys/host.h"
#include "sys/name_bytes.h"
#include "sys/sys.h"

namespace posix {
namespace {

constexpr uint16_t kTabStop = 8;

constexpr size_t kInputSize = 512;
uint8_t input[kInputSize];
size_t input_next;
size_t input_end;
bool input_ended;
// The end came as a failure (standard input closed or unreadable), which
// a read of con reports rather than take for an empty end.
bool input_failed;

// The second code of an extended key, for the next key input.
uint8_t pending_key_code;

// The device con's line: the longest the editor keeps, with CR LF.
constexpr uint16_t kDeviceLineSize = kEditSize + 2;
uint8_t device_line[kDeviceLineSize];
uint16_t device_next;
uint16_t device_end;

// The screen column of the terminal the echo goes to, for erasing tabs and
// wide echoes exactly.
uint16_t column;

void track_column(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t ch = bytes[i];
        if (ch == kReturn || ch == kLineFeed) {
            column = 0;
        } else if (ch == kBackspace) {
            if (column > 0) --column;
        } else if (ch == kTab) {
            column = static_cast<uint16_t>((column / kTabStop + 1) * kTabStop);
        } else if (ch >= 0x20 && ch != kDelete && !is_continuation(ch)) {
            ++column;
        }
    }
}

// Completes partial writes; a closed pipe or other failure is given up on, and
// so is the rest once the break key is noted, since the program is ending. The
// echo of the break itself still goes out unless its write is interrupted.
// Returns how much went out; when that is short, errno says why.
size_t write_all(int fd, const uint8_t* bytes, size_t count, bool after_break) {
    size_t done = 0;
    while (done < count) {
        if (!after_break && break_noted()) break;
        const ssize_t written = ::write(fd, bytes + done, count - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR && !break_noted()) continue;
        if (written < 0 && errno == EAGAIN && wait_for(fd, POLLOUT, -1) == Wait::ready) continue;
        if (written == 0) errno = ENOSPC;
        break;
    }
    return done;
}

// What the program shows, while standard output is not a terminal: a file or
// pipe takes it in blocks, as from any Linux program, not in a write for
// each name copied. A block is no larger than a pipe takes whole, and goes
// out when full, before the console is read or con written, before any wait
// on a device, once a file proves larger than one chunk, and at the end.
constexpr size_t kHeldSize = 4096;
uint8_t held[kHeldSize];
// Counts only bytes already in `held`, so that a signal handler writing
// them out never meets a block half copied; taken whole by whoever writes
// them out, so that no block goes out twice.
std::atomic<size_t> held_count{0};
static_assert(std::atomic<size_t>::is_always_lock_free, "a signal handler takes the count");

bool output_held() {
    static const bool held_back = !isatty(STDOUT_FILENO);
    return held_back;
}

// Whether standard output takes a block now without waiting.
bool takes_without_waiting() {
    struct pollfd ready = {STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT) != 0;
}

void hold(const uint8_t* bytes, size_t count) {
    // Once the break is noted the program is ending and shows nothing more.
    if (break_noted()) return;
    if (held_count.load() + count > kHeldSize) flush_console();
    if (count >= kHeldSize) {
        write_all(STDOUT_FILENO, bytes, count, false);
        return;
    }
    const size_t start = held_count.load();
    std::memcpy(held + start, bytes, count);
    held_count.store(start + count);
}

// The first byte of an escape that one write of the program's text ended
// with; the next write completes it.
bool shown_lead_pending;

}  // namespace

uint16_t console_write_shown(const void* buffer, uint16_t count) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    // Most text holds no escape, which one quick scan tells.
    if (!shown_lead_pending && std::memchr(bytes, NAME_ESCAPE, count) == nullptr)
        return console_write(bytes, count);
    uint8_t shown[257];
    for (uint16_t done = 0; done < count;) {
        const uint16_t part = static_cast<uint16_t>(std::min<size_t>(count - done, 256));
        const size_t length = unescape_shown(bytes + done, part, &shown_lead_pending, shown);
        console_write(shown, static_cast<uint16_t>(length));
        done = static_cast<uint16_t>(done + part);
    }
    return count;
}

void flush_console() {
    if (shown_lead_pending) {
        shown_lead_pending = false;
        const uint8_t lead = NAME_ESCAPE;
        console_write(&lead, 1);
    }
    const size_t count = held_count.exchange(0);
    if (count == 0) return;
    // After the break, what was shown before it goes out only if it can
    // without waiting: the program is ending.
    if (break_noted() && !takes_without_waiting()) return;
    write_all(STDOUT_FILENO, held, count, true);
}

void flush_console_now() {
    if (held_count.load() == 0 || !takes_without_waiting()) return;
    const size_t count = held_count.exchange(0);
    (void)::write(STDOUT_FILENO, held, count);
}

int echo_fd() {
    // The terminal being read: standard output when it is that terminal (the
    // usual case), else standard error, else the input terminal itself.
    static int fd = -1;
    if (fd >= 0) return fd;
    fd = STDIN_FILENO;
    if (isatty(STDERR_FILENO)) fd = STDERR_FILENO;
    if (isatty(STDOUT_FILENO)) fd = STDOUT_FILENO;
    return fd;
}

bool is_continuation(uint8_t ch) {
    return (ch & 0xC0) == 0x80;
}

void echo(const char* text, size_t count) {
    write_all(echo_fd(), reinterpret_cast<const uint8_t*>(text), count, true);
    track_column(reinterpret_cast<const uint8_t*>(text), count);
}

void echo_byte(uint8_t ch) {
    echo(reinterpret_cast<const char*>(&ch), 1);
}

uint16_t echo_column() {
    return column;
}

int next_byte(int timeout_ms) {
    while (input_next == input_end) {
        if (input_ended) return kEnd;
        const Wait wait = wait_for(STDIN_FILENO, POLLIN, timeout_ms);
        if (wait == Wait::broken) return kBroken;
        if (wait == Wait::timeout) return kTimeout;
        const ssize_t got = ::read(STDIN_FILENO, input, kInputSize);
        if (got > 0) {
            input_next = 0;
            input_end = static_cast<size_t>(got);
            break;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        input_ended = true;
        input_failed = got < 0;
    }
    return input[input_next++];
}

void unread_byte() {
    --input_next;
}

namespace {

// 0Ah: the DOS line buffer, capacity in byte 0, count in byte 1, the
// characters from byte 2 and then CR.
void line_input(uint8_t* buffer) {
    flush_console();
    const uint8_t capacity = buffer[0];
    if (capacity == 0) return;
    const uint16_t limit = static_cast<uint16_t>(capacity - 1);
    uint8_t* text = buffer + 2;
    pending_key_code = 0;
    uint16_t count = 0;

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
    // A typed 0xFF is a name's byte, never the start of an escape.
    count = escape_typed_line(text, count, limit);
    buffer[1] = static_cast<uint8_t>(count);
    text[count] = kReturn;
    note_typed_line(reinterpret_cast<const char*>(text), count);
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

namespace {
bool output_missing;
}  // namespace

void console_output_closed() {
    output_missing = true;
}

void console_input_closed() {
    input_ended = true;
    input_failed = true;
}

int32_t console_read(void* buffer, uint16_t count) {
    flush_console();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (count == 0) return 0;
    if (!input_is_terminal()) {
        if (input_next < input_end) {
            uint16_t n = 0;
            while (n < count && input_next < input_end) out[n++] = input[input_next++];
            return n;
        }
        while (!input_ended) {
            if (wait_for(STDIN_FILENO, POLLIN, -1) == Wait::broken) return kConsoleBroken;
            const ssize_t got = ::read(STDIN_FILENO, out, count);
            if (got > 0) return static_cast<int32_t>(got);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            input_ended = true;
            input_failed = got < 0;
        }
        return input_failed ? kConsoleFailed : 0;
    }

    if (device_next < device_end) return take_device_line(out, count);
    pending_key_code = 0;
    terminal_enter(TerminalMode::device);
    LineEditor editor(device_line, kEditSize, true);
    const Edit end = editor.run();
    terminal_leave();
    if (end == Edit::broken) return kConsoleBroken;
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

uint16_t console_write(const void* buffer, uint16_t count) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (output_held()) {
        hold(bytes, count);
        return count;
    }
    write_all(STDOUT_FILENO, bytes, count, false);
    if (echo_fd() == STDOUT_FILENO) track_column(bytes, count);
    return count;
}

int32_t console_device_write(const void* buffer, uint16_t count) {
    // Copied data must reach the output for the copy to count: not held,
    // and not swallowed by the stand-in for an output that was not there.
    if (output_missing) return 0;
    flush_console();
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    const size_t done = write_all(STDOUT_FILENO, bytes, count, false);
    const int error = errno;
    if (echo_fd() == STDOUT_FILENO) track_column(bytes, done);
    if (done == 0 && count > 0 && !is_disk_full(error)) return -dos_error(error);
    return static_cast<int32_t>(done);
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
    // The line is read; only the user's spelling of it could not be kept.
    return static_cast<uint16_t>(function << 8);
}

}  // namespace host
