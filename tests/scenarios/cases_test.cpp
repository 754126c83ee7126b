// The command cases of tests/cases on the simulated machine; the same table
// runs through the built binary on Linux, so the two hosts must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "sim/sim.h"
#include "util/limits.h"

#ifndef COPY_CASES_DIR
#error "COPY_CASES_DIR names the folder of the command cases"
#endif

namespace {

constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kArchive = 0x20;
// 1999-01-01 00:00:00, the date of every fixture file.
constexpr uint16_t kFixtureDate = (19 << 9) | (1 << 5) | 1;
constexpr uint16_t kFixtureTime = 0;

// One line of the table. In the setup it says what to make; behind the tail it says what a file
// must look like afterwards. Directories come from `dir` lines, which stand in the setup alone.
struct Entry {
    std::string name;
    std::string bytes;
    bool directory = false;
    bool read_only = false;
    bool hidden = false;
    // Used behind the tail: `same` wants the fixture's date and time, `fresh` wants them changed,
    // and `any`, which a line without a date flag keeps, checks neither.
    enum class Date { any, same, fresh } date = Date::any;
};

// Filled line by line by parse_file_of_cases, then run by CommandCase. The tail divides it: what
// stands before it prepares the machine, what follows is expected of the run.
struct Case {
    std::string name;
    std::string where;  // file and line, for failure messages
    std::vector<Entry> setup;
    std::string input;
    // Kept apart from the text, since a script given as an empty string is still set up, while no
    // `input` line means no script.
    bool has_input = false;
    std::string keys;
    bool has_keys = false;
    std::string tail;
    // Also the parser's state: once set, `file` lines go to `after`, and `out` and `absent` are
    // allowed.
    bool has_tail = false;
    std::string output;
    std::vector<Entry> after;
    std::vector<std::string> absent;
    std::string unreadable;  // why the table could not be read, if it could not
};

// A table that cannot be read becomes one failing case, so that the other
// scenarios still run.
struct BadLine {
    std::string text;
};

// Does not return, and the parsers rely on that: they go on to index the line right after a check,
// and the switch on escapes has no break behind its call. load_cases catches what is thrown.
[[noreturn]] void bad_line(const std::string& where, const std::string& why) {
    throw BadLine{where + ": " + why};
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the BYTES pieces starting at `at`; leaves `at` after the last one.
std::string parse_bytes(const std::string& line, size_t& at, const std::string& where) {
    // Pieces standing side by side are joined. The first thing that is not a quote ends the run
    // and is left for the caller, which is how the flags of a `file` line are reached.
    std::string out;
    for (;;) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size() || line[at] != '"') return out;
        std::string piece;
        for (++at;; ++at) {
            if (at >= line.size()) bad_line(where, "unterminated string");
            const char c = line[at];
            if (c == '"') break;
            if (c != '\\') {
                piece += c;
                continue;
            }
            if (++at >= line.size()) bad_line(where, "escape at end of line");
            switch (line[at]) {
                case 'r':
                    piece += '\r';
                    break;
                case 'n':
                    piece += '\n';
                    break;
                case 't':
                    piece += '\t';
                    break;
                case '\\':
                    piece += '\\';
                    break;
                case '"':
                    piece += '"';
                    break;
                case 'x': {
                    // A digit beyond the end of the line counts as -1, so a cut-off escape gets
                    // the same message as a wrong one. For "\x1A" the sum is 1 * 16 + 10 = 26.
                    const int high = at + 1 < line.size() ? hex_value(line[at + 1]) : -1;
                    const int low = at + 2 < line.size() ? hex_value(line[at + 2]) : -1;
                    if (high < 0 || low < 0) bad_line(where, "\\x wants two hex digits");
                    piece += static_cast<char>(high * 16 + low);
                    // Leaves `at` on the second digit; the loop's own step goes past it.
                    at += 2;
                    break;
                }
                default:
                    bad_line(where, "unknown escape");
            }
        }
        ++at;
        size_t times = 1;
        // The '*' must touch the closing quote: "ab"*3 gives "ababab", and a count of 0 gives
        // nothing. With a blank between, the '*' is left for the caller.
        if (at < line.size() && line[at] == '*') {
            size_t end = ++at;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
            if (end == at) bad_line(where, "'*' wants a count");
            times = std::stoul(line.substr(at, end - at));
            at = end;
        }
        for (size_t i = 0; i < times; ++i) out += piece;
    }
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Gives an empty word at the end of the line. Blanks alone divide words here, which is enough
// because the line's tabs have been turned into blanks beforehand.
std::string next_word(const std::string& line, size_t& at) {
    while (at < line.size() && line[at] == ' ') ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ') ++at;
    return line.substr(start, at - start);
}

// `file NAME BYTES FLAGS...`, before or after the tail.
Entry parse_file(const std::string& line, size_t at, const std::string& where, bool after) {
    Entry entry;
    entry.name = next_word(line, at);
    if (entry.name.empty()) bad_line(where, "file wants a name");
    entry.bytes = parse_bytes(line, at, where);
    // The date flags are refused in the setup, where every file gets the same fixed stamp.
    for (const std::string& flag : words_of(line.substr(at))) {
        if (flag == "readonly")
            entry.read_only = true;
        else if (flag == "hidden")
            entry.hidden = true;
        else if (after && flag == "same-date")
            entry.date = Entry::Date::same;
        else if (after && flag == "new-date")
            entry.date = Entry::Date::fresh;
        else
            bad_line(where, "unknown flag " + flag);
    }
    return entry;
}

void parse_file_of_cases(const std::filesystem::path& path, std::vector<Case>& cases) {
    // Read as binary, so a '\r' at the end of a line stays in it and is cut off below with the
    // trailing blanks.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int number = 0;
    // Points into `cases`, whose elements may move when one is added; it is therefore set anew
    // right after each push_back.
    Case* current = nullptr;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = path.filename().string() + ":" + std::to_string(number);
        // Drop a comment that is not inside a string, and trailing blanks.
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            // Inside a string a backslash takes the next character with it, so \" does not end the
            // string and a '#' behind it stays text.
            if (line[i] == '\\' && quoted)
                ++i;
            else if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ')) {
                line.resize(i);
                break;
            }
        }
        // This reaches into strings as well, so a tab that matters must be written as \t.
        std::replace(line.begin(), line.end(), '\t', ' ');
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        size_t at = 0;
        const std::string word = next_word(line, at);
        if (word.empty()) continue;
        if (word == "case") {
            if (current != nullptr && !current->has_tail)
                bad_line(where, "the case before has no tail");
            cases.push_back(Case{});
            current = &cases.back();
            current->name = next_word(line, at);
            current->where = where;
            // The name becomes the test's name, and googletest takes no other characters there.
            const bool named = !current->name.empty() &&
                               std::all_of(current->name.begin(), current->name.end(), [](char ch) {
                                   return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
                               });
            if (!named) bad_line(where, "a case is named with letters, digits and '_'");
            continue;
        }
        if (current == nullptr) bad_line(where, "a line before the first case");
        Case& c = *current;
        // The same line means two things: before the tail a file to make, behind it a file to
        // find, with the date flags allowed.
        if (word == "file") {
            (c.has_tail ? c.after : c.setup).push_back(parse_file(line, at, where, c.has_tail));
        } else if (word == "dir" && !c.has_tail) {
            Entry entry;
            entry.name = next_word(line, at);
            entry.directory = true;
            c.setup.push_back(entry);
        } else if (word == "input" && !c.has_tail) {
            c.input = parse_bytes(line, at, where);
            c.has_input = true;
        } else if (word == "keys" && !c.has_tail) {
            c.keys = parse_bytes(line, at, where);
            c.has_keys = true;
        } else if (word == "tail" && !c.has_tail) {
            while (at < line.size() && line[at] == ' ') ++at;
            // A bare tail is taken as it stands, without its outer blanks; quotes keep those and
            // allow escapes. With nothing behind the word, line[at] is the string's terminating
            // zero, so the tail is empty.
            c.tail = line[at] == '"' ? parse_bytes(line, at, where) : line.substr(at);
            c.has_tail = true;
        } else if (word == "out" && c.has_tail) {
            // A copy, so that when the word is neither `echo` nor `count` the bytes can still be
            // read from `at`.
            size_t mark = at;
            const std::string kind = next_word(line, mark);
            if (kind == "echo") {
                // A typed line shows with its own '\r', and the "\r\n" of the program's new line
                // follows: `out echo a.txt` stands for "a.txt\r\r\n".
                c.output += next_word(line, mark) + "\r\r\n";
            } else if (kind == "count") {
                c.output += counted(std::stoi(next_word(line, mark)));
            } else {
                c.output += parse_bytes(line, at, where);
            }
        } else if (word == "absent" && c.has_tail) {
            c.absent.push_back(next_word(line, at));
        } else {
            // Known words on the wrong side of the tail end up here too, such as `out` before it
            // or `dir` behind it.
            bad_line(where, "unexpected '" + word + "'");
        }
    }
    // The check at each `case` line looks at the one before, so the last case of a file needs its
    // own.
    if (current != nullptr && !current->has_tail) bad_line(current->where, "the case has no tail");
}

std::vector<Case> load_cases() {
    std::vector<std::filesystem::path> files;
    // COPY_CASES names another folder of cases, to try new ones out.
    const char* folder = std::getenv("COPY_CASES");
    for (const auto& item :
         std::filesystem::directory_iterator(folder != nullptr ? folder : COPY_CASES_DIR))
        if (item.path().extension() == ".cases") files.push_back(item.path());
    // A directory is listed in no fixed order; sorting keeps the order of the tests, and which of
    // two cases of one name counts as the second, the same from run to run.
    std::sort(files.begin(), files.end());
    std::vector<Case> cases;
    for (const auto& path : files) {
        std::vector<Case> read;
        try {
            parse_file_of_cases(path, read);
        } catch (const BadLine& bad) {
            Case unreadable;
            unreadable.name = "unreadable_" + path.stem().string();
            unreadable.where = path.filename().string();
            unreadable.unreadable = bad.text;
            // Replaces the cases already read from this file, so a table with a bad line runs none
            // of them and fails once, with the line in its message.
            read.assign(1, unreadable);
        }
        cases.insert(cases.end(), read.begin(), read.end());
    }
    std::set<std::string> names;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Test names within a suite must differ, so a repeated one cannot just be passed on. It is
        // renamed by its index and marked unreadable, which makes it fail with the reason.
        if (names.insert(cases[i].name).second) continue;
        cases[i].unreadable = cases[i].where + ": a second case named " + cases[i].name;
        cases[i].name = "duplicate_" + std::to_string(i);
    }
    return cases;
}

std::string dos_path(const std::string& name) {
    return "c:/" + name;
}

// Names as DOS compares them: without regard to case, since the Linux host
// may keep a spelling found on its disk.
std::string folded(std::string name) {
    // The cast matters: tolower is undefined for a negative value, which a plain char above 0x7F
    // may be.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Every file and directory under the root, relative, with '/'.
void walk(const std::string& relative, std::map<std::string, bool>& tree) {
    for (const std::string& name : sim::list_dir(dos_path(relative))) {
        const std::string child = relative.empty() ? name : relative + "/" + name;
        // sim::file gives nothing for a directory, and the name was just listed, so what has no
        // file is taken for one.
        const bool directory = !sim::file(dos_path(child));
        tree[folded(child)] = directory;
        if (directory) walk(child, tree);
    }
}

// The map is sorted by name, so equal trees give equal text, and a failure shows both lists whole.
// The '/' keeps a directory from passing for a file of the same name.
std::string describe(const std::map<std::string, bool>& tree) {
    std::string out;
    for (const auto& [name, directory] : tree) out += " " + name + (directory ? "/" : "");
    return out;
}

// A failing case names itself by its place in the table.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.where;
}

class CommandCase : public ::testing::TestWithParam<Case> {};

// Whether a '-' of the tail is a name's own: one that starts no switch,
// which only the Linux configuration's rule reads so.
bool dash_in_a_name(const std::string& tail) {
    // True while reading the letters behind a dash that starts a switch. In "-a-b" the second dash
    // follows such letters and starts another switch; in "x-y" it follows a name's letter, so the
    // answer is true.
    bool group = false;
    for (size_t at = 0; at < tail.size(); ++at) {
        const char ch = tail[at];
        const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        // Worked out before the next line, where the dash itself, not being a letter, would clear
        // `group`.
        const bool behind_group = group && at > 0 && letter(tail[at - 1]);
        if (!letter(ch)) group = false;
        if (ch != '-') continue;
        if (at != 0 && tail[at - 1] != ' ' && tail[at - 1] != '\t' && !behind_group) return true;
        group = true;
    }
    return false;
}

TEST_P(CommandCase, RunsOnTheSimulatedMachine) {
    const Case& c = GetParam();
    ASSERT_TRUE(c.unreadable.empty()) << c.unreadable;
    SCOPED_TRACE(c.where + " tail:" + c.tail);
    if (!DASHES_IN_NAMES && dash_in_a_name(c.tail))
        GTEST_SKIP() << "a dash inside a name is a switch in the DOS configuration";
    // The machine is shared by every case in this process, so files and scripts of the one before
    // must go first.
    sim::reset();
    sim::set_switch_char('-');
    for (const Entry& entry : c.setup) {
        if (entry.directory) {
            sim::make_dir(dos_path(entry.name));
            continue;
        }
        const uint8_t attributes =
            kArchive | (entry.read_only ? kReadOnly : 0) | (entry.hidden ? kHidden : 0);
        sim::put_file(dos_path(entry.name), entry.bytes, attributes, kFixtureDate, kFixtureTime);
    }
    // Scripted only where the table says so; an empty string in the table still counts as a
    // script.
    if (c.has_input) sim::script_console_input(c.input);
    if (c.has_keys) sim::script_keys(c.keys);

    // DOS hands a program its tail with the blank that follows the command's name.
    const sim::Run run = sim::run(" " + c.tail);
    expect_bytes(run.output, c.output);
    EXPECT_EQ(run.exit_code, 0);

    // The tree afterwards: what was made, less what is gone, plus what is new.
    std::map<std::string, bool> expected;
    // The setup files that no later line speaks of: they must come through the run with their
    // bytes, flags and stamp as they were. The pointers lead into c.setup, which outlives the map.
    std::map<std::string, const Entry*> unchanged;
    for (const Entry& entry : c.setup) {
        expected[folded(entry.name)] = entry.directory;
        if (!entry.directory) unchanged[folded(entry.name)] = &entry;
    }
    for (const Entry& entry : c.after) {
        expected[folded(entry.name)] = false;
        // A file described behind the tail is checked against that description further down, not
        // against its setup.
        unchanged.erase(folded(entry.name));
    }
    for (const std::string& name : c.absent) {
        // Takes out this one name; when a directory goes, what was in it needs `absent` lines of
        // its own.
        expected.erase(folded(name));
        unchanged.erase(folded(name));
    }
    std::map<std::string, bool> tree;
    walk("", tree);
    EXPECT_EQ(describe(tree), describe(expected));

    for (const auto& [name, entry] : unchanged) {
        SCOPED_TRACE("unchanged " + name);
        const auto file = sim::file(dos_path(name));
        // A missing file has failed the comparison of the trees already; going on would read
        // through an empty result.
        if (!file) continue;
        expect_bytes(file->bytes, entry->bytes);
        // The archive bit is masked out: every fixture file starts with it, but the table has no
        // flag to speak of it.
        EXPECT_EQ(file->attributes & (kReadOnly | kHidden),
                  (entry->read_only ? kReadOnly : 0) | (entry->hidden ? kHidden : 0));
        EXPECT_EQ(file->date, kFixtureDate);
        EXPECT_EQ(file->time, kFixtureTime);
    }
    for (const Entry& entry : c.after) {
        SCOPED_TRACE("afterwards " + entry.name);
        const auto file = sim::file(dos_path(entry.name));
        if (!file) continue;
        expect_bytes(file->bytes, entry.bytes);
        EXPECT_EQ((file->attributes & kReadOnly) != 0, entry.read_only);
        EXPECT_EQ((file->attributes & kHidden) != 0, entry.hidden);
        // Both halves must agree, so a changed time alone makes the stamp a new one.
        const bool same = file->date == kFixtureDate && file->time == kFixtureTime;
        if (entry.date != Entry::Date::any) {
            // One comparison serves both flags: with `new-date` the right side is false, so a file
            // that still has the fixture's stamp fails.
            EXPECT_EQ(same, entry.date == Entry::Date::same)
                << "date " << file->date << " time " << file->time;
        }
    }
}

// load_cases runs while the tests are being registered, before one of them starts. That is why a
// bad table is turned into a failing case there instead of being reported on the spot.
INSTANTIATE_TEST_SUITE_P(Table, CommandCase, ::testing::ValuesIn(load_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

}  // namespace
