// Names: case-insensitive components, the deterministic choice, drives,
// '..' at the root, passwords, a trailing '.', and the cached listings.
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "fixture.h"
#include "posix/files/path_text.h"
#include "sys/sys.h"

namespace {

TEST_F(PosixHost, NamesResolveWithoutRegardToCase) {
    write_file("Sub/ReadMe.TXT", "mixed");
    write_file("Sub/exact.txt", "exact");
    const uint16_t h = open_ok("sub/readme.txt", kOpenReadDenyWrite);
    EXPECT_EQ(read_all(h), "mixed");
    EXPECT_EQ(host::close(h).error, 0);
    EXPECT_EQ(host::attributes("SUB/EXACT.TXT", 0, 0).value, 0x20);
    EXPECT_EQ(host::open("sub/missing.txt", 0).error, kFileNotFound);
    EXPECT_EQ(host::open("nodir/x.txt", 0).error, kPathNotFound);
    EXPECT_EQ(host::open("sub/exact.txt/x", 0).error, kPathNotFound);
}

TEST_F(PosixHost, SpellingsDifferingOnlyInCaseReachTheOneSpelledSo) {
    // One spelling but for case is reached in any case; of twins only the
    // one spelled exactly, and none when none is.
    struct Case {
        std::vector<std::string> files;
        const char* name;
        const char* reached;  // null: not found
    } cases[] = {
        {{"ReadMe"}, "readme", "ReadMe"},
        {{"readme", "README", "ReadMe"}, "readme", "readme"},
        {{"README", "ReadMe"}, "ReadMe", "ReadMe"},
        {{"README", "ReadMe"}, "readme", nullptr},
        {{"ReadMe", "rEADME"}, "rEADME", "rEADME"},
        {{"ReadMe", "rEADME"}, "README", nullptr},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("d"));
        for (const std::string& f : c.files) write_file("d/" + f, f);
        posix::reload_drives();
        const std::string name = std::string("d/") + c.name;
        const host::Answer a = host::open(name.c_str(), 0);
        if (c.reached == nullptr) {
            EXPECT_EQ(a.error, kFileNotFound) << c.name;
            continue;
        }
        ASSERT_EQ(a.error, 0) << c.name;
        EXPECT_EQ(read_all(a.value), c.reached) << c.name;
        (void)host::close(a.value);
    }
}

TEST_F(PosixHost, TwinsAreReachedAsTheUserTypedThem) {
    // The program hands over the user's spelling; it tells which twin each
    // name is.
    write_file("README", "upper");
    write_file("ReadMe", "mixed");
    auto create = [](const char* name, const std::string& bytes) {
        const host::Answer a = host::create(name, 0);
        ASSERT_EQ(a.error, 0) << name;
        EXPECT_EQ(host::write(a.value, bytes.data(), bytes.size()).value, bytes.size());
        (void)host::close(a.value);
    };
    auto listed = [this] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    FindData area{};
    ASSERT_EQ(host::find_first("ReadMe", 0, &area).error, 0);
    EXPECT_EQ(found_name(area), "ReadMe");
    const uint16_t h = open_ok("ReadMe", 0);
    EXPECT_EQ(read_all(h), "mixed");
    (void)host::close(h);
    EXPECT_EQ(host::find_next(&area).error, kNoMoreFiles);

    create("ReadMe", "new");
    EXPECT_EQ(read_file("ReadMe"), "new");
    EXPECT_EQ(read_file("README"), "upper");

    // Spelled like neither: no source, and a new file of that spelling.
    EXPECT_EQ(host::find_first("Readme", 0, &area).error, kFileNotFound);
    EXPECT_EQ(host::open("Readme", 0).error, kFileNotFound);
    create("Readme", "third");
    EXPECT_EQ(listed(), (std::vector<std::string>{"README", "ReadMe", "Readme"}));
    EXPECT_EQ(read_file("README") + read_file("ReadMe"), "uppernew");

    // Two spellings, two files.
    const uint16_t first = open_ok("README", 0);
    EXPECT_EQ(read_all(first), "upper");
    (void)host::close(first);
    create("readme", "fourth");
    EXPECT_EQ(read_file("readme"), "fourth");
    EXPECT_EQ(read_file("README") + read_file("ReadMe"), "uppernew");
}

TEST_F(PosixHost, NewFilesTakeTheNameAsGivenInTheResolvedDirectory) {
    fs::create_directories(path("Data"));
    // Typed in any case, a new name is made lower-cased, as DOS makes it.
    const host::Answer a = host::create("data/New.Txt", 0);
    ASSERT_EQ(a.error, 0);
    (void)host::close(a.value);
    EXPECT_TRUE(exists("Data/new.txt"));
    EXPECT_FALSE(exists("data"));
    // Creating over an existing file in another case replaces that file.
    write_file("Data/Old.txt", "old");
    const host::Answer b = host::create("data/old.txt", 0);
    ASSERT_EQ(b.error, 0);
    (void)host::close(b.value);
    EXPECT_EQ(read_file("Data/Old.txt"), "");
    EXPECT_FALSE(exists("Data/old.txt"));
}

TEST_F(PosixHost, NewFilesNamedAfterTheMatchJustFoundTakeItsSpelling) {
    // As the program copies a match: it opens the source by the found name,
    // its letters escaped, and creates the destination of that name in
    // another directory.
    auto copy_matches = [this](const char* pattern, const std::string& to) {
        FindData area{};
        for (host::Answer a = host::find_first(pattern, 0, &area); a.error == 0;
             a = host::find_next(&area)) {
            const uint16_t in = open_ok(area.name, 0);
            const std::string bytes = read_all(in);
            (void)host::close(in);
            const host::Answer out = host::create((to + area.name).c_str(), 0);
            ASSERT_EQ(out.error, 0) << found_name(area);
            EXPECT_EQ(host::write(out.value, bytes.data(), bytes.size()).value, bytes.size());
            (void)host::close(out.value);
        }
    };
    write_file("Makefile", "make");
    write_file("README", "upper");
    write_file("readme", "lower");
    write_file("n;v2", "semicolon");
    write_file("Notes.TXT", "notes");
    // An earlier copy of one twin under the spelling the program asks for
    // takes only that twin.
    write_file("out/readme", "stale");
    write_file("old/notes.txt", "stale");
    copy_matches("*", "out/");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path("out"))) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Makefile", "README", "n;v2", "readme"}));
    EXPECT_EQ(read_file("out/README"), "upper");
    EXPECT_EQ(read_file("out/readme"), "lower");
    // A found name is the Linux name it is: one spelled otherwise in the
    // destination is another file, and left as it is.
    copy_matches("*.txt", "old/");
    EXPECT_EQ(read_file("old/Notes.TXT"), "notes");
    EXPECT_EQ(read_file("old/notes.txt"), "stale");
    // A name the last search did not find keeps the spelling given.
    FindData area{};
    ASSERT_EQ(host::find_first("makefile", 0, &area).error, 0);
    const host::Answer typed = host::create("out/notes.txt", 0);
    ASSERT_EQ(typed.error, 0);
    (void)host::close(typed.value);
    EXPECT_TRUE(exists("out/notes.txt"));
    EXPECT_FALSE(exists("out/Notes.TXT"));
}

TEST_F(PosixHost, ASearchLendsNoSpelling) {
    write_file("Docs/ReadMe.TXT", "readme");
    fs::create_directories(path("Out"));
    auto create = [](const char* name) {
        const host::Answer a = host::create(name, 0);
        EXPECT_EQ(a.error, 0) << name;
        (void)host::close(a.value);
    };
    FindData docs{};
    ASSERT_EQ(host::find_first("docs/*.*", 0, &docs).error, 0);
    const uint16_t in = open_ok("docs/readme.txt", 0);
    // While the search is on ReadMe.TXT, a name typed is made as typed,
    // and the found name as found.
    create("out/readme.txt");
    create(("out/" + std::string(docs.name)).c_str());
    (void)host::close(in);
    EXPECT_TRUE(exists("Out/readme.txt"));
    EXPECT_TRUE(exists("Out/ReadMe.TXT"));
}

TEST_F(PosixHost, PasswordPartsAndTrailingDots) {
    write_file("x.txt", "x");
    write_file("a;b", "semicolon");
    write_file("plain", "plain");
    struct Case {
        const char* name;
        const char* reached;
    } cases[] = {
        {"x.txt;pw", "x"},   {"a;b", "semicolon"},   {"a;b;pw", "semicolon"},
        {"plain.", "plain"}, {"plain.;pw", "plain"}, {"./sub/../x.txt", "x"},
    };
    fs::create_directories(path("sub"));
    for (const Case& c : cases) {
        const host::Answer a = host::open(c.name, 0);
        ASSERT_EQ(a.error, 0) << c.name;
        EXPECT_EQ(read_all(a.value), c.reached) << c.name;
        (void)host::close(a.value);
    }
    // A new name loses a password part, but not a ';' that is part of a name
    // a search found.
    struct Created {
        const char* name;
        const char* file;
    } creates[] = {
        {"y.txt;secret", "y.txt"}, {"n;v2;pw", "n;v2"}, {"my file;v1.txt", "my file;v1.txt"},
        {"a+b;c,d", "a+b;c,d"},    {"dot.;pw", "dot"},
    };
    for (const Created& c : creates) {
        const host::Answer a = host::create(c.name, 0);
        ASSERT_EQ(a.error, 0) << c.name;
        (void)host::close(a.value);
        EXPECT_TRUE(exists(c.file)) << c.name;
        EXPECT_EQ(host::remove(c.file).error, 0) << c.name;
    }
}

TEST_F(PosixHost, TheSeparatorFollowsTheSwitchCharacter) {
    write_file("Sub/x.txt", "in sub");
    write_file("sub\\x.txt", "one name");
    const std::string absolute = "c:" + path("sub/x.txt");
    std::string backslashed = absolute;
    for (char& c : backslashed) c = c == '/' ? '\\' : c;
    struct Case {
        const char* switch_char;
        const char* name;
        const char* reached;
    } cases[] = {
        {"-", "sub/x.txt", "in sub"},
        {"-", "sub\\x.txt", "one name"},  // with '-' a backslash is part of a name
        {"/", "sub\\x.txt", "in sub"},
        {"/", backslashed.c_str(), "in sub"},
    };
    for (const Case& c : cases) {
        ::setenv("VELTRIX_SWITCHAR", c.switch_char, 1);
        posix::reload_drives();
        const host::Answer a = host::open(c.name, 0);
        ASSERT_EQ(a.error, 0) << c.name;
        EXPECT_EQ(read_all(a.value), c.reached) << c.switch_char << " " << c.name;
        (void)host::close(a.value);
    }
    ::unsetenv("VELTRIX_SWITCHAR");
}

TEST_F(PosixHost, DrivesFromTheEnvironment) {
    write_file("dd/top.txt", "top");
    write_file("dd/in/inner.txt", "inner");
    write_file("ee/e.txt", "e");
    const std::string drives = "d=" + path("dd") + ",E=" + path("ee") + ",q=" + path("missing");
    ::setenv("VELTRIX_DRIVES", drives.c_str(), 1);
    posix::reload_drives();
    EXPECT_EQ(host::get_drive(), 2);
    // The working directory lies outside d:, so d: stands at its root.
    struct Case {
        const char* name;
        uint8_t error;
        const char* reached;
    } cases[] = {
        {"d:top.txt", 0, "top"},
        {"d:/in/inner.txt", 0, "inner"},
        {"d:in/../../../top.txt", 0, "top"},  // '..' stops at the drive's root
        {"d:/../../top.txt", 0, "top"},
        {"e:e.txt", 0, "e"},
        {"q:x.txt", kInvalidDrive, ""},  // mapped to a missing directory
        {"z:x.txt", kInvalidDrive, ""},
    };
    for (const Case& c : cases) {
        const host::Answer a = host::open(c.name, 0);
        EXPECT_EQ(a.error, c.error) << c.name;
        if (a.error != 0) continue;
        EXPECT_EQ(read_all(a.value), c.reached) << c.name;
        (void)host::close(a.value);
    }
    FindData area{};
    EXPECT_EQ(host::attributes("z:x", 0, 0).error, kInvalidDrive);
    EXPECT_EQ(host::create("z:x", 0).error, kInvalidDrive);
    EXPECT_EQ(host::find_first("z:*.*", 0, &area).error, kInvalidDrive);
    EXPECT_EQ(host::remove("z:x").error, kInvalidDrive);

    // Working inside d:, its current directory follows.
    fs::current_path(path("dd/in"));
    posix::reload_drives();
    const uint16_t h = open_ok("d:inner.txt", 0);
    EXPECT_EQ(read_all(h), "inner");
    (void)host::close(h);
}

TEST_F(PosixHost, ListingsFollowChangesByTheProgramAndByOthers) {
    write_file("Warm.txt", "w");
    // Only a listing read in a later tick than its directory's stamp is
    // trusted by it; one read in the same tick is read again at every lookup
    // and would hide a stale cache.
    pass_stamp_tick();
    // Warms the cached listing of the directory.
    const uint16_t h = open_ok("warm.txt", 0);
    (void)host::close(h);
    // Made by another process: found through the changed directory.
    write_file("Later.TXT", "later");
    const uint16_t later = open_ok("later.txt", 0);
    EXPECT_EQ(read_all(later), "later");
    (void)host::close(later);
    // Made and removed by the program itself.
    const host::Answer made = host::create("Own.txt", 0);
    ASSERT_EQ(made.error, 0);
    (void)host::close(made.value);
    EXPECT_EQ(host::attributes("own.txt", 0, 0).error, 0);
    EXPECT_EQ(host::remove("own.txt").error, 0);
    EXPECT_FALSE(exists("Own.txt"));
    EXPECT_EQ(host::attributes("own.txt", 0, 0).error, kFileNotFound);
}

// Another process's change to a directory is not hidden behind the stamp the
// listing takes after the program's own change there, even when the walk had
// reached the directory before that change came.
TEST_F(PosixHost, AnOwnChangeHidesNoChangeByAnother) {
    write_file("one.txt", "1");
    write_file("two.txt", "2");
    write_file("sub/a.txt", "a");
    pass_stamp_tick();
    FindData area{};
    ASSERT_EQ(host::find_first("*.txt", 0, &area).error, 0);
    // Reads and trusts the listing of sub.
    EXPECT_EQ(host::attributes("sub/none.txt", 0, 0).error, kFileNotFound);
    write_file("sub/Foo.txt", "other");
    const host::Answer made = host::create("sub/bar.txt", 0);
    ASSERT_EQ(made.error, 0);
    (void)host::close(made.value);
    ASSERT_EQ(host::find_next(&area).error, 0);
    pass_stamp_tick();
    EXPECT_EQ(host::attributes("sub/Foo.txt", 0, 0).error, 0);
    EXPECT_EQ(host::attributes("sub/foo.txt", 0, 0).error, 0);
    while (host::find_next(&area).error == 0) {
    }
}

// What the host kept of a file a writer closed serves the next call alone,
// and each call through the system services is a new one. A change behind
// the program's back shows which: the kept file does not see it.
TEST_F(PosixHost, TheClosedFileIsKnownOnlyToTheNextCall) {
    for (const bool call_between : {false, true}) {
        SCOPED_TRACE(call_between);
        const SysResult made = sys_create("f", 0);
        ASSERT_GE(made, 0);
        const auto handle = static_cast<uint16_t>(made);
        ASSERT_EQ(sys_write(handle, "x", 1), 1);
        ASSERT_EQ(sys_close(handle), 0);
        // Made read-only behind the program's back.
        ASSERT_EQ(::chmod(path("f").c_str(), 0444), 0);
        if (call_between) {
            EXPECT_EQ(sys_attributes("other", 0, 0), -kFileNotFound);
        }
        ASSERT_EQ(sys_attributes("f", kAttrArchive, 1), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
        EXPECT_EQ((st.st_mode & S_IWUSR) == 0, !call_between)
            << "the set took the file as the close left it only as the next call";
        ASSERT_EQ(::chmod(path("f").c_str(), 0644), 0);
    }
}

TEST_F(PosixHost, NamesKeptForTheWalksFileFollowEveryChange) {
    write_file("a.txt", "a");
    write_file("b.txt", "b");
    write_file("sub/c.txt", "c");
    FindData area{};
    ASSERT_EQ(host::find_first("*.txt", 0, &area).error, 0);
    // The program's own changes are seen at once.
    EXPECT_EQ(host::attributes("new.txt", 0, 0).error, kFileNotFound);
    const host::Answer made = host::create("new.txt", 0);
    ASSERT_EQ(made.error, 0);
    EXPECT_EQ(host::attributes("new.txt", 0, 0).value, 0x20);
    (void)host::close(made.value);
    EXPECT_EQ(host::attributes("new.txt", 0x21, 1).error, 0);
    EXPECT_EQ(host::attributes("new.txt", 0, 0).value, 0x21);
    EXPECT_EQ(host::attributes("new.txt", 0x20, 1).error, 0);
    EXPECT_EQ(host::remove("new.txt").error, 0);
    EXPECT_EQ(host::attributes("new.txt", 0, 0).error, kFileNotFound);
    // Another's change is seen from the walk's next file on.
    EXPECT_EQ(host::attributes("b.txt", 0, 0).value, 0x20);
    EXPECT_EQ(host::attributes("sub/c.txt", 0, 0).value, 0x20);
    fs::permissions(path("b.txt"), fs::perms::all, fs::perm_options::remove);
    fs::permissions(path("b.txt"), fs::perms::owner_read, fs::perm_options::add);
    fs::rename(path("sub"), path("moved"));
    ASSERT_EQ(host::find_next(&area).error, 0);
    EXPECT_EQ(host::attributes("b.txt", 0, 0).value, 0x21);
    EXPECT_EQ(host::attributes("sub/c.txt", 0, 0).error, kPathNotFound);
}

// Each file of a walk is opened and made where its path leads now, however
// its directories were replaced since the file before; and nothing is held
// open on them once the walk is over or the program waits for a line.
TEST_F(PosixHost, AWalksFilesGoWhereTheirPathsLeadNow) {
    write_file("src/a.txt", "a1");
    write_file("src/b.txt", "b1");
    write_file("src/c.txt", "c1");
    fs::create_directory(path("out"));
    // The descriptors open on this test's own directories.
    auto descriptors = [this] {
        int count = 0;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            const std::string target = fs::read_symlink(fd.path(), ignored).string();
            count += target.rfind(dir_.string() + "/", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    // As the program's walk does, which states that it is on a found file.
    auto copy_current = [this](const FindData& area) {
        host::walk_on_file(1);
        const std::string from = std::string("src/") + area.name;
        const std::string to = std::string("out/") + area.name;
        const uint16_t in = open_ok(from.c_str(), kOpenReadDenyWrite);
        const std::string bytes = read_all(in);
        (void)host::close(in);
        char canonical[TRUE_NAME_SIZE];
        ASSERT_EQ(host::true_name(to.c_str(), canonical).error, 0);
        const host::Answer out = host::create(to.c_str(), 0);
        ASSERT_EQ(out.error, 0) << to;
        EXPECT_EQ(host::write(out.value, bytes.data(), bytes.size()).value, bytes.size());
        (void)host::close(out.value);
    };
    FindData area{};
    ASSERT_EQ(host::find_first("src/*.*", 0, &area).error, 0);
    copy_current(area);
    fs::rename(path("src"), path("src.old"));
    fs::rename(path("out"), path("out.old"));
    write_file("src/b.txt", "b2");
    write_file("src/c.txt", "c2");
    fs::create_directory(path("out"));
    host::walk_on_file(0);
    ASSERT_EQ(host::find_next(&area).error, 0);
    copy_current(area);
    EXPECT_EQ(read_file("out/b.txt"), "b2");
    EXPECT_FALSE(exists("out.old/b.txt"));
    // Held in the middle of a walk, given up at a prompt.
    EXPECT_GT(descriptors(), 0);
    const std::string line = "x\n";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(ends[1]);
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    uint8_t buffer[16] = {sizeof buffer - 2};
    (void)host::call(SYS_LINE_INPUT, buffer);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    EXPECT_EQ(descriptors(), 0);
    host::walk_on_file(0);
    ASSERT_EQ(host::find_next(&area).error, 0);
    copy_current(area);
    EXPECT_EQ(read_file("out/c.txt"), "c2");
    host::walk_on_file(0);
    EXPECT_EQ(host::find_next(&area).error, kNoMoreFiles);
    EXPECT_EQ(descriptors(), 0);
}

TEST_F(PosixHost, AFileMadeInAWalkKeepsItsDirectoryOnceTheWalkLetsItGo) {
    write_file("src/a.txt", "a");
    fs::create_directory(path("out"));
    FindData area{};
    ASSERT_EQ(host::find_first("src/*.*", 0, &area).error, 0);
    host::walk_on_file(1);
    char canonical[TRUE_NAME_SIZE];
    ASSERT_EQ(host::true_name("out/a.txt", canonical).error, 0);
    const host::Answer out = host::create("out/a.txt", 0);
    ASSERT_EQ(out.error, 0);
    host::walk_on_file(0);
    // The search ends, and the walk lets its directories go, while the
    // file it made is still open; then its directory is renamed and
    // another takes the name.
    EXPECT_EQ(host::find_next(&area).error, kNoMoreFiles);
    fs::rename(path("out"), path("out.old"));
    write_file("out/a.txt", "theirs");
    host::discards(out.value);
    ASSERT_EQ(host::close(out.value).error, 0);
    // The failed file goes from where it was made, and only it.
    EXPECT_EQ(host::remove("out/a.txt").error, 0);
    EXPECT_FALSE(exists("out.old/a.txt"));
    EXPECT_EQ(read_file("out/a.txt"), "theirs");
}

TEST_F(PosixHost, TrueNamesIdentifyOneFileUnderEverySpelling) {
    write_file("Sub/File.txt", "f");
    write_file("other.txt", "o");
    fs::create_hard_link(path("Sub/File.txt"), path("hard.txt"));
    fs::create_symlink(path("Sub/File.txt"), path("soft.txt"));
    auto name = [](const char* n) {
        char out[TRUE_NAME_SIZE];
        const host::Answer a = host::true_name(n, out);
        EXPECT_EQ(a.error, 0) << n;
        return std::string(a.error == 0 ? out : "");
    };
    const std::string file = name("sub/file.txt");
    for (const char* same :
         {"SUB/FILE.TXT", "./sub/../sub/file.txt", "hard.txt", "soft.txt", "sub/file.txt;pw"}) {
        EXPECT_EQ(name(same), file) << same;
    }
    EXPECT_NE(name("other.txt"), file);
    EXPECT_EQ(name("new.txt"), path("new.txt"));
    EXPECT_EQ(name("con:"), "CON");
    char out[TRUE_NAME_SIZE];
    EXPECT_EQ(host::true_name("nodir/x", out).error, kPathNotFound);
}

// An existing file is named by its inode; a new name whose directory's path
// is too long to give whole, by that directory's inode.
TEST_F(PosixHost, TrueNamesSpellInodesInHex) {
    auto identity = [](const std::string& linux_path) {
        struct stat st {};
        EXPECT_EQ(::stat(linux_path.c_str(), &st), 0) << linux_path;
        std::ostringstream text;
        text << std::hex << "inode:" << static_cast<unsigned long long>(st.st_dev) << ':'
             << static_cast<unsigned long long>(st.st_ino);
        return text.str();
    };
    write_file("file.txt", "f");
    std::string deep;
    while (path(deep).size() < TRUE_NAME_SIZE)
        deep += std::string(deep.empty() ? "" : "/") + std::string(60, 'd');
    fs::create_directories(path(deep));
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"FILE.TXT", identity(path("file.txt"))},
        {deep + "/New.txt", identity(path(deep)) + "/new.txt"},
        {deep.substr(0, 60) + "/new.txt", path(deep.substr(0, 60)) + "/new.txt"},
    };
    for (const auto& c : cases) {
        char out[TRUE_NAME_SIZE];
        const host::Answer a = host::true_name(c.name.c_str(), out);
        ASSERT_EQ(a.error, 0) << c.name;
        EXPECT_EQ(std::string(out), c.expected) << c.name;
    }
}

}  // namespace
