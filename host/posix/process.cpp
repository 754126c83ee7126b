// The Linux host's process calls: the PSP, the current process, the memory
// above the stack, and the exit.
#include "posix/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frame/startup.h"
#include "posix/base/break_key.h"
#include "posix/base/escapes.h"
#include "posix/terminal/input.h"
#include "posix/terminal/progress.h"
#include "posix/terminal/screen.h"
#include "posix/terminal/terminal.h"
#include "shared/dos_rules.h"
#include "shared/psp.h"
#include "sys/host.h"
#include "sys/name_bytes.h"

namespace posix {
namespace {

// The top of conventional memory: the block DOS gives a program that asks for
// all it can get, so start-up shrinks it.
constexpr uint16_t kMemoryTop = 0xA000;

uint8_t* above_stack_memory;
uint8_t break_checking;

// The exit code of a start refused (release, command line, memory), which
// tells no outcome of a copy.
constexpr uint8_t kRefusedStart = 255;
// The exit code of a run that reported a failure, as the program gives it.
constexpr uint8_t kFailedRun = 2;

// Whether the parent left SIGPIPE at its default, so that a reader gone
// ends this program as it ends the parent's other commands.
bool broken_pipe_kills = true;

}  // namespace

void reserve_standard_handles() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, which is this one.
        if (::open("/dev/null", O_RDWR) != fd) continue;
        if (fd == STDIN_FILENO) console_input_closed();
        if (fd == STDOUT_FILENO) console_output_closed();
    }
}

uint8_t process_psp[PSP_AREA_SIZE];

void note_broken_pipe_disposition() {
    struct sigaction before {};
    if (::sigaction(SIGPIPE, nullptr, &before) == 0)
        broken_pipe_kills = before.sa_handler != SIG_IGN;
}

void end_as_output_ended(uint8_t* code) {
    const OutputFault fault = console_output_fault();
    if (fault == OutputFault::none || *code == kRefusedStart) return;
    // The program has put everything back; the broken pipe now ends it as
    // it ends any Linux command that writes to it.
    if (fault == OutputFault::broken && broken_pipe_kills) {
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
        raise(SIGPIPE);
    }
    *code = kFailedRun;
}

namespace {

bool is_separator(char ch) {
    return ch == '+' || ch == ',' || ch == '=';
}

// Whether byte `at` of an argument is one the program would read as syntax
// that is no part of the name: a blank, a control character, or a ':' that
// neither ends a drive letter ("c:/x", "d:", "a:x+b:y") nor a device name
// ("prn:"). `name` is where the name holding it begins, behind a separator.
bool escaped_in_argument(const char* argument, size_t name, size_t at) {
    const uint8_t byte = static_cast<uint8_t>(argument[at]);
    if (byte <= ' ') return true;
    if (byte != ':') return false;
    const uint8_t letter = static_cast<uint8_t>(argument[name] | 0x20);
    if (at == name + 1 && letter >= 'a' && letter <= 'z') return false;
    if (argument[at + 1] != '\0' && !is_separator(argument[at + 1])) return true;
    const std::string device(argument + name, at - name);
    return device_of(device.c_str()) == kNoDevice;
}

}  // namespace
const char* build_psp(int argc, char** argv, uint8_t* psp) {
    hostshared::lay_out_psp(psp, kMemoryTop);

    // A cut tail could name another file than the one typed, or drop the
    // destination, so a command line that does not fit is refused whole.
    // With '/' the tail is the DOS one: the arguments joined, as typed, and
    // a CR, which would end it early, is refused. With '-' each argument is
    // one name, whatever bytes it holds.
    const bool whole_names = host::get_switch_char() == '-';
    std::string tail;
    size_t typed = 0;
    for (int i = 1; i < argc; ++i) {
        tail += ' ';
        ++typed;
        if (argv[i][0] == '\0') {
            // An empty argument is a name that is never found, so that it
            // neither vanishes nor lets the next argument take its place.
            tail += static_cast<char>(NAME_ESCAPE);
            tail += static_cast<char>(EMPTY_NAME_CODE);
            ++typed;
        }
        size_t name = 0;
        for (size_t at = 0; argv[i][at] != '\0'; ++at, ++typed) {
            const uint8_t byte = static_cast<uint8_t>(argv[i][at]);
            if (!whole_names && byte == kReturn) return "Carriage return in command line\r\r\n";
            put_name_byte(&tail, byte, whole_names && escaped_in_argument(argv[i], name, at));
            if (is_separator(argv[i][at])) name = at + 1;
        }
        if (typed > LINE_LIMIT) return "Command line too long\r\r\n";
    }
    static_assert(TAIL_CHARACTERS >= 2 * LINE_LIMIT, "every byte of a line may be escaped");
    std::memcpy(psp + PSP_TAIL, tail.data(), tail.size());
    hostshared::end_psp_tail(psp, static_cast<uint16_t>(tail.size()));
    return nullptr;
}

}  // namespace posix

namespace host {

uint8_t psp_byte(uint16_t offset) {
    return offset < PSP_AREA_SIZE ? posix::process_psp[offset] : 0;
}

void set_psp_byte(uint16_t offset, uint8_t value) {
    if (offset < PSP_AREA_SIZE) posix::process_psp[offset] = value;
}

uint16_t current_process() {
    return posix::kPspSegment;
}

// The program's block has two sizes: resident (up to the top of the stack) and
// grown by the transfer buffer, which is mapped only while it is grown.
Answer resize_block(uint16_t, uint16_t paragraphs, uint16_t resident_paragraphs,
                    uint8_t** above_stack) {
    if (paragraphs <= resident_paragraphs) {
        if (posix::above_stack_memory != nullptr) {
            munmap(posix::above_stack_memory, TRANSFER_BUFFER_BYTES);
            posix::above_stack_memory = nullptr;
        }
        return {0, 0};
    }
    // The data segment ends 64 KB above its base; there is nothing beyond it.
    const uint32_t bytes = static_cast<uint32_t>(paragraphs - resident_paragraphs) * 16;
    if (bytes > TRANSFER_BUFFER_BYTES) return {0, kInsufficientMemory};
    if (posix::above_stack_memory == nullptr) {
        void* memory = mmap(nullptr, TRANSFER_BUFFER_BYTES, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return {0, kInsufficientMemory};
        posix::above_stack_memory = static_cast<uint8_t*>(memory);
    }
    *above_stack = posix::above_stack_memory;
    return {0, 0};
}

// The host looks for the break key in every call anyway; the setting is kept
// only as the system would keep it.
void set_break_checking(uint8_t on) {
    posix::break_checking = on;
}

void exit(uint8_t code) {
    posix::progress_erase();
    posix::terminal_leave();
    posix::flush_console();
    // The shell's prompt starts on a line of its own, as after any command.
    if (posix::console_mid_line()) posix::echo("\r\n", 2);
    // Only a break ends the program with 1.
    if (code == 1) posix::end_as_interrupted();
    if (get_status_setting() != 0) posix::end_as_output_ended(&code);
    _exit(code);
}

}  // namespace host
