// Destination naming: every pattern form, the parts of a name that never
// change, and the limits of the work area and the target.
#include "copy/dest_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "copy/command_storage.h"
#include "sim/sim.h"
#include "sys/name_bytes.h"
#include "sys/settings.h"

namespace {

struct Filled {
    bool fitted;
    std::string target;
};

// The target sits in a PATH_SIZE buffer with a guard behind it, so a write
// past the buffer shows.
Filled filled(const std::string& pattern, const std::string& source) {
    struct {
        char target[PATH_SIZE];
        char guard[16];
    } area;
    std::memset(&area, 'U', sizeof area);
    EXPECT_LT(pattern.size(), PATH_SIZE);
    std::memcpy(area.target, pattern.c_str(), pattern.size() + 1);
    const bool fitted = make_dest_name(area.target, source.c_str()) == 0;
    EXPECT_EQ(std::string(area.guard, sizeof area.guard), std::string(sizeof area.guard, 'U'));
    return {fitted, std::string(area.target, strnlen(area.target, PATH_SIZE))};
}

class DestName : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::reset();
        sim::enter_program();
    }
};

TEST_F(DestName, FillsTheLastComponentFromTheSource) {
    struct Case {
        const char* source;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"x.txt", "*.*", "x.txt"},
        {"x.txt", "*.bak", "x.bak"},
        {"x.txt", "*", "x"},
        {"readme", "*.*", "readme."},
        {"readme", "*.", "readme."},
        {"readme", "*.bak", "readme.bak"},
        {"readme", "????????.bak", "readme.bak"},
        {"abcdef.txt", "???.bak", "abc.bak"},
        {"abc.doc", "x*.txt", "xbc.txt"},
        {"xyz", "a?c", "ayc"},
        {"a.txt", "*.?", "a.t"},
        {"ab.c", "abcdefg?.txt", "abcdefg.txt"},
        {"c:\\x\\a.txt", "d:\\sub\\*.bak", "d:\\sub\\a.bak"},
        {"x.all", "*.lst", "x.lst"},
        // Only the last component is filled; the source's directories and
        // drive never appear.
        {"d:\\deep\\dir\\name.ext", "*.*", "name.ext"},
        {"c:a.txt", "b:*.old", "b:a.old"},
        // Every '.' after the first belongs to the extension.
        {"archive.tar.gz", "*.*", "archive.tar.gz"},
        {"archive.tar.gz", "*.bak", "archive.bak"},
        {"archive.tar.gz", "x*.*", "xrchive.tar.gz"},
        {"a.tar.gz", "*.???", "a.tar"},
        {"", "*.bak", ".bak"},
        // Wildcards only in the directories: the literal component stays.
        {"x.txt", "d?r\\y.txt", "d?r\\y.txt"},
    };
    for (const Case& c : cases) {
        const Filled out = filled(c.pattern, c.source);
        EXPECT_TRUE(out.fitted) << c.source << " into " << c.pattern;
        EXPECT_EQ(out.target, c.expected) << c.source << " into " << c.pattern;
    }
}

// On Linux a name's escaped byte (0xFF and the byte with bit 7 set) is one
// character: '?' and a literal take it whole, never half of it. The DOS
// build has no escapes, and every byte is a character.
TEST_F(DestName, TakesAnEscapedByteAsOneCharacter) {
    struct Case {
        const char* source;
        const char* pattern;
        const char* escaped;  // with escapes
        const char* bytes;    // without
    };
    const Case cases[] = {
        {"a\xFF\xA0"
         "b",
         "???",
         "a\xFF\xA0"
         "b",
         "a\xFF\xA0"},
        {"\xFF\xFF"
         "b.txt",
         "?x.*",
         "\xFF\xFF"
         "x.txt",
         "\xFFx.txt"},
        {"ab.txt", "\xFF\xA0*.*",
         "\xFF\xA0"
         "b.txt",
         "\xFF\xA0.txt"},
        {"\xFF\xBA"
         "c.d",
         "x?y.*", "xcy.d", "x\xBAy.d"},
        {"a\xFF", "??", "a\xFF", "a\xFF"},  // a lone 0xFF is a byte of its own
    };
    for (const Case& c : cases) {
        const Filled out = filled(c.pattern, c.source);
        EXPECT_TRUE(out.fitted);
        EXPECT_EQ(out.target, NAME_ESCAPES ? c.escaped : c.bytes)
            << sim::escaped(c.source) << " into " << sim::escaped(c.pattern);
    }
}

TEST_F(DestName, LeavesTheTargetAloneWithoutWildcardOrSourceComponent) {
    const std::string long_plain(PATH_SIZE - 1, 'n');
    const struct {
        std::string pattern;
        std::string source;
    } cases[] = {
        {"d:\\sub\\file.txt", "other.doc"},
        {long_plain, "x.txt"},   // no wildcard: unchanged whatever its length
        {"*.bak", "c:\\dir\\"},  // the source names a directory, not a file
    };
    for (const auto& c : cases) {
        const Filled out = filled(c.pattern, c.source);
        EXPECT_TRUE(out.fitted) << c.pattern;
        EXPECT_EQ(out.target, c.pattern);
    }
}

TEST_F(DestName, FollowsTheSwitchCharactersPathSeparator) {
    path_separator[0] = '/';
    EXPECT_EQ(filled("d:/sub/*.bak", "c:/x/a.txt").target, "d:/sub/a.bak");
    // A backslash is then an ordinary character of the component.
    EXPECT_EQ(filled("*.*", "dir\\x.txt").target, "dir\\x.txt");
}

TEST_F(DestName, RefusesWhatWouldNotFitAndChangesNothing) {
    // The pattern's component: 13 characters fit the work area, 14 do not.
    EXPECT_EQ(filled("d:\\abcdefghij*.*", "x.txt").target, "d:\\abcdefghij.txt");
    const Filled too_long_pattern = filled("d:\\abcdefghijk*.*", "x.txt");
    EXPECT_FALSE(too_long_pattern.fitted);
    EXPECT_EQ(too_long_pattern.target, "d:\\abcdefghijk*.*");

    // The result: PATH_SIZE - 1 characters fit, PATH_SIZE do not.
    const std::string dirs = "c:\\" + std::string(PATH_SIZE - 7, 'd') + "\\";  // 85 characters
    const struct {
        std::string source;
        bool fits;
    } results[] = {{"ab", true}, {"abc", false}, {std::string(200, 's'), false}};
    for (const auto& r : results) {
        const Filled out = filled(dirs + "*", r.source);
        EXPECT_EQ(out.fitted, r.fits) << r.source;
        EXPECT_EQ(out.target, r.fits ? dirs + r.source : dirs + "*") << r.source;
    }
}

}  // namespace
