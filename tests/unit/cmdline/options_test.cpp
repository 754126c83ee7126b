// Option switches: which letters are switches, what erasing leaves behind,
// and the strict message.
#include "cmdline/options.h"

#include <iterator>
#include <vector>

#include "fixture.h"
#include "util/limits.h"

namespace {

struct OptionCase {
    char sw;
    const char* letters;
    std::string text;
    std::string left;  // the text afterwards
    OptionMask mask;
};

TEST_F(CmdlineTest, LenientFindsSwitchesAndLeavesTheRest) {
    const OptionCase cases[] = {
        {'/', "vszc", "a.txt b.txt /v", "a.txt b.txt   ", 1},
        {'/', "vszc", "/vs", "   ", 3},
        {'/', "vszc", "/v/s", "    ", 3},
        {'/', "vszc", "/V", "  ", 1},
        // The rest of a group stays a switch for a later letter set.
        {'/', "vszc", "/va", " /a", 1},
        {'/', "vszc", "/qv", "/q ", 1},
        // A nine ends a group, any other digit or a tab does not.
        {'/', "vszc", "/v9", "  9", 1},
        {'/', "vszc", "/v1", " /1", 1},
        {'/', "vszc", "/v\tx", " /\tx", 1},
        // Letters not behind a switch character are no switches.
        {'/', "vszc", "vs.txt b", "vs.txt b", 0},
        {'/', "vszc", "a.txt/v", "a.txt  ", 1},
        {'/', "vszc", "x /", "x /", 0},
        {'/', "vszc", "x / v /1", "x / v /1", 0},
        {'/', "vszc", "/\xC1 /\xE1", "/\xC1 /\xE1", 0},
        {'/', "vszcab", "/b /cz", "      ", 0x2C},
        {'/', "ab", "x  /ab", "x     ", 3},
        {'-', "vszc", "-v /s", "   /s", 1},
        {'-', "vszc", "-v-", "  -", 1},
        {'/', "vszc", "a+/v", "a+  ", 1},
    };
    // With '-' on Linux a dash starts a switch only at the start, after a
    // blank or a tab, or right behind a group; inside a name it is the
    // name's. The DOS rule makes it a switch wherever it stands.
    const OptionCase linux_cases[] = {
        {'-', "vszc", "my-notes.txt x-v", "my-notes.txt x-v", 0},
        {'-', "vszc", "/home/jean-luc/a\t-v", "/home/jean-luc/a\t  ", 1},
        {'-', "vszcab", "-a-v x", "     x", 0x11},
        {'-', "vszc", "-v9-c x", "  9-c x", 1},
        {'-', "vszc", "a+-v", "a+-v", 0},
        {'-', "vszc", "--v", "--v", 0},
    };
    const OptionCase dos_cases[] = {
        {'-', "vszc", "x-v", "x  ", 1},
        {'-', "vszc", "a+-v", "a+  ", 1},
    };
    std::vector<OptionCase> all(std::begin(cases), std::end(cases));
    if (DASHES_IN_NAMES) {
        all.insert(all.end(), std::begin(linux_cases), std::end(linux_cases));
    } else {
        all.insert(all.end(), std::begin(dos_cases), std::end(dos_cases));
    }
    for (const OptionCase& c : all) {
        fresh_machine(c.sw);
        Text text(c.text);
        OptionMask mask = 0xFFFF;
        EXPECT_EQ(parse_options(OPTIONS_LENIENT, &mask, c.letters, text.get()), 0);
        EXPECT_EQ(text.bytes(), c.left)
            << sim::escaped(c.text) << " left " << sim::escaped(text.bytes());
        EXPECT_EQ(mask, c.mask) << sim::escaped(c.text);
        EXPECT_EQ(sim::console_output(), "");
    }
}

TEST_F(CmdlineTest, TheTextsFirstDashReadsAsItStandsInItsLine) {
    if (!DASHES_IN_NAMES) GTEST_SKIP() << "a dash is a switch wherever it stands";
    // A piece of a line starts where a name begins: a dash there is a switch
    // behind a blank and part of the name behind a separator.
    const std::pair<char, std::string> cases[] = {{' ', "   x"}, {'+', "-b x"}, {',', "-b x"}};
    for (const auto& [before, left] : cases) {
        fresh_machine('-');
        Text text("-b x");
        OptionMask mask = 0xFFFF;
        parse_options(OPTIONS_LENIENT, &mask, "ab", text.get(), before);
        EXPECT_EQ(text.bytes(), left) << "behind " << sim::escaped({before});
        EXPECT_EQ(mask, before == ' ' ? 2 : 0);
    }
}

TEST_F(CmdlineTest, LenientPassesChainOverOneLine) {
    // The command-wide pass leaves the per-name letters of a group readable.
    Text text("x /vab");
    OptionMask mask = 0;
    parse_options(OPTIONS_LENIENT, &mask, "vszc", text.get());
    EXPECT_EQ(mask, 1);
    EXPECT_EQ(text.bytes(), "x  /ab");
    parse_options(OPTIONS_LENIENT, &mask, "ab", text.get());
    EXPECT_EQ(mask, 3);
    EXPECT_EQ(text.bytes(), "x     ");
}

struct StrictCase {
    char sw;
    std::string text;
    int16_t result;
    OptionMask mask;
    std::string shown;
};

TEST_F(CmdlineTest, StrictRefusesAnUnknownLetterWithItsMessage) {
    const StrictCase cases[] = {
        {'/', "/vq", -1, 1, "Invalid option:  `/q'"},
        {'/', "a /V /Q", -1, 1, "Invalid option:  `/q'"},
        {'/', "/vszcab x", 0, 63, ""},
        {'/', "a.txt b.txt", 0, 0, ""},
        {'/', "x -q", 0, 0, ""},
        {'-', "x -q", -1, 0, "Invalid option:  `-q'"},
        // On Linux a dash inside a name is the name's; the DOS rule reads a
        // switch there.
        DASHES_IN_NAMES ? StrictCase{'-', "/etc/os-release x-q", 0, 0, ""}
                        : StrictCase{'-', "/etc/os-release x-q", -1, 0, "Invalid option:  `-r'"},
        {'-', "-b-q", -1, 0x20, "Invalid option:  `-q'"},
        // Where a dash inside a name is the name's, a dash alone is a switch
        // without its letter: refused, so that no name joins or moves. The
        // DOS rule reads nothing there, and a lone '/' stays nothing.
        DASHES_IN_NAMES ? StrictCase{'-', "sub/n.txt -", -1, 0, "Invalid option:  `-'"}
                        : StrictCase{'-', "sub/n.txt -", 0, 0, ""},
        DASHES_IN_NAMES ? StrictCase{'-', "-\tb.txt", -1, 0, "Invalid option:  `-'"}
                        : StrictCase{'-', "-\tb.txt", 0, 0, ""},
        DASHES_IN_NAMES ? StrictCase{'-', "a b -1", -1, 0, "Invalid option:  `-1'"}
                        : StrictCase{'-', "a b -1", 0, 0, ""},
        // An escape behind it is shown whole.
        DASHES_IN_NAMES ? StrictCase{'-', "b -\xFF\xA0", -1, 0, "Invalid option:  `-\xFF\xA0'"}
                        : StrictCase{'-', "b -\xFF\xA0", 0, 0, ""},
        {'-', "./- b", 0, 0, ""},
        {'/', "x /", 0, 0, ""},
    };
    for (const StrictCase& c : cases) {
        fresh_machine(c.sw);
        Text text(c.text);
        OptionMask mask = 0xFFFF;
        EXPECT_EQ(parse_options(OPTIONS_STRICT, &mask, "vszcab", text.get()), c.result)
            << sim::escaped(c.text);
        EXPECT_EQ(mask, c.mask) << sim::escaped(c.text);
        const std::string shown = sim::console_output();
        EXPECT_EQ(shown, c.shown) << sim::escaped(c.text) << " showed " << sim::escaped(shown);
    }
}

TEST_F(CmdlineTest, CharToLowerKnowsOnlyAsciiLetters) {
    const char cases[][2] = {{'A', 'a'}, {'Z', 'z'}, {'m', 'm'},       {'@', '@'},
                             {'[', '['}, {'1', '1'}, {'\xC1', '\xC1'}, {'\xE1', '\xE1'}};
    for (const auto& c : cases) EXPECT_EQ(char_to_lower(c[0]), c[1]) << sim::escaped({c[0]});
}

}  // namespace
