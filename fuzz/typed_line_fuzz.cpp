// The line typed at the prompt: keys fed through a pseudo-terminal to the
// Linux host's line input (the line editor, then the escaping of the typed
// line), a few lines in a row so that the recall keys have a line to recall.
// The line the program is given, once its escapes are undone, is byte for
// byte the line the editor showed (a model of the editor keeps it); a line
// whose escapes do not fit is refused (given empty), never cut inside one.
//
// Each input byte is one key: below 0xE0 the byte itself is typed (Enter,
// Escape and the terminal's signal keys excepted), from 0xE0 a key of the
// table below.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>

#include "loop/copy_main.h"
#include "posix/base/escapes.h"
#include "shown.h"
#include "sys/host.h"
#include "sys/sys.h"

namespace {

// The prompt's line buffer: capacity, count, text, CR.
constexpr uint8_t kCapacity = LINE_CAPACITY;
constexpr uint16_t kLimit = kCapacity - 1;

enum class Key : uint8_t { enter, backspace, del, ctrl_u, up, f3, f1, right, left, ctrl_d };
struct KeyBytes {
    Key key;
    const char* bytes;
};
const KeyBytes kKeys[] = {
    {Key::enter, "\r"},    {Key::backspace, "\b"}, {Key::del, "\x7f"},  {Key::ctrl_u, "\x15"},
    {Key::up, "\x1b[A"},   {Key::f3, "\x1bOR"},    {Key::f1, "\x1bOP"}, {Key::right, "\x1b[C"},
    {Key::left, "\x1b[D"}, {Key::ctrl_d, "\x04"},  {Key::enter, "\n"},  {Key::f3, "\x1b[13~"},
};

bool is_continuation(uint8_t ch) {
    return (ch & 0xC0) == 0x80;
}

// What the editor shows: the line, and the last line entered.
struct Model {
    std::string line;
    std::string recall;

    void insert(uint8_t ch) {
        if (line.size() < kLimit) line += static_cast<char>(ch);
    }
    void erase() {
        if (line.empty()) return;
        while (line.size() > 1 && is_continuation(static_cast<uint8_t>(line.back())))
            line.pop_back();
        line.pop_back();
    }
    void recall_character() {
        if (line.size() >= recall.size() || line.size() >= kLimit) return;
        insert(static_cast<uint8_t>(recall[line.size()]));
        while (line.size() < recall.size() && line.size() < kLimit &&
               is_continuation(static_cast<uint8_t>(recall[line.size()]))) {
            insert(static_cast<uint8_t>(recall[line.size()]));
        }
    }
    // Answers whether the key ends the line.
    bool key(Key k) {
        switch (k) {
            case Key::enter:
                recall = line;
                return true;
            case Key::backspace:
            case Key::del:
            case Key::left:
                erase();
                return false;
            case Key::ctrl_u:
                line.clear();
                return false;
            case Key::up:
                line.clear();
                [[fallthrough]];
            case Key::f3:
                while (line.size() < recall.size() && line.size() < kLimit) recall_character();
                return false;
            case Key::f1:
            case Key::right:
                recall_character();
                return false;
            case Key::ctrl_d:
                return line.empty();
        }
        return false;
    }
};

int master_fd = -1;

void fail(const char* what) {
    std::fprintf(stderr, "typed_line_fuzz: %s\n", what);
    std::abort();
}

// The echo is read as it comes, so that the editor's writes never wait.
void read_echo() {
    char sink[4096];
    for (;;) {
        if (read(master_fd, sink, sizeof sink) < 0 && errno != EINTR) return;
    }
}

// Standard input becomes a pseudo-terminal in raw mode: what is written to
// its other end arrives as keys, with no signal or editing of the system's.
void open_terminal() {
    int slave = -1;
    if (openpty(&master_fd, &slave, nullptr, nullptr, nullptr) != 0) fail("no pseudo-terminal");
    struct termios mode {};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    mode.c_cc[VERASE] = 0x7f;
    mode.c_cc[VKILL] = 0x15;
    tcsetattr(slave, TCSANOW, &mode);
    if (dup2(slave, STDIN_FILENO) < 0) fail("no standard input");
    close(slave);
    std::thread(read_echo).detach();
    // The echo goes to the terminal when neither output is one.
    if (isatty(STDOUT_FILENO) || isatty(STDERR_FILENO)) fail("run with the outputs not a terminal");
}

std::string shown(const uint8_t* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer + 2), buffer[1]);
}

// Types one line's keys and checks what the program is given.
void type_line(const std::string& keys, Model* model, const std::string& before) {
    // The fuzzer's timer may cut a write short.
    for (size_t sent = 0; sent < keys.size();) {
        const ssize_t done = write(master_fd, keys.data() + sent, keys.size() - sent);
        if (done < 0 && errno != EINTR) fail("the keys did not fit the terminal");
        if (done > 0) sent += static_cast<size_t>(done);
    }
    // The terminal hands the keys on in its own time; an escape sequence
    // that arrives in two pieces is read as the Escape key, as a user's slow
    // line would have it. Every key is waited for, so that a run does not
    // depend on the machine's load.
    for (int waited = 0; waited < 40000; ++waited) {
        int ready = 0;
        if (ioctl(STDIN_FILENO, FIONREAD, &ready) != 0 || ready >= static_cast<int>(keys.size())) {
            break;
        }
        usleep(50);
    }
    // The program's buffer, with room behind the capacity for every typed
    // byte escaped.
    uint8_t buffer[LINE_BUFFER_SIZE] = {kCapacity, 0};
    (void)host::call(SYS_LINE_INPUT, buffer);
    const std::string line = model->line;
    model->line.clear();
    if (buffer[1] > LINE_TEXT_ROOM) fail("the count passes the room for the line");
    if (buffer[2 + buffer[1]] != '\r') fail("the line does not end with CR");
    const std::string given = shown(buffer);
    const std::string back = posix::unescaped(given);
    if (back == line) return;
    std::fprintf(stderr,
                 "typed line: shown \"%s\" (%zu bytes)\n  given \"%s\"\n  read back \"%s\"\n"
                 "  (recall \"%s\")\n",
                 fuzzrun::shown(line).c_str(), line.size(), fuzzrun::shown(given).c_str(),
                 fuzzrun::shown(back).c_str(), fuzzrun::shown(before).c_str());
    fail("the line given is not the line shown");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    open_terminal();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The recall line is the host's, kept from line to line: each input
    // starts from a known one.
    Model model;
    {
        std::string first = "seed\xff\xe9 line\r";
        for (const char c : first.substr(0, first.size() - 1))
            model.insert(static_cast<uint8_t>(c));
        const std::string before = model.recall;
        model.key(Key::enter);
        type_line(first, &model, before);
    }
    std::string keys;
    std::string before = model.recall;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        bool ends = false;
        if (byte >= 0xE0) {
            const KeyBytes& k = kKeys[(byte - 0xE0) % std::size(kKeys)];
            keys += k.bytes;
            ends = model.key(k.key);
        } else if (byte == '\r' || byte == '\n' || byte == 0x1b || byte == 0x03 || byte == 0x08 ||
                   byte == 0x7f || byte == 0x15 || byte == 0x04 || byte == 0x1a || byte == 0x1c) {
            // Keys of the table, and the terminal's signal keys (Ctrl-Z and
            // Ctrl-\ suspend and quit at the prompt): a plain key instead.
            keys += 'k';
            model.insert('k');
        } else {
            keys += static_cast<char>(byte);
            if (byte >= 0x20 || byte == '\t') model.insert(byte);
        }
        // The last key, or a long run of keys, is followed by Enter.
        if (!ends && (i + 1 == size || keys.size() > 2048)) {
            keys += '\r';
            ends = model.key(Key::enter);
        }
        if (ends) {
            type_line(keys, &model, before);
            keys.clear();
            before = model.recall;
        }
    }
    if (!keys.empty()) type_line(keys, &model, before);
    return 0;
}
