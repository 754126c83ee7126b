// The whole program on the real Linux host, run in this process as often as
// a fuzz target asks: its arguments laid out by the host, its exit caught,
// its output kept, and every name it hands the host's name handling
// recorded. Only names inside one directory are reached: any other stands
// for a directory that is not there, so that no input touches the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/dos_rules.h"
#include "shown.h"

namespace fuzzrun {

struct Run {
    std::string output;  // what the program wrote to its standard output
    int code = 0;        // its exit code
};

// A name the program handed to the host, as given and with its escapes
// undone, and what the host took it for.
struct Reached {
    std::string given;
    std::string name;
    bool pattern = false;
    Device device = kNoDevice;
    std::string path;  // the Linux path and directory the host found
    std::string parent;
    std::string error_free_path;  // the path, when the host found no fault in it
};

// The names handed to the host in the last run, in order.
const std::vector<Reached>& reached();

// A new directory under /tmp of this process's own, made canonical.
std::string make_scratch(const char* tag);
void remove_tree(const std::string& path);

// Runs the program with `args` (not counting the program's name) in
// `directory`; it reaches no name outside `confined` (by default the
// directory itself).
Run run_program(const std::vector<std::string>& args, const std::string& directory,
                const std::string& confined = std::string());

}  // namespace fuzzrun
