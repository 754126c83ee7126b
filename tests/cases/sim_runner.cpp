// Runs whole commands on the simulated machine for the case runners and the
// differential test, which read the case files and judge the results: this
// program lays out a machine, runs a command and tells what it left.
//
// Requests come on standard input, one a line; a request that carries bytes
// gives their length last and the bytes follow its newline:
//     reset                          a fresh machine
//     switch C                       the switch character
//     status                         a failed run ends with its own exit code
//     dir NAMELEN                    a directory (the name follows)
//     file ATTR DATE TIME NAMELEN LEN   a file: its name, then its bytes
//     console LEN                    what reading the device con gives
//     keys LEN                       the keys that answer questions
//     line LEN                       a line typed at the prompt
//     run LEN                        runs this command tail
// Names are relative to the root of drive C:, with '/'. After a run the
// answer is written to standard output in the same manner:
//     output LEN, exit N, then every directory and file under the root
//     (dir NAMELEN / file ATTR DATE TIME NAMELEN LEN), then "end".
// With COPY_SIM_CALLS set, the system calls of each run go to standard error.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace {

std::string take(size_t length) {
    std::string bytes(length, '\0');
    if (length != 0 && !std::cin.read(bytes.data(), static_cast<std::streamsize>(length))) {
        std::cerr << "sim_runner: the request ends early\n";
        std::exit(2);
    }
    return bytes;
}

void put(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::string dos_path(const std::string& name) {
    return "c:/" + name;
}

void tell_tree(const std::string& relative) {
    for (const std::string& name : sim::list_dir(dos_path(relative))) {
        const std::string child = relative.empty() ? name : relative + "/" + name;
        const auto file = sim::file(dos_path(child));
        if (!file) {
            std::printf("dir %zu\n", child.size());
            put(child);
            tell_tree(child);
            continue;
        }
        std::printf("file %u %u %u %zu %zu\n", file->attributes, file->date, file->time,
                    child.size(), file->bytes.size());
        put(child);
        put(file->bytes);
    }
}

}  // namespace

int main() {
    std::vector<std::string> lines;
    sim::reset();
    for (std::string request; std::getline(std::cin, request);) {
        std::istringstream words(request);
        std::string kind;
        words >> kind;
        if (kind == "reset") {
            sim::reset();
            lines.clear();
        } else if (kind == "switch") {
            char ch = '/';
            words >> ch;
            sim::set_switch_char(ch);
        } else if (kind == "status") {
            sim::set_status_setting(true);
        } else if (kind == "dir") {
            size_t length = 0;
            words >> length;
            sim::make_dir(dos_path(take(length)));
        } else if (kind == "file") {
            unsigned attributes = 0, date = 0, time = 0;
            size_t name_length = 0, length = 0;
            words >> attributes >> date >> time >> name_length >> length;
            const std::string name = take(name_length);
            sim::put_file(dos_path(name), take(length), static_cast<uint8_t>(attributes),
                          static_cast<uint16_t>(date), static_cast<uint16_t>(time));
        } else if (kind == "console" || kind == "keys" || kind == "line" || kind == "run") {
            size_t length = 0;
            words >> length;
            const std::string bytes = take(length);
            if (kind == "console") {
                sim::script_console_input(bytes);
            } else if (kind == "keys") {
                sim::script_keys(bytes);
            } else if (kind == "line") {
                lines.push_back(bytes);
            } else {
                if (!lines.empty()) sim::script_lines(lines);
                lines.clear();
                const sim::Run run = sim::run(bytes);
                // COPY_SIM_CALLS=1 shows the system calls of each run, to
                // see why two hosts part.
                if (std::getenv("COPY_SIM_CALLS") != nullptr) {
                    for (const sim::CallRecord& call : sim::calls())
                        std::cerr << sim::call_name(call.call) << " " << call.name << " "
                                  << call.argument << " -> " << int(call.error) << "\n";
                }
                std::printf("output %zu\n", run.output.size());
                put(run.output);
                std::printf("exit %d\n", run.exit_code);
                std::printf("verify %d\n", sim::verify_flag() ? 1 : 0);
                tell_tree("");
                std::printf("end\n");
                std::fflush(stdout);
            }
        } else if (!kind.empty()) {
            std::cerr << "sim_runner: unknown request " << kind << "\n";
            return 2;
        }
    }
    return 0;
}
