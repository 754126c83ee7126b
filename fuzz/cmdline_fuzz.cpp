// Any bytes through the command-line analysis: the option parser, the name
// splitting and the path routines stay inside their text, every scan ends,
// and what they return lies within the text they were given.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "cmdline/paths.h"
#include "cmdline/tokens.h"
#include "sim/sim.h"
#include "sys/settings.h"

namespace {

// Longer than the DOS layout's line, so its limits are crossed too; the
// Linux configuration's 4,096-character line is the end-to-end tests' to
// cross.
constexpr size_t kMaxText = 300;

// A text in a heap block of exactly its length, its NUL and `room` bytes,
// so the address checker sees any step past them.
struct Block {
    Block(const std::string& text, size_t room = 0)
        : length(text.size()), data(new char[text.size() + 1 + room]) {
        std::memcpy(data.get(), text.c_str(), text.size() + 1);
    }
    char* get() { return data.get(); }
    char* end() { return data.get() + length; }
    bool holds(const char* at) const { return at >= data.get() && at <= data.get() + length; }
    size_t length;
    std::unique_ptr<char[]> data;
};

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "cmdline_fuzz: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) fault(what);
}

bool is_blank(char ch) {
    return ch == ' ' || ch == '\t';
}

bool is_ascii_letter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// Where switches start. '/' starts one anywhere; with '-' a dash starts one
// only at the start, after a blank or a tab, or right behind the letters of
// a group ('-a-b'), and is a name's own character everywhere else.
std::vector<bool> switch_starts(const std::string& text) {
    std::vector<bool> starts(text.size());
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool behind_group = open && i > 0 && is_ascii_letter(text[i - 1]);
        if (!is_ascii_letter(text[i])) open = false;
        if (text[i] != switch_char) continue;
        if (switch_char == '-' && i > 0 && !is_blank(text[i - 1]) && !behind_group) continue;
        starts[i] = true;
        open = true;
    }
    return starts;
}

// A switch directly followed by a name character ('/b1', '/1x'): the name
// before it ends on that character, so the two splittings part there by
// design.
bool has_glued_switch(const std::string& text) {
    Block block(text);
    const std::vector<bool> starts = switch_starts(text);
    for (size_t i = 0; i < text.size(); ++i) {
        if (!starts[i]) continue;
        char* at = block.get() + i;
        const uint8_t after = static_cast<uint8_t>(*skip_switch(at));
        if (after > 0x20 && std::strchr("+=,", after) == nullptr) return true;
    }
    return false;
}

bool has_stray_control(const std::string& text) {
    for (const char ch : text) {
        if (static_cast<uint8_t>(ch) < 0x20 && ch != '\t') return true;
    }
    return false;
}

void fuzz_options(const std::string& text) {
    static const char* const sets[] = {"vszcab", "vszc", "ab"};
    for (const char* letters : sets) {
        for (const uint8_t mode : {OPTIONS_STRICT, OPTIONS_LENIENT}) {
            Block block(text);
            OptionMask mask = 0xFFFF;
            const int16_t result = parse_options(mode, &mask, letters, block.get());
            check(result == 0 || (result == -1 && mode == OPTIONS_STRICT),
                  "parse_options: a result other than 0 or -1");
            check(mask >> std::strlen(letters) == 0, "parse_options: a bit beyond its letters");
            // Switches are blanked, never cut: the text keeps its length.
            check(std::strlen(block.get()) == text.size(),
                  "parse_options: the text changed length");
            if (mode == OPTIONS_LENIENT && std::strcmp(letters, "vszcab") == 0) {
                // The parser takes the switches the splitting steps over, and
                // leaves every dash of a name where it was.
                const std::vector<bool> starts = switch_starts(text);
                for (size_t i = 0; i < text.size(); ++i) {
                    if (text[i] == '-' && !starts[i])
                        check(block.get()[i] == '-', "parse_options: took a dash inside a name");
                    if (starts[i] && i + 1 < text.size() &&
                        std::strchr("vszcabVSZCAB", text[i + 1]) != nullptr)
                        check(block.get()[i] != switch_char, "parse_options: left a switch");
                }
            }
            if (result == 0 && mode == OPTIONS_LENIENT) {
                // A second pass finds nothing the first one left.
                OptionMask again = 0xFFFF;
                parse_options(mode, &again, letters, block.get());
                check(again == 0, "parse_options: a switch survived its own pass");
            }
        }
    }
}

void fuzz_tokens(const std::string& text) {
    {
        Block block(text);
        remove_blanks(block.get());
        std::string expected;
        for (const char ch : text) {
            if (!is_blank(ch)) expected += ch;
        }
        check(expected == block.get(), "remove_blanks: not the text without its blanks");
    }
    {
        Block block(text);
        check(skip_blanks(block.get()) <= block.end(), "skip_blanks: past the end");
    }

    Block counted(text);
    uint8_t count = 0xFF;
    char* last = count_names(counted.get(), &count);
    check(counted.holds(last), "count_names: the last name lies outside the text");
    check(text == counted.get(), "count_names: the text changed");
    // The count is 8 bits wide, enough for any line the program reads.
    if (text.size() <= 0xFF) {
        check((count == 0) == text.empty(), "count_names: no names in a text that has some");
        check(count <= text.size(), "count_names: more names than bytes");
    }

    // The names one by one from the front, as the copy command takes them.
    Block split(text);
    char* at = split.get();
    char* last_start = at;
    size_t names = 0;
    while (*at != '\0') {
        check(names <= text.size(), "next_name: the names never end");
        last_start = at;
        char separator = 'x';
        char* next = next_name(at, &separator);
        check(split.holds(next), "next_name: the next name lies outside the text");
        check(next >= at, "next_name: stepped backwards");
        check(std::strchr("+=, ", separator) != nullptr || separator == '\0',
              "next_name: not a separator");
        check(std::strlen(at) <= static_cast<size_t>(split.end() - at),
              "next_name: the name runs past the text");
        ++names;
        at = next;
    }
    // On a line without control characters, as the copy command hands it
    // over, both splittings agree on the names and the last one.
    if (!has_stray_control(text) && !has_glued_switch(text) && !text.empty() &&
        text.size() <= 0xFF) {
        check(names == count, "next_name and count_names count differently");
        check(last_start - split.get() == last - counted.get(),
              "next_name and count_names disagree on the last name");
    }
}

void fuzz_paths(const std::string& text) {
    {
        Block block(text);
        check(has_wildcard(block.get()) == (text.find_first_of("*?") != std::string::npos),
              "has_wildcard");
        check(block.holds(final_component(block.get())), "final_component: outside the text");
        const char* suffix = password_suffix(block.get());
        check(suffix == block.get() + std::min(text.find(';'), text.size()), "password_suffix");
        (void)is_drive_pair(block.get(), "b:x");
        (void)is_drive_pair("a:x", block.get());
    }
    {
        Block block(text);
        if (is_file_name(block.get()))
            check(!text.empty() && text.find_first_of("*?") == std::string::npos,
                  "is_file_name: true for an empty name or a pattern");
        check(text == block.get(), "is_file_name: the text changed");
    }
    {
        Block block(text);
        if (is_device_name(block.get())) {
            check(device_index <= kDevNul, "is_device_name: no such device");
            check(text == block.get() || text == std::string(block.get()) + ":",
                  "is_device_name: more than the colon dropped");
        } else {
            check(text == block.get(), "is_device_name: changed a name it refused");
        }
    }
    {
        Block block(text, 4);
        expand_directory(block.get());
        const std::string result = block.get();
        check(result == text || result == text + "*.*" || result == text + path_separator + "*.*",
              "expand_directory: not the name, or the name with its pattern");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char sw = (data[0] & 1) != 0 ? '-' : '/';
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, std::min(text.find('\0'), kMaxText));

    // A small machine for the names the path routines ask about.
    sim::reset();
    sim::set_switch_char(sw);
    sim::make_dir("\\sub");
    sim::put_file("\\a.txt", "a");
    sim::put_file("\\sub\\b.txt", "b");
    sim::enter_program();
    if (switch_char != sw) fault("the switch character was not taken");

    fuzz_options(text);
    fuzz_tokens(text);
    fuzz_paths(text);
    return 0;
}
