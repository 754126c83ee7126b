// The arguments of the Linux program: any bytes but NUL, any number of
// them, up to the command line's limit and past it, laid out by the host as
// the command tail, analysed by the program and handed back to the host's
// name handling, on the real host in a directory of its own. Every name
// reaches the host with exactly the bytes of its argument, or the whole line
// is refused ("Command line too long"); an option is read only from an
// argument that is one; nothing is read or written past a buffer.
//
// The first byte: bit 0 makes '/' the switch character (the tail is then the
// DOS one, and only the refusal and the sanitizers judge it), bit 1 makes a
// file of the first name before the run, bit 2 adds a long argument of about
// the line's length (its length from the second byte, its bytes the third's;
// bit 3 puts it last). The rest is the arguments, each ended by a NUL.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "known_faults.h"
#include "linux_program.h"
#include "util/limits.h"

namespace {

using fuzzrun::shown;

// '=' parts names only where the line's syntax has it do so, so a name
// may be taken with or without its parting.
bool is_separator(char ch, bool equals) {
    return ch == '+' || ch == ',' || (equals && ch == '=');
}

// The names the arguments hold: each argument that is not an option, split
// at the separators that join and part names.
std::vector<std::string> names_of(const std::vector<std::string>& args, bool equals) {
    std::vector<std::string> names;
    for (const std::string& arg : args) {
        if (arg.empty()) {
            names.push_back(arg);
            continue;
        }
        // A long option ("--version") holds no name; an option's letters
        // may have one behind them ("-afile").
        if (arg.compare(0, 2, "--") == 0) continue;
        size_t from = 0;
        if (arg[0] == '-') {
            from = 1;
            while (from < arg.size() && std::isalpha(static_cast<uint8_t>(arg[from]))) ++from;
        }
        std::string name;
        for (const char c : arg.substr(from)) {
            if (!is_separator(c, equals)) {
                name += c;
                continue;
            }
            if (!name.empty()) names.push_back(name);
            name.clear();
        }
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// The program folds the case of names; the host's lookup takes it back.
std::string folded(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The last component, behind any directory or drive ("v:name").
std::string leaf_of(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) return name.substr(slash + 1);
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<uint8_t>(name[0]))) {
        return name.substr(2);
    }
    return name;
}

// Each name with the separators behind it in its argument ("a++b+" holds
// "a++" and "b+"): a separator that joins nothing may stay in the name.
std::vector<std::string> names_with_separators(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    for (const std::string& arg : args) {
        std::string name;
        for (size_t i = 0; i < arg.size(); ++i) {
            name += arg[i];
            const bool last_of_run = is_separator(arg[i], true) &&
                                     (i + 1 == arg.size() || !is_separator(arg[i + 1], true));
            if (last_of_run) {
                names.push_back(name);
                name.clear();
            }
        }
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// Whether a name the host was handed is made of one argument's name: the
// name itself, a name inside it (a directory's files, or a destination
// directory and its file's name), or a source's own name taken for its copy.
bool from_one_name(const std::string& reached, const std::vector<std::string>& names) {
    // A directory or a drive stands for its files, and an empty source for
    // the current directory's.
    if (reached == "*.*") return true;
    // A run of joining signs with nothing between them is read by the
    // joining syntax alone.
    if (!reached.empty() && reached.find_first_not_of("+,=") == std::string::npos) return true;
    for (const std::string& given : names) {
        const std::string name = folded(given);
        if (reached == name) return true;
        if (!name.empty() && reached.size() > name.size() &&
            reached.compare(0, name.size(), name) == 0 &&
            (reached[name.size()] == '/' || name.back() == '/' || name.back() == ':')) {
            return true;
        }
        if (reached == leaf_of(name)) return true;
    }
    return false;
}

bool holds(const std::string& output, const char* text) {
    return output.find(text) != std::string::npos;
}

void report(const char* what, const std::vector<std::string>& args, const fuzzrun::Run& run) {
    std::fprintf(stderr, "args_fuzz: %s\n  arguments:", what);
    for (const std::string& arg : args) std::fprintf(stderr, " \"%s\"", shown(arg).c_str());
    std::fprintf(stderr, "\n  output: \"%s\" (exit %d)\n  names reached:\n",
                 shown(run.output).c_str(), run.code);
    for (const fuzzrun::Reached& r : fuzzrun::reached()) {
        std::fprintf(stderr, "    %s \"%s\" (given \"%s\", at \"%s\" in \"%s\")\n",
                     r.pattern ? "pattern" : "name", shown(r.name).c_str(), shown(r.given).c_str(),
                     shown(r.path).c_str(), shown(r.parent).c_str());
    }
}

[[noreturn]] void fault(const char* what, const std::vector<std::string>& args,
                        const fuzzrun::Run& run) {
    report(what, args, run);
    std::abort();
}

// Each argument with the run of '+' that follows it as an argument.
std::vector<std::string> joined_by_plus(const std::vector<std::string>& args) {
    std::vector<std::string> joined;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string& next = args[i + 1];
        if (!next.empty() && next.find_first_not_of('+') == std::string::npos) {
            joined.push_back(args[i] + next);
        }
    }
    return joined;
}

// A name of the directory itself, with nothing the lookup reads otherwise:
// no drive, directory, password part or wildcard.
bool plain_leaf(const std::string& name) {
    // "e:..." names a drive.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<uint8_t>(name[0]))) {
        return false;
    }
    return name.find_first_not_of('.') != std::string::npos &&
           name.find_first_of("/;*?") == std::string::npos && name.size() < 200;
}

// A new name loses its trailing dots, as "no extension".
std::string without_trailing_dots(std::string name) {
    while (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

void check_names(const std::vector<std::string>& args, const std::vector<std::string>& names,
                 const fuzzrun::Run& run, bool dos_switches, const std::string& scratch,
                 bool made_first) {
    // FUZZ_SHOW=1 shows each run, to follow a replay.
    if (std::getenv("FUZZ_SHOW") != nullptr) report("run", args, run);

    // The line as typed: a blank before each argument, and an empty
    // argument counts as the name it stands for.
    size_t typed = 0;
    bool carriage_return = false;
    for (const std::string& arg : args) {
        typed += 1 + arg.size() + (arg.empty() ? 1 : 0);
        carriage_return = carriage_return || arg.find('\r') != std::string::npos;
    }
    const bool too_long = run.output == "Command line too long\r\r\n";
    // A long option is refused before the line is measured.
    bool long_option = false;
    for (const std::string& arg : args) long_option |= arg.compare(0, 2, "--") == 0 || arg == "-";
    const bool refused_first = long_option && run.output.compare(0, 14, "Invalid option") == 0;
    if (too_long != (typed > LINE_LIMIT) && !refused_first) {
        if (!(dos_switches && carriage_return)) fault("the line's length judged wrong", args, run);
    }
    if (run.output == "Carriage return in command line\r\r\n" &&
        !(dos_switches && carriage_return)) {
        fault("a carriage return refused that is not there", args, run);
    }
    if (dos_switches || too_long) return;

    bool has_option = false;
    for (const std::string& arg : args) has_option = has_option || (!arg.empty() && arg[0] == '-');
    if (!has_option && holds(run.output, "Invalid option")) {
        fault("an option read from a name", args, run);
    }
    // A separator that joins nothing may stay in the name ("b+"), also when
    // a blank stands before it ("b +"), as the joining syntax has it.
    std::vector<std::string> candidates = names;
    for (const auto& more :
         {names_of(args, true), args, joined_by_plus(args), names_with_separators(args)}) {
        candidates.insert(candidates.end(), more.begin(), more.end());
    }
    // A wildcard makes names of the files it matches.
    bool wildcard = false;
    for (const std::string& name : names) wildcard |= name.find_first_of("*?") != std::string::npos;
    // So does a search the program made of its own ("*.*" for an empty
    // source).
    for (const fuzzrun::Reached& r : fuzzrun::reached()) {
        wildcard |= r.pattern && r.name == "*.*";
    }
    for (const fuzzrun::Reached& r : fuzzrun::reached()) {
        if (!wildcard && !from_one_name(folded(r.name), candidates)) {
            fault("a name reached that no argument holds", args, run);
        }
    }
    // What the command made in the directory is named as an argument names
    // it, or as the file it copies, in lower case as the program makes a
    // name from its line.
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
        const std::string made = entry.path().filename().string();
        bool named = false;
        for (const std::string& name : candidates) {
            // A password part (";...") is no part of the name.
            const std::string named_part = name.substr(0, name.rfind(';'));
            const std::string first_part = name.substr(0, name.find(';'));
            for (const std::string& spelled : {name, folded(name), named_part, folded(named_part),
                                               first_part, folded(first_part)}) {
                named |= made == spelled || made == leaf_of(spelled) ||
                         made == without_trailing_dots(leaf_of(spelled));
            }
        }
        named |= made.find_first_not_of("+,=") == std::string::npos;
        if (!named && !wildcard) fault("a file made under a name no argument gives", args, run);
    }
    // The first name is looked up unless the command was refused before.
    if (names.empty() || holds(run.output, "Invalid option") ||
        holds(run.output, "Invalid number of parameters") || holds(run.output, "Name too long") ||
        holds(run.output, "Syntax Error")) {
        return;
    }
    bool first_reached = false;
    for (const fuzzrun::Reached& r : fuzzrun::reached()) {
        first_reached |= from_one_name(folded(r.name), {names[0]});
    }
    if (!first_reached) fault("the first name never reached the host", args, run);

    // A file named by a plain source alone is the file reached.
    if (!made_first || wildcard || names.size() > 2 || args.size() != names.size() ||
        args[0] != names[0] || has_option) {
        return;
    }
    bool file_reached = false;
    for (const fuzzrun::Reached& r : fuzzrun::reached()) {
        file_reached |= !r.pattern && r.error_free_path == scratch + "/" + names[0];
    }
    if (!file_reached) fault("the file the first name names was never reached", args, run);
}

void check_run(const std::vector<std::string>& args, bool dos_switches, bool made_first) {
    const std::string scratch = fuzzrun::make_scratch("args");
    const std::vector<std::string> names = names_of(args, false);
    const bool made = made_first && !names.empty() && plain_leaf(names[0]);
    if (made) std::ofstream(scratch + "/" + names[0]) << "the first name";
    const fuzzrun::Run run = fuzzrun::run_program(args, scratch);
    check_names(args, names, run, dos_switches, scratch, made);
    fuzzrun::remove_tree(scratch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The program reads nothing: con is at its end at once.
    if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    std::vector<std::string> args;
    std::string arg;
    for (size_t i = 3; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty()) args.push_back(arg);
    if (!kArgumentsStayApart) {
        std::erase_if(
            args, [](const std::string& a) { return !a.empty() && (a[0] == '=' || a[0] == '+'); });
    }
    if (flags & 4) {
        const size_t length = LINE_LIMIT - 160 + data[1];
        char fill = data[2] == 0 ? 'x' : static_cast<char>(data[2]);
        // The same arguments as above are left out, as long ones too.
        if (!kArgumentsStayApart && (fill == '=' || fill == '+')) fill = 'x';
        const std::string long_arg(length, fill);
        if (flags & 8) {
            args.push_back(long_arg);
        } else {
            args.insert(args.begin(), long_arg);
        }
    }
    const bool dos_switches = flags & 1;
    if (dos_switches) {
        setenv("VELTRIX_SWITCHAR", "/", 1);
    } else {
        unsetenv("VELTRIX_SWITCHAR");
    }
    check_run(args, dos_switches, flags & 2);
    return 0;
}
