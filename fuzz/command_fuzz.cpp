// Whole commands on a small simulated machine: any command tail, or a short
// interactive session, ends with exit code 0 (1 after the break key), leaves
// no handle open (unless a break ended it), and leaves alone every file the
// input does not mention, and every read-only file; and unless a break ended
// it, it gives the memory back and leaves verify off as it found it.
//
// The first byte chooses the switch character (bit 0), a session instead of
// a tail (bit 1), whether every confirmation is answered yes (bit 2),
// whether a fault is injected (bit 3: the next two bytes choose it) and
// whether the break key is pressed during a system call (bit 4: the next
// byte chooses which); the rest is the tail, or the session's lines
// separated by LF.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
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
    // Longer than one chunk of the transfer buffer, with an end-of-file
    // character past the first chunk.
    {"\\xl.dat", std::string(60000, 'x') + "\x1a" + std::string(1000, 'y'), 0x20},
    {"a:\\pp.p", "on the first diskette", 0x20},
};

// The calls a fault may hit, and the errors it answers with. A failed close
// leaves its handle open whatever the program does, so close is not one.
const sim::Call kFaultCalls[] = {
    sim::Call::create,    sim::Call::open,       sim::Call::read,       sim::Call::write,
    sim::Call::seek,      sim::Call::attributes, sim::Call::find_first, sim::Call::find_next,
    sim::Call::file_time, sim::Call::true_name,  sim::Call::remove,
};
const uint8_t kFaultErrors[] = {2, 3, 4, 5, 6, 0x1F, 32};

// Byte `kind` picks the call, or a full disk, or a read that fails in a
// file; byte `when` picks which call (or how many bytes) and the error.
void inject_fault(uint8_t kind, uint8_t when) {
    const uint8_t error = kFaultErrors[(when >> 4) % std::size(kFaultErrors)];
    const int nth = 1 + (when & 0x0F);
    const size_t choice = kind % (std::size(kFaultCalls) + 2);
    if (choice < std::size(kFaultCalls)) {
        sim::fail_call(kFaultCalls[choice], nth, error);
    } else if (choice == std::size(kFaultCalls)) {
        sim::disk_fills_after('c', static_cast<uint32_t>(nth - 1) * 3);
    } else {
        const Fixture& file = kFiles[(when >> 4) % std::size(kFiles)];
        sim::read_fails_at(file.path, static_cast<uint32_t>(nth - 1) % (file.bytes.size() + 1), 5);
    }
}

const char* const kDirs[] = {"\\w", "\\w\\deep", "\\e"};

void build_machine(char sw) {
    sim::reset();
    sim::set_switch_char(sw);
    for (const char* dir : kDirs) sim::make_dir(dir);
    sim::add_drive('a');
    sim::add_drive('b');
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

// A directory the input names expands to every file in it, as a wildcard
// does, so an earlier command of a session can put a file there under the
// name of a file of the root, and a later one copy it back over that file.
bool reached_through_a_directory(const std::string& path, const std::string& input) {
    const std::string leaf = path.substr(path.rfind('\\') + 1);
    for (const char* dir : kDirs) {
        if (!mentioned(dir, input)) continue;
        if (sim::file(std::string(dir) + "\\" + leaf)) return true;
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
    const bool faulty = (data[0] & 8) != 0;
    const bool breaks = (data[0] & 16) != 0;
    const size_t header = 1 + (faulty ? 2 : 0) + (breaks ? 1 : 0);
    if (size < header) return 0;
    const int break_call = breaks ? 1 + data[header - 1] : 0;
    const std::string rest(reinterpret_cast<const char*>(data + header), size - header);

    build_machine(sw);
    if (faulty) inject_fault(data[1], data[2]);
    if (breaks) sim::break_at_call(break_call);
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
    // A break during any call but the last, the end itself, is taken.
    const bool broken = breaks && static_cast<size_t>(break_call) < sim::calls().size();
    if (run.exit_code != (broken ? 1 : 0)) fault("the wrong exit code", input, run);
    // The break path closes nothing; the end of the process does.
    if (!broken && sim::open_handles() != 0) fault("a handle was left open", input, run);
    // Every command that ends gives the memory back and puts verify back.
    if (!broken && sim::memory_grown()) fault("the memory was not given back", input, run);
    if (!broken && sim::verify_flag()) fault("verify was left on", input, run);
    for (const Fixture& f : kFiles) {
        // A read-only file stays as it was whatever the input says.
        const bool read_only = (f.attributes & 0x01) != 0;
        if (!read_only && (mentioned(f.path, input) || reached_through_a_directory(f.path, input)))
            continue;
        const auto now = sim::file(f.path);
        if (!now || now->bytes != f.bytes || now->attributes != f.attributes ||
            now->date != kDate || now->time != kTime)
            fault(("a file the input does not mention changed: " + f.path).c_str(), input, run);
    }
    return 0;
}
