// The DOS rules of the simulated machine that the program relies on: the
// search matcher, names, sharing, devices, stamps, the console and faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scenarios/scenario.h"
#include "shared/dos_rules.h"
#include "sim/sim.h"
#include "sys/host.h"

namespace {

using MachineTest = Scenario;

// The rows show how a pattern and a name are matched in two parts, split at the last dot: "*.c"
// takes "a.b.c", while "a.b" does not. A '*' ends the comparison of its part, so "a*x.txt" takes
// "abc.txt" and "*.t*q" takes "a.tzz". A '?' may go without a character at the end of a part, as
// "ab?" does with "ab", but not before more text, so "a?c" refuses "ac".
TEST(Wildcard, MatchesAsTheDosSearchDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "readme", true},
        {"*", "readme.txt", false},
        {"*.*", "readme", true},
        {"*.*", "readme.txt", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txta", false},
        {"a?c", "abc", true},
        {"a?c", "abc.txt", false},
        {"a?c", "ac", false},
        {"ab?", "ab", true},
        {"ab??.t?", "ab.t", true},
        {"a*x.txt", "abc.txt", true},
        {"a*", "b", false},
        {"*.t*q", "a.tzz", true},
        {"a.b.*", "a.b.c", true},
        {"*.c", "a.b.c", true},
        {"a.b", "a.b.c", false},
        {"abc", "ABC", true},
        {"abc", "abd", false},
        {"?", "", true},
        {"*.", "a", true},
        {"*.", "a.b", false},
        {"????????.???", "x.y", true},
        {"?.?", "ab.c", false},
    };
    // EXPECT rather than ASSERT, so that a wrong row does not hide those behind it; the message
    // names the pair, since the compared values are mere booleans.
    for (const Case& c : cases) {
        EXPECT_EQ(hostshared::wildcard_match(c.pattern, c.name), c.match)
            << c.pattern << " against " << c.name;
    }
}

// Read-only (0x01) and archive (0x20) files are admitted unasked. Hidden, system and directory
// bits must each be in the search attributes: 0x06 is refused with 0x02 and admitted with 0x06.
// Bits asked for beyond those of the file do no harm, as 0x10 with 0x16 shows.
TEST(Wildcard, AttributesAndDevices) {
    struct Case {
        uint8_t attributes;
        uint16_t search;
        bool admitted;
    };
    const Case cases[] = {
        {0x00, 0, true},     {0x01, 0, true},     {0x20, 0, true},    {0x21, 0, true},
        {0x02, 0, false},    {0x04, 0, false},    {0x10, 0, false},   {0x02, 0x02, true},
        {0x06, 0x02, false}, {0x06, 0x06, true},  {0x10, 0x10, true}, {0x12, 0x10, false},
        {0x10, 0x16, true},  {0x08, 0x00, false},
    };
    for (const Case& c : cases) {
        // A uint8_t would go to the stream as a character, hence the int.
        EXPECT_EQ(hostshared::search_admits(c.attributes, c.search), c.admitted)
            << int(c.attributes) << " with search " << c.search;
    }
    // A device name is known in either case and with one colon behind it. A second colon, an
    // extension or a drive in front makes it an ordinary name.
    EXPECT_EQ(device_of("con"), kDevCon);
    EXPECT_EQ(device_of("LPT1:"), kDevLpt1);
    EXPECT_EQ(device_of("Nul"), kDevNul);
    EXPECT_EQ(device_of("con::"), kNoDevice);
    EXPECT_EQ(device_of("con.txt"), kNoDevice);
    EXPECT_EQ(device_of("c:con"), kNoDevice);
    EXPECT_EQ(device_of("lpt2"), kNoDevice);
}

// The names found by one search, in order, or the error that ended it.
std::string search(const char* pattern, uint16_t attributes) {
    FindData area{};
    host::Answer answer = host::find_first(pattern, attributes, &area);
    // An error is told only when the first call fails; one from find_next just ends the list.
    if (answer.error != 0) return "error " + std::to_string(answer.error);
    std::string names;
    do {
        // The first call has filled the area already, so the name is taken before find_next
        // overwrites it. Each name brings a blank behind it, which is why the expected lists end
        // in one.
        names += std::string(area.name) + " ";
    } while (host::find_next(&area).error == 0);
    return names;
}

TEST_F(MachineTest, SearchSnapshotsInNameOrder) {
    sim::put_file("c:\\d\\b.txt", "bb");
    sim::put_file("c:\\d\\A.txt", "a");
    sim::put_file("c:\\d\\c", "");
    sim::put_file("c:\\d\\h.txt", "", 0x22);
    sim::make_dir("c:\\d\\sub.txt");
    // With no attributes asked for, the hidden h.txt and the directory sub.txt are left out though
    // both match the pattern. The next search asks for 0x12, that is 0x10 and 0x02, and gets both.
    EXPECT_EQ(search("c:\\d\\*.txt", 0), "A.txt b.txt ");
    EXPECT_EQ(search("c:/D/*.*", 0x12), "A.txt b.txt c h.txt sub.txt ");
    // Without a dot the pattern takes names that have no extension, which leaves "c" alone.
    EXPECT_EQ(search("c:\\d\\*", 0), "c ");
    EXPECT_EQ(search("c:\\d\\*.x", 0), "error 2");
    EXPECT_EQ(search("c:\\nodir\\*.*", 0), "error 3");
    EXPECT_EQ(search("q:*.*", 0), "error 15");
    EXPECT_EQ(search("con", 0), "CON ");

    // The search goes over the names there at its start, each judged as it
    // stands when reached: a new name is not met, a removed one is passed
    // over, and one made visible since is met.
    FindData area{};
    // Hidden when the search starts, yet among the names it goes over: the attributes are judged
    // when the walk gets there, not now.
    sim::put_file("c:\\d\\c.txt", "", 0x02);
    ASSERT_EQ(host::find_first("c:\\d\\*.txt", 0, &area).error, 0);
    EXPECT_STREQ(area.name, "A.txt");
    // In the order of the names a0.txt comes right behind A.txt, '.' being below '0'. A walk that
    // read the directory anew would therefore give it next, and the check below would fail.
    sim::put_file("c:\\d\\a0.txt", "new");
    ASSERT_EQ(host::remove("c:\\d\\b.txt").error, 0);
    ASSERT_EQ(host::attributes("c:\\d\\c.txt", 0, 1).error, 0);
    ASSERT_EQ(host::find_next(&area).error, 0);
    EXPECT_STREQ(area.name, "c.txt");
    // h.txt is still hidden and sub.txt is a directory, so neither follows c.txt.
    EXPECT_EQ(host::find_next(&area).error, kNoMoreFiles);
}

TEST_F(MachineTest, FindDataCarriesStampAndSize) {
    // The date comes before the time in put_file's arguments; the area keeps both as two bytes
    // each, the low byte first.
    sim::put_file("a.txt", "12345", 0x21, 0x2A67, 0x6DBD);
    FindData area{};
    ASSERT_EQ(host::find_first("A.TXT", 0, &area).error, 0);
    EXPECT_EQ(area.attributes, 0x21);
    EXPECT_EQ(area.time[0] | area.time[1] << 8, 0x6DBD);
    EXPECT_EQ(area.date[0] | area.date[1] << 8, 0x2A67);
    EXPECT_EQ(area.size[0], 5);
    // The area gives the spelling on the disk, not that of the pattern.
    EXPECT_STREQ(area.name, "a.txt");
}

// The rows cover the steps of resolving a name: the drive's current directory, '.' and '..', a dot
// at the end, either slash, a link, and a ';' that ends the name. A '..' at the root stays there.
// The last part need not exist, as "new" shows, but a directory on the way must, or the answer is
// error 3; so it is when a file stands in a directory's place.
TEST_F(MachineTest, NamesResolveAsDosResolvesThem) {
    sim::add_drive('d');
    sim::put_file("d:\\x\\y\\f.txt", "f");
    // This is what "d:f.txt" and the bare "d:" are resolved against; the drive has to be added
    // before it can have a current directory and files here.
    sim::set_current_directory('d', "\\x\\y");
    sim::add_link("c:\\ln", "d:\\x");
    struct Case {
        const char* name;
        const char* canonical;  // or the error
    };
    const Case cases[] = {
        {"d:f.txt", "D:\\X\\Y\\F.TXT"},
        {"d:..\\y\\.\\F.TXT.", "D:\\X\\Y\\F.TXT"},
        {"d:/x/y/new", "D:\\X\\Y\\NEW"},
        {"d:\\..\\x", "D:\\X"},
        {"d:\\", "D:\\"},
        {"d:", "D:\\X\\Y"},
        {"c:\\ln\\y\\f.txt", "D:\\X\\Y\\F.TXT"},
        {"d:f.txt;secret", "D:\\X\\Y\\F.TXT"},
        {"prn:", "C:/PRN"},
        {"d:\\nodir\\f.txt", "error 3"},
        {"d:\\x\\y\\f.txt\\g", "error 3"},
        {"e:f.txt", "error 15"},
    };
    for (const Case& c : cases) {
        char out[TRUE_NAME_SIZE];
        host::Answer answer = host::true_name(c.name, out);
        const std::string got =
            answer.error != 0 ? "error " + std::to_string(answer.error) : std::string(out);
        EXPECT_EQ(got, c.canonical) << c.name;
    }
    // The same link is followed by the simulator's own lookup, so a test may ask for a file by
    // either path.
    EXPECT_EQ(sim::file("C:\\LN\\Y\\F.TXT")->bytes, "f");
}

TEST_F(MachineTest, FileErrors) {
    sim::put_file("ro", "keep", 0x21);
    sim::make_dir("sub");
    struct Case {
        const char* what;
        // The calls run while the table is being built, from the first row to the last, so the
        // files they need must be there before it.
        host::Answer answer;
        uint8_t error;
    };
    const Case cases[] = {
        {"open missing", host::open("missing", 0), kFileNotFound},
        {"open in missing dir", host::open("nodir\\x", 0), kPathNotFound},
        {"open directory", host::open("sub", 0), kAccessDenied},
        {"open read-only for writing", host::open("ro", 0x12), kAccessDenied},
        {"open bad access", host::open("ro", 0x03), kInvalidAccessCode},
        {"create over read-only", host::create("ro", 0), kAccessDenied},
        {"create over directory", host::create("sub", 0), kAccessDenied},
        {"create in missing dir", host::create("nodir\\x", 0), kPathNotFound},
        {"create on bad drive", host::create("q:x", 0), kInvalidDrive},
        {"delete read-only", host::remove("ro"), kAccessDenied},
        {"delete missing", host::remove("missing"), kFileNotFound},
        {"delete directory", host::remove("sub"), kAccessDenied},
        {"attributes of missing", host::attributes("missing", 0, 0), kFileNotFound},
        {"close bad handle", host::close(9), kInvalidHandle},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer.error, c.error) << c.what;
    // The refused create must leave the old contents alone.
    EXPECT_EQ(sim::file("ro")->bytes, "keep");
    // No call in the table may leave a handle behind, the failed opens and creates included.
    EXPECT_EQ(sim::open_handles(), 0);
}

// The last argument of attributes tells a query (0) from a change (1); the one before it counts
// for the change.
TEST_F(MachineTest, AttributesGetAndSet) {
    sim::put_file("a", "");
    sim::make_dir("sub");
    EXPECT_EQ(host::attributes("a", 0, 0).value, 0x20);
    EXPECT_EQ(host::attributes("sub", 0, 0).value, 0x10);
    EXPECT_EQ(host::attributes("con", 0, 0).value, 0);
    EXPECT_EQ(host::attributes("a", 0x03, 1).error, 0);
    // The new value replaces the old one whole: the archive bit 0x20 that the file began with is
    // gone.
    EXPECT_EQ(sim::file("a")->attributes, 0x03);
    EXPECT_EQ(host::attributes("sub", 0x02, 1).error, 0);
    // A directory keeps its 0x10 whatever is set: 0x02 was asked for and 0x12 is read back.
    EXPECT_EQ(host::attributes("sub", 0, 0).value, 0x12);
}

TEST_F(MachineTest, SharingBetweenOpens) {
    sim::put_file("f", "data");
    struct Case {
        sim::Share held;
        // False for a holder that reads, true for one that writes as well.
        bool held_writes;
        // The low bits are the access: 0 reads, 1 writes, 2 does both. The sharing stands four
        // bits higher, so 0x41 is a writer that denies nothing and 0x20 a reader that denies
        // writing.
        uint8_t mode;
        uint8_t error;
    };
    const Case cases[] = {
        {sim::Share::kDenyWrite, false, 0x20, 0},  // readers that deny writing
        {sim::Share::kDenyWrite, false, 0x12, kSharingViolation},
        {sim::Share::kDenyWrite, true, 0x20, kSharingViolation},
        {sim::Share::kDenyAll, false, 0x20, kSharingViolation},
        {sim::Share::kDenyNone, true, 0x40, 0},
        {sim::Share::kDenyNone, true, 0x20, kSharingViolation},
        {sim::Share::kDenyRead, false, 0x40, kSharingViolation},
        {sim::Share::kDenyRead, false, 0x41, 0},
        {sim::Share::kDenyRead, false, 0x42, kSharingViolation},
        {sim::Share::kDenyNone, false, 0x21, 0},
        {sim::Share::kDenyNone, true, 0x21, kSharingViolation},
        {sim::Share::kCompat, false, 0x00, 0},
        {sim::Share::kCompat, false, 0x20, 0},
        {sim::Share::kCompat, true, 0x20, kSharingViolation},
    };
    // Both directions count: the newcomer's access must suit what the holder denies, and the
    // holder's access what the newcomer denies. So a deny-read holder lets 0x41 in but not 0x42,
    // and 0x20 fails against a holder that writes though that one denies nothing.
    for (const Case& c : cases) {
        sim::hold_open("f", c.held, c.held_writes);
        host::Answer answer = host::open("f", c.mode);
        EXPECT_EQ(answer.error, c.error)
            << "held " << int(c.held) << (c.held_writes ? " writing" : "") << ", mode "
            << int(c.mode);
        // The handle and the hold must both go before the next row, or that row would be judged
        // against them too.
        if (answer.error == 0) (void)host::close(answer.value);
        sim::release_holds();
    }
}

TEST_F(MachineTest, CreateDoesNotTruncateAFileBeingRead) {
    sim::put_file("src", "still here");
    host::Answer source = host::open("src", 0x20);
    ASSERT_EQ(source.error, 0);
    // Spelled in capitals to show that the clash is found by file, not by the text of the name.
    EXPECT_EQ(host::create("SRC", 0).error, kSharingViolation);
    EXPECT_EQ(host::remove("src").error, kSharingViolation);
    EXPECT_EQ(sim::file("src")->bytes, "still here");
    (void)host::close(source.value);

    // With the reader closed the same create succeeds, so it was the open handle that stood in its
    // way.
    host::Answer created = host::create("src", 0);
    ASSERT_EQ(created.error, 0);
    EXPECT_EQ(sim::file("src")->bytes, "");
    (void)host::close(created.value);
}

TEST_F(MachineTest, TwentyHandlesAtMost) {
    sim::put_file("f", "");
    uint16_t first = 0;
    for (int i = 0; i < 20; ++i) {
        host::Answer answer = host::open("f", 0);
        ASSERT_EQ(answer.error, 0);
        if (i == 0) first = answer.value;
    }
    // Numbers 0 to 4 are the standard handles, so the program's own begin at 5; those five are not
    // in the count of twenty.
    EXPECT_EQ(first, 5);
    EXPECT_EQ(host::open("f", 0).error, kTooManyOpenFiles);
    // A device takes up a handle as a file does.
    EXPECT_EQ(host::open("nul", 0).error, kTooManyOpenFiles);
    EXPECT_EQ(sim::open_handles(), 20);
    (void)host::close(first);
    // The freed number is handed out again.
    EXPECT_EQ(host::open("f", 0).value, first);
}

TEST_F(MachineTest, ReadWriteSeekAndStamps) {
    sim::set_clock(2001, 3, 7, 13, 45, 59);
    sim::put_file("f", "abcdef", 0x20, 0x1111, 0x2222);
    host::Answer h = host::open("f", 0x12);
    ASSERT_EQ(h.error, 0);
    char buffer[8] = {};
    EXPECT_EQ(host::read(h.value, buffer, 4).value, 4);
    uint32_t position = 0;
    // The offset is added as a 32-bit number, so 0xFFFFFFFE stands for -2: from position 4 it
    // leads to 2. The write then replaces "cd" and makes "abXYef".
    EXPECT_EQ(host::seek(h.value, 0xFFFFFFFE, 1, &position).error, 0);  // back two
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(host::write(h.value, "XY", 2).value, 2);
    EXPECT_EQ(host::seek(h.value, 0, 2, &position).error, 0);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(host::read(h.value, buffer, 8).value, 0);
    uint16_t time = 0, date = 0;
    EXPECT_EQ(host::file_time(0, h.value, &time, &date).error, 0);
    // The file has been written to, yet its old stamp still shows: the new one is set at the
    // close.
    EXPECT_EQ(time, 0x2222);
    EXPECT_EQ(host::seek(h.value, 0, 3, &position).error, kInvalidFunction);
    // A write far past the end finds the disk full instead of taking all memory.
    EXPECT_EQ(host::seek(h.value, 0xFFFFFFF0, 0, &position).error, 0);
    // The seek past the end succeeds by itself; the write is what fails, with a count of 0, and
    // the contents checked after the close show that the file did not grow.
    EXPECT_EQ(host::write(h.value, "far", 3).value, 0);
    EXPECT_EQ(host::seek(h.value, 6, 0, &position).error, 0);
    (void)host::close(h.value);
    // Written, so the close gave it the clock's stamp.
    EXPECT_EQ(sim::file("f")->bytes, "abXYef");
    // 2001-03-07 is 21 << 9 | 3 << 5 | 7, counting years from 1980. The time 13:45:59 is 13 << 11
    // | 45 << 5 | 29: seconds are kept in steps of two, so 59 is stored as 58.
    EXPECT_EQ(sim::file("f")->date, 0x2A67);
    EXPECT_EQ(sim::file("f")->time, 0x6DBD);

    // A stamp set after the last write survives the close.
    h = host::open("f", 0x12);
    EXPECT_EQ(host::write(h.value, "z", 1).value, 1);
    time = 0x0123;
    date = 0x4567;
    EXPECT_EQ(host::file_time(1, h.value, &time, &date).error, 0);
    (void)host::close(h.value);
    EXPECT_EQ(sim::file("f")->time, 0x0123);
    EXPECT_EQ(sim::file("f")->date, 0x4567);
    EXPECT_EQ(host::file_time(0, 9, &time, &date).error, kInvalidHandle);

    // A new file: archive, the clock's stamp, nothing of the old one.
    h = host::create("f", 0);
    EXPECT_EQ(sim::file("f")->attributes, 0x20);
    // Checked before the close: a create stamps the file at once, where a write waits for the
    // close.
    EXPECT_EQ(sim::file("f")->date, 0x2A67);
    (void)host::close(h.value);
}

TEST_F(MachineTest, DevicesReadAndWrite) {
    // The first read ends behind "\r\n", giving 5 bytes; the second gives "two" with the 0x1A
    // behind it, 4 bytes, and after that there is nothing.
    sim::script_console_input("one\r\ntwo\x1A");
    sim::script_aux_input("xyz", true);
    char buffer[16] = {};
    host::Answer con = host::open("CON:", 0);
    EXPECT_EQ(host::read(con.value, buffer, 16).value, 5);  // one line a read
    EXPECT_EQ(host::read(con.value, buffer, 16).value, 4);
    EXPECT_EQ(host::read(con.value, buffer, 16).value, 0);
    host::Answer aux = host::open("aux", 0);
    // One byte a read from this device, though three are waiting and sixteen were asked for.
    EXPECT_EQ(host::read(aux.value, buffer, 16).value, 1);
    EXPECT_EQ(buffer[0], 'x');
    host::Answer prn = host::create("lpt1", 0);
    EXPECT_EQ(host::write(prn.value, "page", 4).value, 4);
    host::Answer nul = host::open("nul", 2);
    EXPECT_EQ(host::write(nul.value, "gone", 4).value, 4);
    EXPECT_EQ(host::read(nul.value, buffer, 4).value, 0);
    // Starts at 7 so that the 0 found afterwards must have come from the call: a seek on a device
    // succeeds and leaves the position at 0 instead of 10.
    uint32_t position = 7;
    EXPECT_EQ(host::seek(prn.value, 10, 0, &position).error, 0);
    EXPECT_EQ(position, 0u);
    // Handle 1 is the console's output and needs no open.
    EXPECT_EQ(host::write(1, "out", 3).value, 3);
    expect_bytes(sim::printer_output(), "page");
    expect_bytes(sim::console_output(), "out");
    EXPECT_FALSE(sim::exists("lpt1"));
}

TEST_F(MachineTest, LineInputFillsTheDosBufferAndEchoes) {
    sim::script_lines({"a\tb", std::string(130, 'x')});
    // The first byte is the room for the text and its '\r' together, so 126 allows 125 characters;
    // the call puts the count, without the '\r', in the second byte and the text behind that.
    uint8_t buffer[128] = {126};
    // The tab's width depends on the column, so the prompt must go out first: "Copy:- a" fills 8
    // columns, and the tab adds 8 blanks to reach the next stop.
    EXPECT_EQ(host::write(1, "Copy:- ", 7).value, 7);
    (void)host::call(0x0A, buffer);
    EXPECT_EQ(buffer[1], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), 4), "a\tb\r");
    // The tab shows as blanks to the next stop after "Copy:- a".
    expect_bytes(sim::console_output(), "Copy:- a        b\r");

    (void)host::call(0x0A, buffer);
    // Of the 130 characters 125 fit, and the '\r' takes the last byte of the buffer. The other
    // five are dropped: the next call finds no line left and gives an empty one.
    EXPECT_EQ(buffer[1], 125);
    EXPECT_EQ(buffer[2 + 125], '\r');
    (void)host::call(0x0A, buffer);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[2], '\r');

    // Room for 4 means three characters and the '\r', which ends exactly at the array's last byte.
    uint8_t small[6] = {4};
    sim::script_lines({"abcdef"});
    (void)host::call(0x0A, small);
    EXPECT_EQ(small[1], 3);
    EXPECT_EQ(small[5], '\r');
}

TEST_F(MachineTest, KeysComeOneAtATime) {
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // 'y'.
    sim::script_keys(std::string("y\0H", 3));
    EXPECT_EQ(host::call(0x08, nullptr) & 0xFF, 'y');
    EXPECT_EQ(host::call(0x08, nullptr) & 0xFF, 0);
    EXPECT_EQ(host::call(0x08, nullptr) & 0xFF, 'H');
    // Once the script is used up, the key read is Enter.
    EXPECT_EQ(host::call(0x08, nullptr) & 0xFF, 13);
    EXPECT_EQ(host::call(0x30, nullptr), 0);
    expect_bytes(sim::console_output(), "");
}

TEST_F(MachineTest, Faults) {
    sim::put_file("big", "0123456789");
    sim::add_drive('d');
    // The read that runs into the bad spot first gives what lies before it: 3 bytes, then the one
    // at offset 3, and only then the error.
    sim::read_fails_at("big", 4, kInvalidData);
    host::Answer h = host::open("big", 0);
    char buffer[16];
    EXPECT_EQ(host::read(h.value, buffer, 3).value, 3);
    EXPECT_EQ(host::read(h.value, buffer, 16).value, 1);
    EXPECT_EQ(host::read(h.value, buffer, 16).error, kInvalidData);

    // Five bytes fit: 3 of the first write and 2 of the second. A full disk shows in a count
    // smaller than asked for, so the caller has to compare the two.
    sim::disk_fills_after('d', 5);
    host::Answer out = host::create("d:out", 0);
    EXPECT_EQ(host::write(out.value, "abc", 3).value, 3);
    EXPECT_EQ(host::write(out.value, "defg", 4).value, 2);
    EXPECT_EQ(host::write(out.value, "h", 1).value, 0);
    EXPECT_EQ(sim::file("d:out")->bytes, "abcde");

    // Counted from here, not from the start of the test: the second open that follows fails, and
    // the one after it works again.
    sim::fail_call(sim::Call::open, 2, kAccessDenied);
    EXPECT_EQ(host::open("big", 0x20).error, 0);
    EXPECT_EQ(host::open("big", 0x20).error, kAccessDenied);
    EXPECT_EQ(host::open("big", 0x20).error, 0);
    EXPECT_EQ(sim::calls().back().call, sim::Call::open);
    // A call made to fail is logged too, with its error, so the one before the last is the refused
    // open.
    EXPECT_EQ(sim::calls()[sim::calls().size() - 2].error, kAccessDenied);
}

TEST_F(MachineTest, MemoryGrowsIntoAFreshArea) {
    uint8_t* memory = nullptr;
    ASSERT_EQ(host::resize_block(0x1000, 4352, 596, &memory).error, 0);
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(sim::memory_grown());
    EXPECT_EQ(memory[0], 0xCC);
    // The sizes are in paragraphs of 16 bytes: 4352 - 596 = 3756 paragraphs make 60096 bytes, of
    // which this is the last.
    EXPECT_EQ(memory[60095], 0xCC);
    memory[0] = 1;
    uint8_t* unused = nullptr;
    EXPECT_EQ(host::resize_block(0x1000, 596, 596, &unused).error, 0);
    EXPECT_FALSE(sim::memory_grown());
    ASSERT_EQ(host::resize_block(0x1000, 4352, 596, &memory).error, 0);
    // The 1 written above is gone: growing again hands out an area filled with 0xCC, so a program
    // that counts on old or zeroed contents is found out.
    EXPECT_EQ(memory[0], 0xCC);
    sim::refuse_memory(true);
    EXPECT_EQ(host::resize_block(0x1000, 4352, 596, &memory).error, kInsufficientMemory);
}

TEST(Escaped, ShowsControlBytes) {
    // The length of 6 takes in the final zero byte. The backslash is doubled, so that one from the
    // data cannot be mistaken for the start of an escape.
    EXPECT_EQ(sim::escaped(std::string("a\r\n\x1A\\\0", 6)), "a\\r\\n\\x1A\\\\\\x00");
}

}  // namespace
