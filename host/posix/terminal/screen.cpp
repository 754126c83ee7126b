// Standard output for the console, and the echo of what is typed: what the
// program shows, held back in blocks when it is a file or a pipe, and the
// screen column the line editor erases back to.
#include "posix/terminal/screen.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "posix/base/break_key.h"
#include "posix/base/errors.h"
#include "posix/base/escapes.h"
#include "posix/base/interrupted.h"
#include "posix/terminal/input.h"
#include "posix/terminal/printable.h"
#include "posix/terminal/waits.h"
#include "sys/name_bytes.h"

namespace posix {
namespace {

constexpr uint16_t kTabStop = 8;

// The screen column of the terminal the echo goes to, for erasing tabs and
// wide echoes exactly.
uint16_t column;
// The bytes shown on that line so far (as many as fit), to draw it again.
uint8_t line_shown[kLineShownSize];
size_t line_shown_count;

void track_column(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t ch = bytes[i];
        if (ch == kReturn || ch == kLineFeed) {
            line_shown_count = 0;
        } else if (ch == kBackspace) {
            if (line_shown_count > 0) --line_shown_count;
        } else if (line_shown_count < kLineShownSize) {
            line_shown[line_shown_count++] = ch;
        }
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

OutputFault output_fault = OutputFault::none;

// A failed write to standard output, kept for the exit status. The break
// that cut a write short is no failure of the output.
void note_failed_write(int fd, int error) {
    if (fd != STDOUT_FILENO || error == EINTR || output_fault == OutputFault::broken) return;
    output_fault = error == EPIPE ? OutputFault::broken : OutputFault::failed;
}

// Completes partial writes; a closed pipe or other failure is given up on, and
// so is the rest once the break key is noted, since the program is ending. The
// echo of the break itself still goes out unless its write is interrupted.
// Returns how much went out, or minus errno when a failed write let nothing
// out.
ssize_t write_all(int fd, const uint8_t* bytes, size_t count, bool after_break) {
    size_t done = 0;
    while (done < count) {
        if (!after_break && break_noted()) break;
        const ssize_t written =
            interrupted_call([&] { return ::write(fd, bytes + done, count - done); });
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        const int error = written == 0 ? ENOSPC : static_cast<int>(-written);
        if (error == EAGAIN && wait_for(fd, POLLOUT, -1) == Wait::ready) continue;
        note_failed_write(fd, error);
        if (done == 0) return -error;
        break;
    }
    return static_cast<ssize_t>(done);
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

// The bytes of a name's character that one write to a terminal ended
// within; the next write completes it.
uint8_t unfinished[kUnfinishedRoom];
size_t unfinished_count;

// The program's text on its way to a terminal: a name's bytes that could
// steer the terminal are shown as '?'. The program's own text is ASCII, its
// only controls the line ends; a name's bytes come escaped, or lie at or
// above DEL, which no text of the program holds.
void show_on_terminal(const uint8_t* bytes, uint16_t count) {
    constexpr size_t kPiece = 256;
    uint8_t text[kUnfinishedRoom + kPiece + 1];
    bool is_name[kUnfinishedRoom + kPiece + 1];
    for (uint16_t done = 0; done < count;) {
        const uint16_t part = static_cast<uint16_t>(std::min<size_t>(count - done, kPiece));
        size_t length = unfinished_count;
        std::memcpy(text, unfinished, length);
        std::fill(is_name, is_name + length, true);
        length += unescape_shown(bytes + done, part, &shown_lead_pending, text + length,
                                 is_name + length);
        for (size_t i = unfinished_count; i < length; ++i) {
            if (text[i] >= kDelete) is_name[i] = true;
        }
        unfinished_count = make_names_printable(text, is_name, length, true);
        std::memcpy(unfinished, text + length - unfinished_count, unfinished_count);
        console_write(text, static_cast<uint16_t>(length - unfinished_count));
        done = static_cast<uint16_t>(done + part);
    }
}

// What a write of the program's text left unfinished, shown as it is: an
// escape's first byte, which was none, and a name's character cut short.
void finish_shown_text() {
    if (!shown_lead_pending && unfinished_count == 0) return;
    uint8_t text[kUnfinishedRoom + 1];
    bool is_name[kUnfinishedRoom + 1];
    size_t length = unfinished_count;
    std::memcpy(text, unfinished, length);
    std::fill(is_name, is_name + length, true);
    unfinished_count = 0;
    if (shown_lead_pending) {
        shown_lead_pending = false;
        is_name[length] = true;
        text[length++] = NAME_ESCAPE;
    }
    if (!output_held()) make_names_printable(text, is_name, length, false);
    console_write(text, static_cast<uint16_t>(length));
}

bool output_missing;

}  // namespace

uint16_t console_write_shown(const void* buffer, uint16_t count) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    // A file or a pipe is given a name's bytes as they are.
    if (!output_held()) {
        show_on_terminal(bytes, count);
        return count;
    }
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
    finish_shown_text();
    const size_t count = held_count.exchange(0);
    if (count == 0) return;
    // After the break, what was shown before it goes out only if it can
    // without waiting: the program is ending.
    if (break_noted() && !takes_without_waiting()) return;
    write_all(STDOUT_FILENO, held, count, true);
}

OutputFault console_output_fault() {
    return output_fault;
}

bool console_mid_line() {
    return !output_held() && echo_fd() == STDOUT_FILENO && column != 0;
}

void flush_console_now() {
    if (held_count.load() == 0 || !takes_without_waiting()) return;
    const size_t count = held_count.exchange(0);
    // The process is ending: what does not go out now is lost either way.
    const ssize_t written = ::write(STDOUT_FILENO, held, count);
    (void)written;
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

size_t echo_line(uint8_t* out, size_t room) {
    const size_t count = std::min(line_shown_count, room);
    std::memcpy(out, line_shown, count);
    return count;
}

void console_output_closed() {
    output_missing = true;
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
    const ssize_t done = write_all(STDOUT_FILENO, bytes, count, false);
    if (done < 0) return is_disk_full(static_cast<int>(-done)) ? 0 : static_cast<int32_t>(done);
    if (echo_fd() == STDOUT_FILENO) track_column(bytes, static_cast<size_t>(done));
    return static_cast<int32_t>(done);
}

}  // namespace posix
