// Path names: the text-only questions, and the two that ask the machine.
#include "cmdline/paths.h"

#include "copy/command_storage.h"
#include "fixture.h"
#include "sys/dos.h"

namespace {

// A wildcard counts wherever it stands: "s?b\a.txt" has its only one in the directory part and
// still answers true.
TEST_F(CmdlineTest, HasWildcardLooksAtTheWholeName) {
    const std::pair<std::string, bool> cases[] = {
        {"a.txt", false}, {"", false}, {"*.txt", true}, {"a?.txt", true}, {"s?b\\a.txt", true},
    };
    for (const auto& [name, wild] : cases) EXPECT_EQ(has_wildcard(name.c_str()), wild) << name;
}

struct PositionCase {
    char sw;
    std::string name;
    // Offset from the start of the name; it equals the name's length when nothing follows the last
    // separator, as in "sub\" with 4.
    size_t at;
};

// Only the separator paired with the current switch character divides a name. With '/' as the
// switch, "sub/a.txt" is one component at 0; with '-' it splits at 4 and "sub\a.txt" stays whole.
TEST_F(CmdlineTest, FinalComponentFollowsTheLastDriveOrSeparator) {
    const PositionCase cases[] = {
        {'/', "d:\\x\\a.txt", 5}, {'/', "d:a.txt", 2},    {'/', "a.txt", 0},
        {'/', "sub\\", 4},        {'/', "", 0},           {'/', "sub/a.txt", 0},
        {'-', "sub/a.txt", 4},    {'-', "sub\\a.txt", 0}, {'-', "d:/x/", 5},
    };
    for (const PositionCase& c : cases) {
        fresh_machine(c.sw);
        Text t(c.name);
        EXPECT_EQ(final_component(t.get()) - t.get(), static_cast<ptrdiff_t>(c.at)) << c.name;
        // The call must also work through a pointer to const and find the same place.
        const char* name = t.get();
        EXPECT_EQ(final_component(name) - name, static_cast<ptrdiff_t>(c.at)) << c.name;
    }
}

// Without a semicolon the result points at the closing NUL, not null, so "a.txt" gives 5. With
// several, the first one counts.
TEST_F(CmdlineTest, PasswordSuffixIsTheFirstSemicolonOrTheEnd) {
    const std::pair<std::string, size_t> cases[] = {
        {"a.txt;secret", 5}, {"a.txt", 5}, {"a;b;c", 1}, {";", 0}, {"", 0},
    };
    for (const auto& [name, at] : cases) {
        Text t(name);
        EXPECT_EQ(password_suffix(t.get()) - t.get(), static_cast<ptrdiff_t>(at)) << name;
    }
}

struct DeviceCase {
    std::string name;
    bool device;
    std::string left;
    uint16_t index;
};

// A match stores the device's number in device_index and cuts one trailing colon out of the
// caller's text. A name that does not match leaves both alone, so "con::" keeps its two colons and
// the index stays at the marker 99.
TEST_F(CmdlineTest, IsDeviceNameMatchesOnlyBareReservedNames) {
    constexpr uint16_t kUntouched = 99;
    const DeviceCase cases[] = {
        {"con", true, "con", 0},
        {"con:", true, "con", 0},
        {"prn", true, "prn", 1},
        {"lpt1:", true, "lpt1", 2},
        {"aux", true, "aux", 3},
        {"com1:", true, "com1", 4},
        {"nul", true, "nul", 5},
        {"nul:", true, "nul", 5},
        {"prn.txt", false, "prn.txt", kUntouched},
        {"d:con", false, "d:con", kUntouched},
        {"\\dev\\con", false, "\\dev\\con", kUntouched},
        // On Linux the line keeps the user's case, so a device is one in
        // any case; the DOS layout's line is lower-cased before.
        {"CON", true, "CON", 0},
        {"Nul:", true, "Nul", 5},
        {"lpt2", false, "lpt2", kUntouched},
        {"con::", false, "con::", kUntouched},
        {"co", false, "co", kUntouched},
        {"", false, "", kUntouched},
    };
    for (const DeviceCase& c : cases) {
        // Set again for every case, or the number left by an earlier match would pass for a change
        // made by this one.
        device_index = kUntouched;
        Text t(c.name);
        EXPECT_EQ(is_device_name(t.get()), c.device) << c.name;
        EXPECT_EQ(t.str(), c.left) << c.name;
        EXPECT_EQ(device_index, c.index) << c.name;
    }
}

struct PairCase {
    // The current drive, 0 for A:, which stands in for a name without a drive letter: "x" with
    // "b:y" is a pair on drive 0 but not on drive 2.
    int16_t drive;
    const char* first;
    const char* second;
    bool pair;
};

// The order of the two drives does not matter. The byte 0xE1 is 'a' with its high bit set and must
// not be taken for drive A:.
TEST_F(CmdlineTest, IsDrivePairWantsOneNameOnAAndTheOtherOnB) {
    const PairCase cases[] = {
        {0, "a:x", "b:y", true},     {0, "b:x", "a:y", true}, {0, "a:x", "a:y", false},
        {0, "a:x", "c:y", false},    {0, "x", "b:y", true},   {2, "x", "b:y", false},
        {1, "a:x", "y", true},       {0, "b:", "b:y", true},  {0, "", "b:y", true},
        {0, "\xe1:x", "a:y", false},
    };
    for (const PairCase& c : cases) {
        current_drive = c.drive;
        EXPECT_EQ(is_drive_pair(c.first, c.second), c.pair)
            << c.first << " " << c.second << " on drive " << c.drive;
    }
}

// A drive C: with a directory and files in it.
void small_drive(char sw) {
    // This resets the machine, so it has to come before the directory and files are made.
    fresh_machine(sw);
    sim::make_dir("c:\\sub");
    sim::put_file("c:\\a.txt", "a");
    sim::put_file("c:\\sub\\b.txt", "b");
}

struct FileCase {
    char sw;
    std::string name;
    bool file;
    int queries;  // attribute queries made
};

// Names settled by their text alone (empty, a bare drive, a closing separator, a wildcard) cost no
// query. The others cost exactly one: "sub\new.txt" is a file although it does not exist, because
// its directory does, while "nodir\x" is not.
TEST_F(CmdlineTest, IsFileNameTellsFilesFromDirectories) {
    const FileCase cases[] = {
        {'/', "", false, 0},           {'/', "\\", false, 0},        {'/', "c:", false, 0},
        {'/', "c:\\", false, 0},       {'/', "sub\\", false, 0},     {'/', "*.txt", false, 0},
        {'/', "sub\\?.txt", false, 0}, {'/', "sub", false, 1},       {'/', "c:sub", false, 1},
        {'/', "a.txt", true, 1},       {'/', "sub\\b.txt", true, 1}, {'/', "sub\\new.txt", true, 1},
        {'/', "nodir\\x", false, 1},   {'/', "con", true, 1},        {'-', "/", false, 0},
        {'-', "c:/", false, 0},        {'-', "sub/", false, 0},      {'-', "sub", false, 1},
        {'-', "sub/b.txt", true, 1},
    };
    for (const FileCase& c : cases) {
        small_drive(c.sw);
        Text t(c.name);
        EXPECT_EQ(is_file_name(t.get()), c.file) << c.name;
        EXPECT_EQ(sim::count_calls(sim::Call::attributes), c.queries) << c.name;
        // Compares the full original length, so a NUL left inside the name would show.
        EXPECT_EQ(t.bytes(), c.name);
    }
}

TEST_F(CmdlineTest, IsFileNameCountsADeviceAsAFileWhateverTheHostSays) {
    for (const char* name : {"con", "nul:", "conx"}) {
        small_drive('/');
        // Set after small_drive, whose reset starts the machine afresh.
        sim::fail_call(sim::Call::attributes, 1, kPathNotFound);
        Text t(name);
        EXPECT_EQ(is_file_name(t.get()), std::string(name) != "conx") << name;
        // The colon of "nul:" must survive here, although is_device_name by itself cuts it.
        EXPECT_EQ(t.str(), name);
    }
}

// Wildcard names stay as they are even though is_file_name answers false for them, so that answer
// alone cannot decide the expansion. "nodir\x" is expanded without being a directory.
TEST_F(CmdlineTest, ExpandDirectoryMakesADirectoryThePatternOfItsFiles) {
    const std::tuple<char, std::string, std::string> cases[] = {
        {'/', "", "*.*"},
        {'/', "c:", "c:*.*"},
        {'/', "\\", "\\*.*"},
        {'/', "c:\\", "c:\\*.*"},
        {'/', "sub", "sub\\*.*"},
        {'/', "sub\\", "sub\\*.*"},
        {'/', "nodir\\x", "nodir\\x\\*.*"},
        {'/', "a.txt", "a.txt"},
        {'/', "new.txt", "new.txt"},
        {'/', "*.txt", "*.txt"},
        {'/', "sub\\*", "sub\\*"},
        {'-', "sub", "sub/*.*"},
        {'-', "sub/", "sub/*.*"},
    };
    for (const auto& [sw, name, expanded] : cases) {
        small_drive(sw);
        // The longest addition is a separator and "*.*", four characters: "sub" grows from 3 to 7,
        // and its NUL fills the last byte of the block.
        Text t(name, 4);  // exactly the room the caller promises
        expand_directory(t.get());
        EXPECT_EQ(t.str(), expanded) << name;
    }
}

TEST_F(CmdlineTest, ExpandDirectoryFillsAFullPathBuffer) {
    // The longest directory name a path buffer can take with its expansion.
    small_drive('/');
    // The 5 covers "sub\" and the NUL, the 4 the expansion to come.
    const std::string dir = "sub\\" + std::string(PATH_SIZE - 5 - 4, 'd');
    ASSERT_EQ(dir.size() + 4 + 1, PATH_SIZE);
    sim::make_dir("c:\\" + dir);
    // One byte more than a path buffer, filled with '#' to reveal a write past PATH_SIZE.
    char buffer[PATH_SIZE + 1];
    std::memset(buffer, '#', sizeof buffer);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    expand_directory(buffer);
    EXPECT_EQ(std::string(buffer), dir + "\\*.*");
    EXPECT_EQ(buffer[PATH_SIZE], '#');
}

}  // namespace
