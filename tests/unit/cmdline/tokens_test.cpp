// Argument tokens: blanks, the count of names and the cutting of one name.
#include "cmdline/tokens.h"

#include <iterator>
#include <vector>

#include "fixture.h"
#include "util/limits.h"

namespace {

TEST_F(CmdlineTest, SkipBlanksStopsAtTheFirstOtherCharacter) {
    const std::pair<std::string, size_t> cases[] = {
        {"\t \tx", 3}, {"\r", 0}, {"  \r x", 2}, {"", 0}, {"   ", 3}, {"\x1a", 0},
    };
    for (const auto& [text, at] : cases) {
        Text t(text);
        EXPECT_EQ(skip_blanks(t.get()) - t.get(), static_cast<ptrdiff_t>(at)) << sim::escaped(text);
    }
}

TEST_F(CmdlineTest, RemoveBlanksDeletesSpacesAndTabsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"b   ", "b"},
        {" a \t b\t", "ab"},
        {"", ""},
        {" \t ", ""},
        {"a\x01 b",
         "a\x01"
         "b"},
    };
    for (const auto& [text, left] : cases) {
        Text t(text);
        remove_blanks(t.get());
        EXPECT_EQ(t.str(), left) << sim::escaped(text) << " left " << sim::escaped(t.str());
    }
}

struct CountCase {
    char sw;
    std::string text;
    int count;
    size_t last;  // where the last name begins
};

TEST_F(CmdlineTest, CountNamesFindsTheCountAndTheLastName) {
    const CountCase cases[] = {
        {'/', "a+b c", 3, 4},
        {'/', "a /b+c /a d", 3, 10},
        {'/', "a+,,", 3, 3},
        {'/', "a++b", 3, 3},
        {'/', "", 0, 0},
        {'/', "a,", 1, 0},
        {'/', ",,", 2, 1},
        {'/', "x+", 1, 0},
        {'/', "a\tb", 2, 2},
        // A switch behind a name belongs to it; one where a name begins is a
        // name of its own.
        {'/', "a /b", 1, 0},
        {'/', "a.txt/b c", 2, 8},
        {'/', "a + /b c", 3, 7},
        {'/', "/b x", 2, 3},
        {'/', "a /", 1, 0},
        {'/', "a / b", 2, 4},
        {'-', "a -b c", 2, 5},
        {'-', "a /b c", 3, 5},
        // The letters of a group belong to its switch; anything else after
        // the switch character is stepped over alone.
        {'/', "x+y /ab", 2, 2},
        {'/', "a /ab b", 2, 6},
        {'/', "a /1 b", 2, 5},
        {'/', "a /a.txt", 2, 4},
        // A stray control character is an empty name the count steps over.
        {'/', "\x1a", 1, 0},
        {'/', "a\x1a", 2, 1},
        {'/', "a \x01 b", 3, 4},
        {'/', "a\r", 2, 1},
    };
    // On Linux a dash inside a name, or right behind a separator, is the
    // name's.
    const CountCase linux_cases[] = {
        {'-', "my-notes.txt out-dir/x", 2, 13},
        {'-', "a-b -a-b c", 2, 9},
        {'-', "a+-b", 2, 2},
        {'-', "a -9-b", 2, 4},
    };
    std::vector<CountCase> all(std::begin(cases), std::end(cases));
    if (DASHES_IN_NAMES) all.insert(all.end(), std::begin(linux_cases), std::end(linux_cases));
    for (const CountCase& c : all) {
        fresh_machine(c.sw);
        Text t(c.text);
        uint8_t count = 0xFF;
        char* last = count_names(t.get(), &count);
        EXPECT_EQ(count, c.count) << sim::escaped(c.text);
        EXPECT_EQ(last - t.get(), static_cast<ptrdiff_t>(c.last)) << sim::escaped(c.text);
        EXPECT_EQ(t.bytes(), c.text) << "changed " << sim::escaped(c.text);
    }
}

struct NextCase {
    char sw;
    std::string text;
    char separator;
    size_t next;        // where the next name begins
    std::string after;  // every byte of the text afterwards
};

TEST_F(CmdlineTest, NextNameCutsOneNameWithItsSwitches) {
    using namespace std::string_literals;
    const NextCase cases[] = {
        {'/', "a.txt+b.txt c:", '+', 6, "a.txt\0b.txt c:"s},
        {'/', "a.txt /b + b.txt", '+', 11, "a.txt /b\0+ b.txt"s},
        {'/', "a.txt b.txt", ' ', 6, "a.txt\0b.txt"s},
        {'/', "a.txt", '\0', 5, "a.txt"},
        {'/', ",b", ',', 1, "\0b"s},
        {'/', " a", ' ', 1, "\0a"s},
        {'/', "a,", ',', 2, "a\0"s},
        {'/', "a =b", '=', 3, "a\0=b"s},
        {'/', "a.txt/b", '\0', 7, "a.txt/b"},
        {'/', "a /b+c", '+', 5, "a /b\0c"s},
        {'/', "a /b /a  c", ' ', 9, "a /b /a\0 c"s},
        {'/', "a /", '\0', 3, "a /"},
        {'/', "", '\0', 0, ""},
        {'-', "a -b c", ' ', 5, "a -b\0c"s},
        {'-', "a /b c", ' ', 2, "a\0/b c"s},
        {'-', "a-b -a-b c", ' ', 9, "a-b -a-b\0c"s},
        {'-', "a+-b", '+', 2, "a\0-b"s},
        {'/', "a /ab+c", '+', 6, "a /ab\0c"s},
        // A name that begins at a stray control character is empty and the
        // line ends there.
        {'/',
         "\x1a"
         "b",
         ' ', 0, "\0b"s},
    };
    for (const NextCase& c : cases) {
        fresh_machine(c.sw);
        Text t(c.text);
        char separator = 'x';
        char* next = next_name(t.get(), &separator);
        EXPECT_EQ(separator, c.separator) << sim::escaped(c.text);
        EXPECT_EQ(next - t.get(), static_cast<ptrdiff_t>(c.next)) << sim::escaped(c.text);
        EXPECT_EQ(t.bytes(), c.after)
            << sim::escaped(c.text) << " left " << sim::escaped(t.bytes());
    }
}

TEST_F(CmdlineTest, NamesOfALineComeOneByOne) {
    // The walk of a concatenation: each call starts where the last one ended.
    Text t("a /b+ b.txt , c");
    std::string names;
    std::string separators;
    char* at = t.get();
    for (char separator = '+'; separator != '\0';) {
        char* name = at;
        at = next_name(at, &separator);
        names += std::string(name) + "|";
        separators += separator == '\0' ? '0' : separator;
    }
    EXPECT_EQ(names, "a /b|b.txt|c|");
    EXPECT_EQ(separators, "+,0");
}

}  // namespace
