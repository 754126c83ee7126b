// The same-file check, by its text and by the system's canonical names, and
// the renewal of a file's date and time.
#include "copy/safety.h"

#include <gtest/gtest.h>

#include <string>

#include "copy/copy_state.h"
#include "copy/stamp.h"
#include "copy/transfer.h"
#include "engine_fixture.h"
#include "sim/sim.h"
#include "sys/dos.h"
#include "sys/settings.h"

namespace {

using sim::Call;

class SameFile : public EngineTest {};

// The names are kept along with the result because the check may edit both buffers, and the Name
// objects end with the helper.
struct Checked {
    int16_t result;
    std::string source;
    std::string dest;
};

// The check finishes before the names are read, so their edits show. With report left at 0, a
// match prints nothing.
Checked checked(const std::string& source, const std::string& dest, int16_t report = 0) {
    Name s(source), d(dest);
    const int16_t result = check_same_file(s, d, report);
    return {result, s.text, d.text};
}

// A name without a drive is taken to be on the current one, so on drive a a:report.txt matches
// report.txt. Only one trailing dot is ignored: report.. still counts as report. and differs from
// report. Two empty names count as the same.
TEST_F(SameFile, ComparesTheTextAfterItsDriveAndOneTrailingDot) {
    struct Case {
        char drive;
        const char* source;
        const char* dest;
        int16_t expected;
        const char* source_after;
        const char* dest_after;
    };
    const Case cases[] = {
        {'a', "a:report.txt", "report.txt", 1, "a:report.txt", "report.txt"},
        // The DOS layout drops the dot from the names; Linux names stay as
        // they are, for the system to tell whether the dot makes another file.
        {'c', "report.", "report", 1, LINUX_NAMES ? "report." : "report", "report"},
        {'c', "report", "report.", 1, "report", LINUX_NAMES ? "report." : "report"},
        {'c', "report..", "report", 0, LINUX_NAMES ? "report.." : "report.", "report"},
        {'c', "b:report", "a:report", 0, "b:report", "a:report"},
        {'c', "sub\\report", "report", 0, "sub\\report", "report"},
        // Exactly two characters: compared whole, on the current drive.
        {'c', "b:", "c:", 0, "b:", "c:"},
        {'c', "c:", "c:", 1, "c:", "c:"},
        {'c', "", "", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " against " + c.dest);
        // The drive is chosen before the program is entered again, so each row starts on its own
        // current drive.
        sim::set_current_drive(c.drive);
        sim::enter_program();
        // The system cannot resolve either name, so only the text decides.
        sim::fail_call(Call::true_name, 1, kPathNotFound);
        const Checked out = checked(c.source, c.dest);
        EXPECT_EQ(out.result, c.expected);
        EXPECT_EQ(out.source, c.source_after);
        EXPECT_EQ(out.dest, c.dest_after);
    }
    expect_bytes(console(), "");
}

// Two spellings of one file are the same file, so a copy cannot truncate
// its own source.
TEST_F(SameFile, AsksTheSystemWhenTheSpellingsDiffer) {
    // With \sub as the current directory of c, the bare name a means c:\sub\a. Links and .. steps
    // must lead back to that file, while d:a is another file despite its equal name.
    sim::add_drive('d');
    sim::make_dir("c:\\sub");
    sim::put_file("c:\\sub\\a", "a");
    sim::put_file("c:\\sub\\b", "b");
    sim::put_file("d:\\a", "other drive");
    sim::add_link("c:\\sub\\alias", "c:\\sub\\a");
    sim::set_current_directory('c', "\\sub");
    struct Case {
        const char* source;
        const char* dest;
        int16_t expected;
    };
    const Case cases[] = {
        {"a", ".\\a", 1},       {"a", "\\sub\\a", 1},
        {"c:\\sub\\a", "a", 1}, {"a", "..\\sub\\a", 1},
        {"alias", "a", 1},      {"a", "sub\\a", 0},  // c:\sub\sub\a: another place
        {"a", "b", 0},          {"a", "d:a", 0},
        {"a", ".\\new", 0},     {"new", ".\\new", 1},  // a file still to be made has one name too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checked(c.source, c.dest).result, c.expected)
            << c.source << " against " << c.dest;
    }
    // A name the system cannot resolve is not known to be the same.
    sim::fail_call(Call::true_name, 2, kPathNotFound);
    // The same pair gave 1 in the first row above; with the lookup failing it gives 0, so an
    // unresolved name never counts as a match on differing text.
    EXPECT_EQ(checked("a", ".\\a").result, 0);
    expect_bytes(console(), "");
}

// The concatenating flag picks the message and report decides whether it is printed; the source is
// closed either way.
TEST_F(SameFile, AMatchPrintsItsMessageAndClosesTheSource) {
    // Two buffers' worth, 119808 bytes, so the first chunk does not reach the end and the source
    // is still open when the check runs.
    const std::string big(2u * kBufferSize, 'k');
    sim::make_dir("c:\\sub");
    sim::put_file("c:\\sub\\big", big);
    sim::set_current_directory('c', "\\sub");
    const struct {
        uint16_t concatenating;
        int16_t report;
        const char* dest;
        const char* message;
    } cases[] = {
        {0, 1, "big", "File cannot be copied onto itself\r\r\n"},
        {1, 1, "c:\\sub\\big", "Content of destination lost before copy\r\r\n"},
        {0, 0, ".\\big", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        // Moves the console mark so that each row sees only its own message. The call mark stays,
        // so the count of creates after the loop covers all rows.
        console_from = sim::console_output().size();
        copy_state.concatenating = c.concatenating;
        Name source("big");
        ASSERT_EQ(open_source(source), 0);
        ASSERT_EQ(copy_state.src_open, 1);
        EXPECT_EQ(checked("big", c.dest, c.report).result, 1);
        expect_bytes(console(), c.message);
        // The OR is zero only if both flags are clear: no open source and no chunk waiting to be
        // written.
        EXPECT_EQ(copy_state.src_open | copy_state.chunk_ready, 0);
        EXPECT_EQ(sim::open_handles(), 0);
    }
    EXPECT_EQ(count_of(Call::create), 0);
    // Compared inside EXPECT_TRUE, so a failure does not print both long strings.
    EXPECT_TRUE(bytes_of("c:\\sub\\big") == big);
}

class Stamp : public EngineTest {};

// The date holds year minus 1980, month and day in 7, 4 and 5 bits; the time holds hour, minute
// and half the seconds in 5, 6 and 5. For 2001-03-07, 21*512 + 3*32 + 7 is 0x2A67; for 13:45:59,
// 13*2048 + 45*32 + 29 is 0x6DBD. Odd seconds round down and hundredths are dropped. The years
// 1980 and 2107 are the ends of the seven-bit range.
TEST_F(Stamp, PacksTheClockIntoTheFileDateAndTime) {
    struct Case {
        uint16_t year;
        uint8_t month, day, hour, minute, second, hundredths;
        uint16_t date, time;
    };
    const Case cases[] = {
        {2001, 3, 7, 13, 45, 59, 0, 0x2A67, 0x6DBD},
        {1980, 1, 1, 0, 0, 1, 99, 0x0021, 0x0000},
        {2107, 12, 31, 23, 59, 58, 50, 0xFF9F, 0xBF7D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // The file starts with a date and time that no row expects, so a stamp that was never
        // written cannot pass.
        sim::put_file("c:\\f", "data", kAttrArchive, 0x1111, 0x2222);
        sim::set_clock(c.year, c.month, c.day, c.hour, c.minute, c.second, c.hundredths);
        Name name("f");
        EXPECT_EQ(stamp_file_now(name), 0);
        EXPECT_EQ(copy_state.file_date, c.date);
        EXPECT_EQ(copy_state.file_time, c.time);
        const auto file = sim::file("c:\\f");
        EXPECT_EQ(file->date, c.date);
        EXPECT_EQ(file->time, c.time);
        expect_bytes(file->bytes, "data");
    }
    EXPECT_EQ(calls_of(Call::open).front().argument, kOpenReadWriteDenyAll);
    EXPECT_EQ(sim::open_handles(), 0);
    expect_bytes(console(), "");
}

// A failed open still leaves the packed clock in copy_state, but creates no file and makes no
// file-time call.
TEST_F(Stamp, AMissingFileIsReportedAndTheFieldsStillHoldNow) {
    Name name("missing");
    EXPECT_EQ(stamp_file_now(name), -1);
    expect_bytes(console(), "File not found\r\n");
    // No clock is set here: the values are those of the reset machine, equal to the first row of
    // the packing test.
    EXPECT_EQ(copy_state.file_date, 0x2A67);
    EXPECT_EQ(copy_state.file_time, 0x6DBD);
    EXPECT_FALSE(sim::exists("c:\\missing"));
    EXPECT_EQ(count_of(Call::file_time), 0);
}

}  // namespace
