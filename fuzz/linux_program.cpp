// The whole program on the real Linux host, in process (linux_program.h).
// The host's exit and its name handling are reached through the linker's
// wrapping (fuzz/CMakeLists.txt), so the program runs as it is built.
#include "linux_program.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "frame/startup.h"
#include "loop/copy_main.h"
#include "posix/base/escapes.h"
#include "posix/files/directories.h"
#include "posix/files/names.h"
#include "posix/process.h"
#include "posix/terminal/screen.h"
#include "posix/usage.h"
#include "sys/host.h"

namespace fuzzrun {
namespace {

std::vector<Reached> names_reached;
std::string confined_to;
std::jmp_buf* exit_point;
int exit_code;

bool under(const std::string& path) {
    if (path.compare(0, confined_to.size(), confined_to) != 0) return false;
    if (path.size() > confined_to.size() && path[confined_to.size()] != '/') return false;
    return path.find("/..") == std::string::npos;
}

bool inside(const posix::Resolved& r) {
    if (r.error != 0 || r.device != kNoDevice) return true;
    // A pattern's answer names only its directory.
    if (r.path.empty() && r.parent.empty()) return false;
    return (r.path.empty() || under(r.path)) && (r.parent.empty() || under(r.parent));
}

void record(const char* given, bool pattern, const posix::Resolved& r) {
    // An empty argument travels as an escape of its own, of the NUL that no
    // Linux name holds.
    std::string name = posix::unescaped(given);
    std::erase(name, '\0');
    names_reached.push_back({given, name, pattern, r.device, r.path, r.parent,
                             r.error == 0 && r.device == kNoDevice ? r.path : std::string()});
}

// What the host answers for a name that leaves the directory: a missing one.
posix::Resolved outside() {
    posix::Resolved r;
    r.error = 3;
    return r;
}

}  // namespace

const std::vector<Reached>& reached() {
    return names_reached;
}

std::string make_scratch(const char* tag) {
    static unsigned serial;
    char path[96];
    std::snprintf(path, sizeof path, "/tmp/fuzz-%s-%d-%u", tag, static_cast<int>(getpid()),
                  serial++);
    std::filesystem::remove_all(path);
    std::filesystem::create_directory(path);
    return std::filesystem::canonical(path).string();
}

void remove_tree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

Run run_program(const std::vector<std::string>& args, const std::string& directory,
                const std::string& confined) {
    static int output_fd = memfd_create("copy-output", 0);
    // The fuzzer writes what it finds relative to where it was started.
    static const std::string started_in = std::filesystem::current_path().string();
    names_reached.clear();
    confined_to = confined.empty() ? directory : confined;
    if (chdir(directory.c_str()) != 0) std::abort();
    posix::reload_drives();

    std::vector<std::string> strings = {"copy"};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(strings.size());

    ftruncate(output_fd, 0);
    lseek(output_fd, 0, SEEK_SET);
    const int saved_output = dup(STDOUT_FILENO);
    dup2(output_fd, STDOUT_FILENO);

    Run run;
    std::jmp_buf point;
    exit_point = &point;
    if (setjmp(point) == 0) {
        // As main starts the program.
        if (const int code = posix::answer_before_program(argc, argv.data()); code >= 0) {
            host::exit(static_cast<uint8_t>(code));
        }
        if (const char* refusal = posix::build_psp(argc, argv.data(), posix::process_psp)) {
            posix::console_write(refusal, std::char_traits<char>::length(refusal));
            host::exit(255);
        }
        program_entry(posix::kPspSegment, posix::kDataSegment, copy_main);
    }
    exit_point = nullptr;
    run.code = exit_code;

    dup2(saved_output, STDOUT_FILENO);
    close(saved_output);
    const off_t size = lseek(output_fd, 0, SEEK_END);
    run.output.resize(static_cast<size_t>(size));
    if (size > 0 && pread(output_fd, run.output.data(), run.output.size(), 0) != size) std::abort();

    // What one process would have given back at its end.
    for (uint16_t h = 5; h < 25; ++h) (void)host::close(h);
    posix::release_directories();
    posix::reload_drives();
    if (chdir(started_in.c_str()) != 0) std::abort();
    return run;
}

}  // namespace fuzzrun

// The linker sends the host's calls of these here (--wrap).
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
extern "C" {

[[noreturn]] void __real__exit(int code);
void __wrap__exit(int code) {
    if (fuzzrun::exit_point == nullptr) __real__exit(code);
    fuzzrun::exit_code = code;
    std::longjmp(*fuzzrun::exit_point, 1);
}

const posix::Resolved& __real__ZN5posix7resolveEPKcNS_6IntentE(const char* name, posix::Intent);
const posix::Resolved& __wrap__ZN5posix7resolveEPKcNS_6IntentE(const char* name,
                                                               posix::Intent intent) {
    const posix::Resolved& r = __real__ZN5posix7resolveEPKcNS_6IntentE(name, intent);
    fuzzrun::record(name, false, r);
    if (fuzzrun::inside(r)) return r;
    static posix::Resolved refused;
    refused = fuzzrun::outside();
    return refused;
}

posix::Resolved __real__ZN5posix15resolve_patternEPKc(const char* name);
posix::Resolved __wrap__ZN5posix15resolve_patternEPKc(const char* name) {
    posix::Resolved r = __real__ZN5posix15resolve_patternEPKc(name);
    fuzzrun::record(name, true, r);
    return fuzzrun::inside(r) ? r : fuzzrun::outside();
}

}  // extern "C"
