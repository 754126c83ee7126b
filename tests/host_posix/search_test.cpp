// The directory search: the DOS matching and attribute rules, the snapshot
// in name order, devices, and the errors that end a search.
#include "fixture.h"
#include "posix/base/escapes.h"
#include "posix/files/path_text.h"

namespace {

std::vector<std::string> search(const char* pattern, uint16_t attributes, uint8_t* error) {
    std::vector<std::string> names;
    FindData area{};
    host::Answer a = host::find_first(pattern, attributes, &area);
    *error = a.error;
    while (a.error == 0) {
        // As the Linux names are, their escaped bytes turned back.
        std::string name = area.name;
        posix::unescape_name(&name);
        names.push_back(name);
        a = host::find_next(&area);
        if (a.error != 0) {
            EXPECT_EQ(a.error, kNoMoreFiles);
        }
    }
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

TEST_F(PosixHost, SearchesMatchAsDosDoesInNameOrder) {
    for (const char* f : {"b.txt", "A.TXT", "abc", "abc.txt", "ab", "noext", ".hidden",
                          "long name; with+commas,.text", "c.TXT.bak"}) {
        write_file(f, "");
    }
    fs::create_directories(path("Sub"));
    // A link to a character device and a link to nothing both carry the .txt extension, yet no row
    // below lists them.
    fs::create_symlink("/dev/null", path("dev.txt"));
    fs::create_symlink(path("gone"), path("broken.txt"));
    // A pattern without a dot asks for names without an extension, so "*" leaves out b.txt while
    // "*.*" takes noext too. What follows a ';' is dropped in "*.txt;pw", but "long*;*.*" has to
    // match as a whole: cut at the ';' it would be "long*", which has no extension and would miss
    // the .text name.
    struct Case {
        const char* pattern;
        uint16_t attributes;
        const char* names;
    } cases[] = {
        {"*.txt", 0, "A.TXT abc.txt b.txt"},
        {"*", 0, "ab abc noext"},
        {"*", 0x10, "ab abc noext Sub"},
        {"*.*", 0, "A.TXT ab abc abc.txt b.txt c.TXT.bak long name; with+commas,.text noext"},
        {"*.*", 6,
         ".hidden A.TXT ab abc abc.txt b.txt c.TXT.bak long name; with+commas,.text noext"},
        {"a?c", 0, "abc"},
        {"ab?", 0, "ab abc"},  // a trailing '?' matches one character or none
        {"?.txt", 0, "A.TXT b.txt"},
        {"*.bak", 0, "c.TXT.bak"},
        {"abc.txt", 0, "abc.txt"},
        {"ABC.TXT", 0, "abc.txt"},
        {"sub", 0x10, "Sub"},
        {"*.txt;pw", 0, "A.TXT abc.txt b.txt"},
        {"long*;*.*", 0, "long name; with+commas,.text"},
    };
    for (const Case& c : cases) {
        uint8_t error = 0;
        EXPECT_EQ(joined(search(c.pattern, c.attributes, &error)), c.names) << c.pattern;
    }
    // What a search finds can be opened under that name.
    const host::Answer a = host::open("long name; with+commas,.text", 0);
    // The ';' belongs to the name of an existing file here, so the open must not cut the name
    // there.
    EXPECT_EQ(a.error, 0);
    (void)host::close(a.value);
}

// A found name's bytes that the walk would read as syntax arrive escaped, so
// that the name survives the walk whatever it holds.
TEST_F(PosixHost, FoundNamesCarryTheirSyntaxBytesEscaped) {
    struct Case {
        const char* file;
        const char* found;
    } cases[] = {
        // A file's letters too, whose case is the name's own.
        {"a b", "\xFF\xE1\xFF\xA0\xFF\xE2"},
        {"t\tn\n", "\xFF\xF4\xFF\x89\xFF\xEE\xFF\x8A"},
        {"x:y", "\xFF\xF8\xFF\xBA\xFF\xF9"},
        {"w*?\\", "\xFF\xF7\xFF\xAA\xFF\xBF\xFF\xDC"},
        {"\xFF\x80\xC3(", "\xFF\xFF\x80\xC3("},
        {"p;w", "\xFF\xF0\xFF\xBB\xFF\xF7"},
        {"x..", "\xFF\xF8\xFF\xAE\xFF\xAE"},
        {"Con", "\xFF\xC3\xFF\xEF\xFF\xEE"},
        {"_1+,=-.2", "_1+,=-.2"},
    };
    for (const Case& c : cases) write_file(c.file, "");
    for (const Case& c : cases) {
        FindData area{};
        // The name as found reaches the file it was found as.
        const std::string pattern = c.found;
        ASSERT_EQ(host::find_first(pattern.c_str(), 0, &area).error, 0) << c.file;
        EXPECT_EQ(std::string(area.name), c.found);
    }
    // The longest Linux name fits the area escaped.
    const std::string longest(255, ' ');
    write_file(longest, "");
    FindData area{};
    std::string pattern;
    for (size_t i = 0; i < longest.size(); ++i) pattern += "\xFF\xA0";
    ASSERT_EQ(host::find_first(pattern.c_str(), 0, &area).error, 0);
    EXPECT_EQ(std::string(area.name), pattern);
}

TEST_F(PosixHost, SearchAttributesAdmitHiddenAndSystemOnlyWhenAsked) {
    if (!has_user_xattrs()) GTEST_SKIP() << "no user extended attributes here";
    write_file("plain", "");
    write_file("ro", "");
    write_file("hid", "");
    write_file("sys", "");
    ::chmod(path("ro").c_str(), 0444);
    // 0x22 is hidden (0x02) with archive (0x20), and 0x24 below is system (0x04) with archive; the
    // last argument 1 sets instead of reads.
    ASSERT_EQ(host::attributes("hid", 0x22, 1).error, 0);
    ASSERT_EQ(host::attributes("sys", 0x24, 1).error, 0);
    uint8_t error = 0;
    // Read-only needs no bit in the search, so ro is listed even with attributes 0.
    EXPECT_EQ(joined(search("*", 0, &error)), "plain ro");
    EXPECT_EQ(joined(search("*", 2, &error)), "hid plain ro");
    EXPECT_EQ(joined(search("*", 6, &error)), "hid plain ro sys");
    FindData area{};
    ASSERT_EQ(host::find_first("ro", 0, &area).error, 0);
    // Archive 0x20 plus read-only 0x01, which comes from the mode 0444 without any attribute
    // having been set.
    EXPECT_EQ(area.attributes, 0x21);
}

TEST_F(PosixHost, SearchFillsTheAreaAndWorksOnASnapshot) {
    write_file("a.txt", std::string(70000, 'x'));
    write_file("b.txt", "");
    FindData area{};
    ASSERT_EQ(host::find_first("*.txt", 0, &area).error, 0);
    EXPECT_EQ(found_name(area), "a.txt");
    EXPECT_EQ(area.size[0] | (area.size[1] << 8) | (area.size[2] << 16), 70000);
    EXPECT_EQ(area.attributes, 0x20);
    // Files made while the search runs are not met by it.
    const host::Answer made = host::create("c.txt", 0);
    (void)host::close(made.value);
    FindData second{};
    ASSERT_EQ(host::find_first("*.txt", 0, &second).error, 0);  // a search beside it
    ASSERT_EQ(host::find_next(&area).error, 0);
    EXPECT_EQ(found_name(area), "b.txt");
    EXPECT_EQ(host::find_next(&area).error, kNoMoreFiles);
    EXPECT_EQ(host::find_next(&area).error, kNoMoreFiles);
    ASSERT_EQ(host::find_next(&second).error, 0);
    ASSERT_EQ(host::find_next(&second).error, 0);
    EXPECT_EQ(found_name(second), "c.txt");
    FindData garbage{};
    EXPECT_EQ(host::find_next(&garbage).error, kNoMoreFiles);
}

TEST_F(PosixHost, EachMatchIsToldOfAsItStandsWhenTheSearchReachesIt) {
    write_file("a.txt", "a");
    write_file("b.txt", "b");
    write_file("c.txt", "c");
    write_file("d.txt", "d");
    FindData area{};
    ASSERT_EQ(host::find_first("*.txt", 0, &area).error, 0);
    EXPECT_EQ(found_name(area), "a.txt");
    // Changed by another while the walk is on a.txt: b.txt is gone, c.txt
    // has grown and is hidden now, d.txt has grown.
    fs::remove(path("b.txt"));
    write_file("c.txt", "ccc");
    ASSERT_EQ(host::attributes("c.txt", 0x22, 1).error, 0);
    write_file("d.txt", "dddd");
    ASSERT_EQ(host::find_next(&area).error, 0);
    EXPECT_EQ(found_name(area), "d.txt");
    EXPECT_EQ(area.size[0], 4);
    // The name the program then asks for reaches the file as it stands.
    const uint16_t h = open_ok("d.txt", 0);
    EXPECT_EQ(read_all(h), "dddd");
    (void)host::close(h);
    EXPECT_EQ(host::find_next(&area).error, kNoMoreFiles);
}

TEST_F(PosixHost, AFoundNameReachesTheFileItWasFoundAs) {
    write_file("README", "upper");
    write_file("readme", "lower");
    write_file("x/readme", "elsewhere");
    FindData area{};
    std::vector<std::string> reached;
    host::Answer a = host::find_first("*", 0, &area);
    while (a.error == 0) {
        // The name as the area holds it, letters escaped, and a name typed.
        for (const char* name : {static_cast<const char*>(area.name), "x/readme"}) {
            const host::Answer h = host::open(name, 0);
            EXPECT_EQ(h.error, 0);
            reached.push_back(read_all(h.value));
            (void)host::close(h.value);
        }
        a = host::find_next(&area);
    }
    EXPECT_EQ(reached, (std::vector<std::string>{"upper", "elsewhere", "lower", "elsewhere"}));
    // A new search starts from the exact spelling again.
    ASSERT_EQ(host::find_first("readme", 0, &area).error, 0);
    EXPECT_EQ(found_name(area), "readme");
}

TEST_F(PosixHost, SearchErrorsAndDevices) {
    write_file("sub/x.txt", "");
    struct Case {
        // A missing directory, or a file standing where a directory should, is kPathNotFound; a
        // directory without a match is kFileNotFound. A device name is found without any file, and
        // is told without its colon.
        const char* pattern;
        uint8_t error;
        const char* names;
    } cases[] = {
        {"*.none", kFileNotFound, ""},
        {"sub/*.none", kFileNotFound, ""},
        {"missing", kFileNotFound, ""},
        {"nodir/*.*", kPathNotFound, ""},
        {"sub/x.txt/*.*", kPathNotFound, ""},
        {"con", 0, "con"},
        {"nul:", 0, "nul"},
        {"SUB/*.*", 0, "x.txt"},
    };
    for (const Case& c : cases) {
        uint8_t error = 0;
        EXPECT_EQ(joined(search(c.pattern, 0, &error)), c.names) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
}

}  // namespace
