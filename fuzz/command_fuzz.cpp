// Whole commands on a small simulated machine: any command tail, or a short
// interactive session, ends with exit code 0, leaves no handle open, and
// leaves alone every file the input does not mention.
//
// The first byte chooses the switch character (bit 0), a session instead of
// a tail (bit 1) and whether every confirmation is answered yes (bit 2); the
// rest is the tail, or the session's lines separated by LF.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace {

constexpr size_t kMaxTail = 127;
constexpr size_t kMaxLines = 6;
constexpr uint16_t kDate = 0x2A67;
constexpr uint16_t kTime = 0x6DBD;

struct Fixture {
    std::string path;
    std::string bytes;
    uint8_t attributes;
};

// Every leaf name differs from the others, so a file reaches another's name
// only through a name the input writes.
const Fixture kFiles[] = {
    {"\\one.txt", "first line\r\nsecond\x1a after", 0x20},
    {"\\qq.q", "q\x1aq", 0x20},
    {"\\two.bin", std::string("\x00\xff\x1a\x80", 4), 0x20},
    {"\\kk.k", "read only", 0x21},
    {"\\jj", "hidden", 0x22},
    {"\\fg.y", "system", 0x24},
    {"\\w\\hh.h", "in a directory", 0x20},
    {"\\w\\deep\\mm", "deeper", 0x20},
};

void build_machine(char sw) {
    sim::reset();
    sim::set_switch_char(sw);
    sim::make_dir("\\w");
    sim::make_dir("\\w\\deep");
    sim::make_dir("\\e");
    for (const Fixture& f : kFiles) sim::put_file(f.path, f.bytes, f.attributes, kDate, kTime);
}

// A file counts as mentioned when the input holds a wildcard, or any letter
// or digit of its path in either case; any other file must stay as it was.
bool mentioned(const std::string& path, const std::string& input) {
    if (input.find_first_of("*?") != std::string::npos) return true;
    for (const char ch : path) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) continue;
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (input.find(lower) != std::string::npos || input.find(upper) != std::string::npos)
            return true;
    }
    return false;
}

[[noreturn]] void fault(const char* what, const std::string& input, const sim::Run& run) {
    std::fprintf(stderr, "command_fuzz: %s\n  input: \"%s\"\n  output: \"%s\"\n", what,
                 sim::escaped(input).c_str(), sim::escaped(run.output).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char sw = (data[0] & 1) != 0 ? '-' : '/';
    const bool session = (data[0] & 2) != 0;
    const bool say_yes = (data[0] & 4) != 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);

    build_machine(sw);
    if (say_yes) sim::script_keys(std::string(16, 'y'));
    std::vector<std::string> lines;
    std::string tail;
    if (session) {
        size_t start = 0;
        while (lines.size() < kMaxLines && start <= rest.size()) {
            const size_t end = std::min(rest.find('\n', start), rest.size());
            lines.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
        sim::script_lines(lines);
        tail = " ";
    } else {
        tail = rest.substr(0, kMaxTail);
    }

    const sim::Run run = sim::run(tail);
    const std::string input = session ? rest : tail;
    if (run.exit_code != 0) fault("the program ended with an exit code other than 0", input, run);
    if (sim::open_handles() != 0) fault("a handle was left open", input, run);
    for (const Fixture& f : kFiles) {
        if (mentioned(f.path, input)) continue;
        const auto now = sim::file(f.path);
        if (!now || now->bytes != f.bytes || now->attributes != f.attributes ||
            now->date != kDate || now->time != kTime)
            fault(("a file the input does not mention changed: " + f.path).c_str(), input, run);
    }
    return 0;
}
