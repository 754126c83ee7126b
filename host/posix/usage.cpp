// What a Linux user asks a command before using it: --help and --version.
#include "posix/usage.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/base/interrupted.h"
#include "posix/terminal/printable.h"
#include "sys/host.h"

#ifndef COPY_VERSION
#error "COPY_VERSION names the project's version"
#endif

namespace posix {
namespace {

constexpr char kUsage[] =
    "Usage: copy [switches] source [destination]\n"
    "       copy [switches] source1+source2... [destination]\n"
    "       copy file+,,\n"
    "       copy                 (commands typed at the \"Copy:- \" prompt)\n"
    "Copy files, wildcard sets and directories; join sources with '+'.\n"
    "\n"
    "Switches:\n"
    "  -v    verify every write\n"
    "  -s    include hidden and system files in searches\n"
    "  -z    clear bit 7 of every byte copied\n"
    "  -c    ask before each file\n"
    "  -a    ASCII mode: a source ends at its first Ctrl-Z (0x1A)\n"
    "  -b    binary mode\n"
    "\n"
    "Settings (environment):\n"
    "  VELTRIX_DRIVES=a=/mnt/floppy,d=/srv/data   further drive letters\n"
    "  VELTRIX_PRN=FILE, VELTRIX_AUX=FILE         where prn and aux go\n"
    "  VELTRIX_SWITCHAR=/                         '/' switches, '\\' paths\n"
    "  VELTRIX_STATUS=0                           exit 0 after a reported failure\n"
    "  VELTRIX_PROGRESS=0                         no progress line on a terminal\n"
    "  VELTRIX_RELEASE=0x1460                     the system release told\n"
    "\n"
    "See copy(1): man copy\n";

// COPY_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
constexpr char kVersion[] = "copy (Veltrix) " COPY_VERSION "\n";

// Writes the text to standard output: 0 once all of it is out, or minus
// errno.
int say(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t put =
            posix::interrupted_call([&] { return ::write(STDOUT_FILENO, text, left); });
        if (put == 0) return -ENOSPC;
        if (put < 0) return static_cast<int>(put);
        text += put;
        left -= static_cast<size_t>(put);
    }
    return 0;
}

}  // namespace

Answered answer_convention(int argc, char** argv) {
    if (argc != 2) return Answered::no;
    const char* text = nullptr;
    if (std::strcmp(argv[1], "--help") == 0) text = kUsage;
    if (std::strcmp(argv[1], "--version") == 0) text = kVersion;
    if (text == nullptr) return Answered::no;
    const int said = say(text);
    if (said == 0) return Answered::printed;
    // Said where a Linux command says it, since standard output failed.
    const char* why = std::strerror(-said);
    (void)!::write(STDERR_FILENO, "copy: write error: ", 19);
    (void)!::write(STDERR_FILENO, why, std::strlen(why));
    (void)!::write(STDERR_FILENO, "\n", 1);
    return Answered::unwritten;
}

// A long option is never a name: "--bogus" would be looked for as a file and
// "--" copy the current directory onto itself. A file of such a name is
// written "./--name".
bool refuse_long_option(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0) continue;
        say("Invalid option:  `");
        // On a terminal its bytes that could steer it show as '?', as a
        // name's do.
        if (isatty(STDOUT_FILENO)) make_printable(argv[i]);
        say(argv[i]);
        say("'\r\r\n");
        return true;
    }
    return false;
}

int answer_before_program(int argc, char** argv) {
    if (host::get_switch_char() != '-') return -1;
    switch (answer_convention(argc, argv)) {
        case Answered::printed:
            return 0;
        case Answered::unwritten:
            return 1;
        case Answered::no:
            break;
    }
    // As an invalid switch letter ends a command: nothing done, a failure
    // for the status setting.
    if (refuse_long_option(argc, argv)) return host::get_status_setting() != 0 ? 2 : 0;
    return -1;
}

}  // namespace posix
