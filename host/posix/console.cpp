// The Linux console: standard input through one buffer shared by the line
// input (0Ah), the key input (08h) and the device con, with line editing on a
// terminal; standard output for everything the program shows.
#include "posix/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "posix/files.h"
#include "posix/signals.h"
#include "posix/terminal.h"
#include "sys/host.h"
#include "sys/sys.h"

namespace posix {
namespace {

// What next_byte answers besides a byte.
constexpr int kEnd = -1;
constexpr int kBroken = -2;
constexpr int kTimeout = -3;

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlD = 0x04;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kCtrlU = 0x15;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;

// DOS extended key codes the line editor acts on.
constexpr uint8_t kKeyF1 = 0x3B;
constexpr uint8_t kKeyF3 = 0x3D;
constexpr uint8_t kKeyUp = 0x48;
constexpr uint8_t kKeyLeft = 0x4B;
constexpr uint8_t kKeyRight = 0x4D;
// The other keys a terminal can name, handed on as their DOS codes.
constexpr uint8_t kKeyF2 = 0x3C;
constexpr uint8_t kKeyF4 = 0x3E;
constexpr uint8_t kKeyF6 = 0x40;
constexpr uint8_t kKeyHome = 0x47;
constexpr uint8_t kKeyPageUp = 0x49;
constexpr uint8_t kKeyCentre = 0x4C;
constexpr uint8_t kKeyEnd = 0x4F;
constexpr uint8_t kKeyDown = 0x50;
constexpr uint8_t kKeyPageDown = 0x51;
constexpr uint8_t kKeyInsert = 0x52;
constexpr uint8_t kKeyDelete = 0x53;
constexpr uint8_t kKeyF11 = 0x85;
constexpr uint8_t kKeyF12 = 0x86;

// The bytes of an escape sequence arrive together; a lone Escape key is
// told from one by this pause.
constexpr int kEscapeWaitMs = 50;
constexpr int kLongestSequence = 16;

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

// The longest line the editor keeps, and the device con's line with CR LF.
constexpr uint16_t kEditSize = 256;
constexpr uint16_t kDeviceLineSize = kEditSize + 2;
uint8_t device_line[kDeviceLineSize];
uint16_t device_next;
uint16_t device_end;

// The last line entered, for the recall keys.
uint8_t recall[kEditSize];
uint16_t recall_length;

// The screen column of the terminal the echo goes to, for erasing tabs and
// wide echoes exactly.
uint16_t column;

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

// A UTF-8 continuation byte, part of the character before it.
bool is_continuation(uint8_t ch) {
    return (ch & 0xC0) == 0x80;
}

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

void echo(const char* text, size_t count) {
    write_all(echo_fd(), reinterpret_cast<const uint8_t*>(text), count, true);
    track_column(reinterpret_cast<const uint8_t*>(text), count);
}

void echo_byte(uint8_t ch) {
    echo(reinterpret_cast<const char*>(&ch), 1);
}

// The next byte of standard input, kEnd at its end, kBroken once the break key
// is noted, kTimeout when `timeout_ms` passes first.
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

// Gives back the byte next_byte has just answered.
void unread_byte() {
    --input_next;
}

// The key of a sequence that ends in a letter (Escape O or Escape [).
uint8_t code_of_letter(int letter) {
    switch (letter) {
        case 'A':
            return kKeyUp;
        case 'B':
            return kKeyDown;
        case 'C':
            return kKeyRight;
        case 'D':
            return kKeyLeft;
        case 'E':
            return kKeyCentre;
        case 'F':
            return kKeyEnd;
        case 'H':
            return kKeyHome;
        case 'P':
            return kKeyF1;
        case 'Q':
            return kKeyF2;
        case 'R':
            return kKeyF3;
        case 'S':
            return kKeyF4;
        default:
            return 0;
    }
}

// The key of a sequence Escape [ number ~.
uint8_t code_of_number(int number) {
    switch (number) {
        case 1:
        case 7:
            return kKeyHome;
        case 2:
            return kKeyInsert;
        case 3:
            return kKeyDelete;
        case 4:
        case 8:
            return kKeyEnd;
        case 5:
            return kKeyPageUp;
        case 6:
            return kKeyPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return static_cast<uint8_t>(kKeyF1 + number - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return static_cast<uint8_t>(kKeyF6 + number - 17);
        case 23:
            return kKeyF11;
        case 24:
            return kKeyF12;
        default:
            return 0;
    }
}

// After an Escape: the DOS extended code of the key the sequence names, 0 for
// a lone Escape or a sequence without one, kBroken for the break key.
int read_escape_sequence() {
    int ch = next_byte(kEscapeWaitMs);
    if (ch == kBroken) return kBroken;
    if (ch < 0) return 0;
    if (ch == 'O') {
        ch = next_byte(kEscapeWaitMs);
        return ch == kBroken ? kBroken : code_of_letter(ch);
    }
    if (ch != '[') {
        // Escape and then a key of its own: the key stays for the next read.
        unread_byte();
        return 0;
    }
    ch = next_byte(kEscapeWaitMs);
    if (ch == '[') {
        // The Linux console's F1 to F5.
        ch = next_byte(kEscapeWaitMs);
        if (ch == kBroken) return kBroken;
        return ch >= 'A' && ch <= 'E' ? kKeyF1 + (ch - 'A') : 0;
    }
    int number = 0;
    bool first_parameter = true;
    for (int i = 0; i < kLongestSequence; ++i, ch = next_byte(kEscapeWaitMs)) {
        if (ch == kBroken) return kBroken;
        if (ch < 0) return 0;
        if (ch >= '0' && ch <= '9') {
            if (first_parameter) number = number * 10 + (ch - '0');
            continue;
        }
        if (ch == ';') {
            first_parameter = false;
            continue;
        }
        if (ch >= 0x40 && ch <= 0x7E)
            return ch == '~' ? code_of_number(number) : code_of_letter(ch);
        return 0;
    }
    return 0;
}

enum class Edit { enter, end, broken };

// One line typed at the terminal: echoed and edited, at most `capacity` bytes.
class LineEditor {
  public:
    LineEditor(uint8_t* text, uint16_t capacity, bool device)
        : text_(text), capacity_(capacity), device_(device) {}

    Edit run() {
        for (;;) {
            int ch = next_byte(-1);
            if (ch == kBroken || ch == kCtrlC) return broken();
            if (ch == kEnd) return Edit::end;
            if (ch == kReturn || ch == kLineFeed) return enter();
            if (ch == kCtrlD) {
                if (length_ == 0) return Edit::end;
                continue;
            }
            if (ch == kEscape) {
                const int code = read_escape_sequence();
                if (code == kBroken) return broken();
                extended_key(static_cast<uint8_t>(code));
                continue;
            }
            // A setting the user switched off reads as 0, which is no key of it.
            if (ch == kDelete || ch == kBackspace || (ch != 0 && ch == terminal_erase_char())) {
                erase_character();
            } else if (ch == kCtrlU || (ch != 0 && ch == terminal_kill_char())) {
                erase_line();
            } else if (ch >= 0x20 || ch == kTab || ch == kEndOfFile) {
                insert(static_cast<uint8_t>(ch));
            }
        }
    }

    uint16_t length() const { return length_; }

  private:
    Edit enter() {
        for (uint16_t i = 0; i < length_; ++i) recall[i] = text_[i];
        recall_length = length_;
        // At the prompt the program writes the line end itself, unless its
        // output goes elsewhere than the screen.
        if (device_ || echo_fd() != STDOUT_FILENO) {
            echo("\r\n", 2);
        } else {
            echo("\r", 1);
        }
        return Edit::enter;
    }

    Edit broken() {
        note_break_key();
        echo("^C\r\n", 4);
        return Edit::broken;
    }

    void insert(uint8_t ch) {
        if (length_ >= capacity_) {
            echo("\a", 1);
            return;
        }
        starts_[length_] = column;
        text_[length_++] = ch;
        if (ch == kEndOfFile) {
            echo("^Z", 2);
        } else {
            echo_byte(ch);
        }
    }

    void erase_character() {
        if (length_ == 0) return;
        while (length_ > 1 && is_continuation(text_[length_ - 1])) --length_;
        --length_;
        while (column > starts_[length_]) echo("\b \b", 3);
    }

    void erase_line() {
        while (length_ > 0) erase_character();
    }

    // Copies the previous line's next character, as F1 does.
    void recall_character() {
        if (length_ >= recall_length || length_ >= capacity_) return;
        insert(recall[length_]);
        while (length_ < recall_length && length_ < capacity_ && is_continuation(recall[length_])) {
            insert(recall[length_]);
        }
    }

    void extended_key(uint8_t code) {
        switch (code) {
            case 0:  // a lone Escape drops the line
                erase_line();
                break;
            case kKeyF1:
            case kKeyRight:
                recall_character();
                break;
            case kKeyUp:
                erase_line();
                [[fallthrough]];
            case kKeyF3:
                while (length_ < recall_length && length_ < capacity_) recall_character();
                break;
            case kKeyLeft:
                erase_character();
                break;
            default:
                break;
        }
    }

    uint8_t* text_;
    uint16_t capacity_;
    bool device_;
    uint16_t length_ = 0;
    uint16_t starts_[kEditSize] = {};
};

// 0Ah: the DOS line buffer, capacity in byte 0, count in byte 1, the
// characters from byte 2 and then CR.
void line_input(uint8_t* buffer) {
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
    buffer[1] = static_cast<uint8_t>(count);
    text[count] = kReturn;
}

// 08h: one key without echo; an extended key is 0 and then its code; the end
// of input answers Enter.
uint8_t key_input() {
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

void console_input_closed() {
    input_ended = true;
    input_failed = true;
}

int32_t console_read(void* buffer, uint16_t count) {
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
    write_all(STDOUT_FILENO, bytes, count, false);
    if (echo_fd() == STDOUT_FILENO) track_column(bytes, count);
    return count;
}

int32_t console_device_write(const void* buffer, uint16_t count) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    const size_t done = write_all(STDOUT_FILENO, bytes, count, false);
    const int error = errno;
    if (echo_fd() == STDOUT_FILENO) track_column(bytes, done);
    if (done == 0 && count > 0 && !is_disk_full(error)) return -dos_error(error);
    return static_cast<int32_t>(done);
}

}  // namespace posix

namespace host {

uint16_t call(uint8_t function, void* argument) {
    if (function == SYS_LINE_INPUT) {
        posix::line_input(static_cast<uint8_t*>(argument));
        return static_cast<uint16_t>(function << 8);
    }
    if (function == SYS_KEY_INPUT)
        return static_cast<uint16_t>((function << 8) | posix::key_input());
    // A function this host does not offer leaves AX as it was given.
    return static_cast<uint16_t>(function << 8);
}

}  // namespace host
