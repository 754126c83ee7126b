// Names a search finds: files of any names (any bytes but NUL and '/', names
// like devices in any case and with any extension, trailing dots, names that
// fold alike) made in a directory of their own, then copied into another
// (`copy 'src/*.*' dst`, or from within either) by the whole program on the
// real host, in process. Each match is
// copied to a file of its own name, byte for byte, and nothing else is made;
// no name the program hands the host is taken for a device, and nothing
// reaches the console, the printer or the serial port.
//
// The first byte: bit 0 adds -a, bit 1 adds -b; bit 2 runs the search in
// src (`copy '*.*' ../dst`), bit 3 in dst with the destination implied
// (`copy '../src/*.*'`, each copy named after its source). The rest is the
// names, each
// ended by '/' (or NUL). A name that begins with a byte from 1 to 6 is a
// device's name (con, nul, prn, aux, com1, lpt1) in the case the next byte's
// bits give, followed by the rest; one that is the byte 7 alone is the name
// before it with each letter's case turned.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "linux_program.h"

namespace {

namespace fs = std::filesystem;
using fuzzrun::shown;

const char* const kDevices[] = {"con", "nul", "prn", "aux", "com1", "lpt1"};
constexpr size_t kMaxNames = 10;
constexpr size_t kNameMax = 255;

std::string case_turned(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

// The names the input makes, each once.
std::vector<std::string> names_of(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::string recipe;
    auto take = [&] {
        std::string name;
        if (!recipe.empty() && recipe[0] >= 1 && recipe[0] <= 6) {
            name = kDevices[recipe[0] - 1];
            const uint8_t cases = recipe.size() > 1 ? static_cast<uint8_t>(recipe[1]) : 0;
            for (size_t i = 0; i < name.size(); ++i) {
                if (cases & (1u << i)) name[i] = static_cast<char>(name[i] - 'a' + 'A');
            }
            if (recipe.size() > 2) name += recipe.substr(2);
        } else if (recipe == "\x07" && !names.empty()) {
            name = case_turned(names.back());
        } else {
            name = recipe;
        }
        recipe.clear();
        if (name.size() > kNameMax) name.resize(kNameMax);
        if (name.empty() || name == "." || name == ".." || seen.count(name) != 0) return;
        if (names.size() == kMaxNames) return;
        seen.insert(name);
        names.push_back(name);
    };
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '/' || data[i] == 0) {
            take();
        } else {
            recipe += static_cast<char>(data[i]);
        }
    }
    take();
    return names;
}

// Each file's own bytes, with no end-of-file character for ASCII mode to
// stop at.
std::string contents_of(size_t index) {
    return "file " + std::to_string(index) + " of the search\n";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void fault(const char* what, const std::string& name,
                        const std::vector<std::string>& names, const fuzzrun::Run& run) {
    std::fprintf(stderr, "found_names_fuzz: %s: \"%s\"\n  files:", what, shown(name).c_str());
    for (const std::string& n : names) std::fprintf(stderr, " \"%s\"", shown(n).c_str());
    std::fprintf(stderr, "\n  output: \"%s\" (exit %d)\n", shown(run.output).c_str(), run.code);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // What con reads is at its end at once.
    if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
    unsetenv("VELTRIX_SWITCHAR");
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<std::string> names = names_of(data + 1, size - 1);
    if (names.empty()) return 0;

    const std::string scratch = fuzzrun::make_scratch("found");
    const std::string src = scratch + "/src";
    const std::string dst = scratch + "/dst";
    fs::create_directory(src);
    fs::create_directory(dst);
    for (size_t i = 0; i < names.size(); ++i) {
        std::ofstream(src + "/" + names[i], std::ios::binary) << contents_of(i);
    }
    // The printer and the serial port are files no copy may reach.
    const std::string printer = scratch + "/printer";
    const std::string port = scratch + "/port";
    setenv("VELTRIX_PRN", printer.c_str(), 1);
    setenv("VELTRIX_AUX", port.c_str(), 1);

    std::vector<std::string> args;
    const bool ascii = (data[0] & 3) == 1;
    if (data[0] & 1) args.push_back("-a");
    if (data[0] & 2) args.push_back("-b");
    std::string where = scratch;
    if (data[0] & 8) {
        where = dst;
        args.push_back("../src/*.*");
    } else if (data[0] & 4) {
        where = src;
        args.push_back("*.*");
        args.push_back("../dst");
    } else {
        args.push_back("src/*.*");
        args.push_back("dst");
    }
    const fuzzrun::Run run = fuzzrun::run_program(args, where, scratch);

    for (const fuzzrun::Reached& r : fuzzrun::reached()) {
        if (r.device != kNoDevice) fault("taken for a device", r.name, names, run);
    }
    if (fs::exists(printer) || fs::exists(port)) fault("a device written", "", names, run);
    if (run.output.find("file ") != std::string::npos) {
        fault("a file's data reached the console", "", names, run);
    }
    std::set<std::string> expected;
    for (size_t i = 0; i < names.size(); ++i) {
        // A name that begins with a dot is hidden from the search.
        if (names[i][0] == '.') continue;
        expected.insert(names[i]);
        const std::string copy = dst + "/" + names[i];
        if (!fs::exists(fs::symlink_status(copy))) fault("not copied", names[i], names, run);
        // In ASCII mode the copy ends with an end-of-file character.
        const std::string bytes = contents_of(i) + (ascii ? "\x1a" : "");
        if (read_file(copy) != bytes) {
            fault("copied with other bytes", names[i], names, run);
        }
    }
    for (const auto& entry : fs::directory_iterator(dst)) {
        const std::string made = entry.path().filename().string();
        if (expected.count(made) == 0) fault("a file made that no match names", made, names, run);
    }
    fuzzrun::remove_tree(scratch);
    return 0;
}
