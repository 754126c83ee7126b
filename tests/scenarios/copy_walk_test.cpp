// The copy command's walk over the files its sources match: the worked
// outcomes, the count line, failures, the break key and the calls it makes.
#include <string>
#include <vector>

#include "scenarios/scenario.h"

namespace {

const std::string kSelf = "File cannot be copied onto itself\r\r\n";
const std::string kLost = "Content of destination lost before copy\r\r\n";
const std::string kNotFound = "File not found\r\n";
constexpr int kChunk = 59904;

class CopyWalk : public Scenario {};

// A plain copy carries bytes, date, time and attributes over; into a
// directory it keeps its name.
TEST_F(CopyWalk, PlainCopyKeepsStampAndAttributes) {
    sim::put_file("c:\\a",
                  "a\x1A"
                  "a",
                  0x21, 0x1234, 0x5678);
    sim::make_dir("c:\\d");
    expect_bytes(sim::run(" a b").output, counted(1));
    expect_bytes(sim::run(" a d").output, counted(1));
    for (const char* copy : {"c:\\b", "c:\\d\\a"}) {
        SCOPED_TRACE(copy);
        const auto file = sim::file(copy);
        ASSERT_TRUE(file);
        expect_bytes(file->bytes,
                     "a\x1A"
                     "a");
        EXPECT_EQ(file->attributes, 0x21);
        EXPECT_EQ(file->date, 0x1234);
        EXPECT_EQ(file->time, 0x5678);
    }
}

// Each wildcard match is echoed and copied under its own name; onto the
// current drive the first one is its own destination and stops the command.
TEST_F(CopyWalk, WildcardToAnotherDrive) {
    sim::add_drive('d');
    sim::put_file("c:\\one.txt",
                  "1\x1A"
                  "1");
    sim::put_file("c:\\two.txt", "2");
    sim::put_file("c:\\three.lst", "3");
    expect_bytes(sim::run(" *.txt d:").output, echoed("ONE.TXT") + echoed("TWO.TXT") + counted(2));
    EXPECT_EQ(sim::list_dir("d:\\"), (std::vector<std::string>{"one.txt", "two.txt"}));
    expect_bytes(bytes_of("d:\\one.txt"),
                 "1\x1A"
                 "1");

    sim::set_current_drive('d');
    expect_bytes(sim::run(" *.txt d:").output, echoed("ONE.TXT") + kSelf + counted(0));
    expect_bytes(bytes_of("d:\\one.txt"),
                 "1\x1A"
                 "1");
}

// A directory source stands for all its files; a name with a drive and
// directory comes into the current directory.
TEST_F(CopyWalk, DirectorySourceAndFullNameToCurrentDirectory) {
    sim::add_drive('d');
    sim::make_dir("d:\\x");
    sim::put_file("d:\\x\\a.txt", "A");
    sim::put_file("d:\\x\\b.txt", "B");
    expect_bytes(sim::run(" d:\\x").output,
                 echoed("D:\\X\\A.TXT") + echoed("D:\\X\\B.TXT") + counted(2));
    expect_bytes(bytes_of("c:\\b.txt"), "B");

    sim::reset();
    sim::add_drive('d');
    sim::make_dir("d:\\x");
    sim::put_file("d:\\x\\a.txt", "A");
    expect_bytes(sim::run(" d:\\x\\a.txt").output, counted(1));
    expect_bytes(bytes_of("c:\\a.txt"), "A");
}

// A source that matches nothing is named as typed and reported; the count
// line still follows.
TEST_F(CopyWalk, NoMatch) {
    sim::add_drive('d');
    expect_bytes(sim::run(" *.xyz d:").output, echoed("*.XYZ") + kNotFound + counted(0));
    expect_bytes(sim::run(" x d:").output, kNotFound + counted(0));
    EXPECT_TRUE(sim::list_dir("d:\\").empty());
}

// A later source that the destination has already replaced is skipped.
TEST_F(CopyWalk, DestinationRepeatedAsLaterSource) {
    sim::put_file("c:\\a", "old a");
    sim::put_file("c:\\b",
                  "bb\x1A"
                  "b");
    expect_bytes(sim::run(" b+a a").output, echoed("B") + echoed("A") + kLost + counted(1));
    expect_bytes(bytes_of("c:\\a"), "bb\x1A");
}

// Appending keeps the old bytes beyond the newly written ones.
TEST_F(CopyWalk, AppendDoesNotShorten) {
    sim::set_clock(2024, 5, 6, 7, 8, 10);
    sim::put_file("c:\\a",
                  "aa\x1A"
                  "!!!!!!");
    sim::put_file("c:\\b", "bb");
    expect_bytes(sim::run(" a+b").output, echoed("A") + echoed("B") + counted(1));
    const auto a = sim::file("c:\\a");
    ASSERT_TRUE(a);
    expect_bytes(a->bytes,
                 "aabb\x1A"
                 "!!!!");
    EXPECT_EQ(a->date, (44 << 9) | (5 << 5) | 6);
}

// '+,,' renews the file it names on its own drive and nothing else: no file
// of that name in the current directory is made or changed.
TEST_F(CopyWalk, RenewingADateOnAnotherDrive) {
    sim::add_drive('d');
    sim::put_file("d:\\a", "da\x1Ax", 0x20, 0x1234, 0x5678);
    sim::put_file("c:\\a", "dot-a", 0x20, 0x1234, 0x5678);
    sim::set_clock(2024, 5, 6, 7, 8, 10);
    expect_bytes(sim::run(" d:a+,,").output, echoed("D:A") + counted(1));
    const auto renewed = sim::file("d:\\a");
    ASSERT_TRUE(renewed);
    expect_bytes(renewed->bytes, "da\x1Ax");
    EXPECT_EQ(renewed->date, (44 << 9) | (5 << 5) | 6);
    const auto other = sim::file("c:\\a");
    ASSERT_TRUE(other);
    expect_bytes(other->bytes, "dot-a");
    EXPECT_EQ(other->date, 0x1234);
}

// An appended destination whose own open is refused (another process held
// it for a moment) keeps its content: the later sources are appended to it,
// never made into it anew.
TEST_F(CopyWalk, RefusedFirstSourceOfAnAppendIsKept) {
    sim::put_file("c:\\log", "OLD\r\n");
    sim::script_console_input("typed\x1A");
    sim::fail_call(sim::Call::open, 1, kSharingViolation);
    expect_bytes(sim::run(" log+con").output,
                 echoed("LOG") + "File Sharing Conflict\r\n" + echoed("CON") + counted(1));
    expect_bytes(bytes_of("c:\\log"), "OLD\r\ntyped\x1A");
    EXPECT_EQ(sim::open_handles(), 0);
}

// All matches of every source go into one named destination.
TEST_F(CopyWalk, WildcardSourcesIntoOneFile) {
    sim::put_file("c:\\n1.txt",
                  "t1\x1A"
                  "x");
    sim::put_file("c:\\n2.txt", "t2");
    sim::put_file("c:\\n1.lst", "l1");
    expect_bytes(sim::run(" *.txt+*.lst x.all").output,
                 echoed("N1.TXT") + echoed("N2.TXT") + echoed("N1.LST") + counted(1));
    expect_bytes(bytes_of("c:\\x.all"), "t1t2l1\x1A");
}

// Each matched file gets every further source named after its destination,
// for the second file as for the first.
TEST_F(CopyWalk, FurtherSourcesReachEveryMatchedFile) {
    sim::put_file("c:\\n1.txt", "t1");
    sim::put_file("c:\\n2.txt",
                  "t2\x1A"
                  "x");
    sim::put_file("c:\\n1.lst", "l1");
    sim::put_file("c:\\n2.lst", "l2");
    sim::put_file("c:\\n1.bak", "b1");
    sim::put_file("c:\\n2.bak", "b2");
    expect_bytes(sim::run(" *.txt+*.lst+*.bak *.all").output,
                 echoed("N1.TXT") + echoed("N1.LST") + echoed("N1.BAK") + echoed("N2.TXT") +
                     echoed("N2.LST") + echoed("N2.BAK") + counted(2));
    expect_bytes(bytes_of("c:\\n1.all"), "t1l1b1\x1A");
    expect_bytes(bytes_of("c:\\n2.all"), "t2l2b2\x1A");
}

// A missing further source is reported and the file gets what there is; a
// further source that is the destination itself is refused.
TEST_F(CopyWalk, FurtherSourceMissingOrTheDestination) {
    sim::put_file("c:\\n1.txt", "t1");
    sim::put_file("c:\\n2.txt", "t2");
    sim::put_file("c:\\n2.lst", "l2");
    expect_bytes(sim::run(" *.txt+*.lst *.all").output, echoed("N1.TXT") + echoed("N1.LST") +
                                                            kNotFound + echoed("N2.TXT") +
                                                            echoed("N2.LST") + counted(2));
    expect_bytes(bytes_of("c:\\n1.all"), "t1\x1A");
    expect_bytes(bytes_of("c:\\n2.all"), "t2l2\x1A");

    sim::reset();
    sim::put_file("c:\\n1.txt", "t1");
    expect_bytes(sim::run(" *.txt+*.all *.all").output,
                 echoed("N1.TXT") + echoed("N1.ALL") + kLost + counted(1));
    expect_bytes(bytes_of("c:\\n1.all"), "t1\x1A");
}

// The console is read in ASCII mode up to its 0x1A; binary mode refuses it.
TEST_F(CopyWalk, ConsoleSource) {
    sim::set_clock(2024, 5, 6, 7, 8, 10);
    sim::script_console_input(
        "typed\r\n\x1A"
        "after");
    expect_bytes(sim::run(" con x").output, counted(1));
    const auto x = sim::file("c:\\x");
    ASSERT_TRUE(x);
    expect_bytes(x->bytes, "typed\r\n\x1A");
    EXPECT_EQ(x->date, (44 << 9) | (5 << 5) | 6);

    sim::reset();
    expect_bytes(sim::run(" /b con x").output,
                 "Cannot do binary reads from a device\r\r\n" + counted(0));
    EXPECT_FALSE(sim::exists("c:\\x"));
}

// A device stands for one file even where the search does not report it.
TEST_F(CopyWalk, DeviceSourceWithoutSearchMatch) {
    sim::script_console_input("in\x1A");
    sim::fail_call(sim::Call::find_first, 1, 2);
    expect_bytes(sim::run(" con: x").output, counted(1));
    expect_bytes(bytes_of("c:\\x"), "in\x1A");
    EXPECT_EQ(sim::count_calls(sim::Call::find_next), 0);
}

// A device destination implies ASCII mode and gets a 0x1A only with /a.
TEST_F(CopyWalk, PrinterDestination) {
    sim::put_file("c:\\a",
                  "text\x1A"
                  "junk");
    expect_bytes(sim::run(" a prn").output, counted(1));
    expect_bytes(sim::printer_output(), "text");
    expect_bytes(sim::run(" a prn /a").output, counted(1));
    expect_bytes(sim::printer_output(), "texttext\x1A");
}

// A read that fails part way leaves the destination what it got, counted.
TEST_F(CopyWalk, SourceFailingPartWay) {
    sim::put_file("c:\\big", std::string(kChunk + 100, 'x'), 0x20, 0x1234, 0x5678);
    sim::read_fails_at("c:\\big", kChunk, 83);
    expect_bytes(sim::run(" big b").output, "Physical Media Error\r\n" + counted(1));
    const auto b = sim::file("c:\\b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->bytes.size(), static_cast<size_t>(kChunk));
    EXPECT_EQ(b->date, 0x1234);
    EXPECT_EQ(b->time, 0x5678);
}

// Between drives A: and B: the destination is closed and reopened between
// chunks, and the copy is the same.
TEST_F(CopyWalk, DiskettePairReopensBetweenChunks) {
    sim::add_drive('a');
    sim::add_drive('b');
    std::string big(2 * kChunk + 7, 'x');
    big[kChunk] = 'y';
    sim::put_file("a:\\big", big);
    expect_bytes(sim::run(" a:big b:").output, counted(1));
    expect_bytes(bytes_of("b:\\big"), big);
    int reopens = 0;
    for (const sim::CallRecord& call : sim::calls()) {
        if (call.call == sim::Call::open && call.argument == 0x12) ++reopens;
    }
    EXPECT_EQ(reopens, 2);
}

// The pause between chunks belongs to the line that copies between A: and
// B:; the next line at the prompt copies without it.
TEST_F(CopyWalk, DiskettePairPausesOnlyItsOwnLine) {
    sim::add_drive('a');
    sim::add_drive('b');
    const std::string big(2 * kChunk + 7, 'x');
    sim::put_file("a:\\big", big);
    sim::script_lines({"a:big b:", "a:big c:"});
    expect_bytes(sim::run("").output, "Copy:- a:big b:\r\r\n" + counted(1) +
                                          "Copy:- a:big c:\r\r\n" + counted(1) + "Copy:- \r");
    expect_bytes(bytes_of("c:\\big"), big);
    int reopens = 0;
    for (const sim::CallRecord& call : sim::calls()) {
        if (call.call == sim::Call::open && call.argument == 0x12) ++reopens;
    }
    EXPECT_EQ(reopens, 2);
}

// A destination another program wrote while it stood closed between chunks
// is that program's now: the copy stops there and is not counted, and the
// rest of the source is not put behind the other's data.
TEST_F(CopyWalk, DiskettePairStopsAtADestinationWrittenByAnother) {
    sim::add_drive('a');
    sim::add_drive('b');
    sim::put_file("a:\\big", std::string(2 * kChunk + 7, 'x'));
    // The second open is the first reopening; the first is the source's.
    sim::rewrite_at_call(sim::Call::open, 2, "b:\\big", "other");
    expect_bytes(sim::run(" a:big b:").output, "File Sharing Conflict\r\n" + counted(0));
    expect_bytes(bytes_of("b:\\big"), "other");
    expect_bytes(bytes_of("a:\\big"), std::string(2 * kChunk + 7, 'x'));
    EXPECT_EQ(sim::open_handles(), 0);

    // A device reopened has no end to compare.
    sim::reset();
    sim::add_drive('a');
    sim::add_drive('b');
    sim::set_current_drive('b');
    sim::put_file("a:\\big", std::string(2 * kChunk + 7, 'x'));
    expect_bytes(sim::run(" /b a:big prn").output, counted(1));
    expect_bytes(sim::printer_output(), std::string(2 * kChunk + 7, 'x'));
}

// A destination that cannot be opened again between chunks, because
// another program holds it, is deleted as any failed new one.
TEST_F(CopyWalk, DiskettePairDeletesANewDestinationItCannotReopen) {
    sim::add_drive('a');
    sim::add_drive('b');
    const std::string big(2 * kChunk + 7, 'x');
    sim::put_file("a:\\big", big);
    // The second open is the first reopening; the first is the source's.
    sim::fail_call(sim::Call::open, 2, kSharingViolation);
    expect_bytes(sim::run(" a:big b:").output, "File Sharing Conflict\r\n" + counted(0));
    EXPECT_FALSE(sim::exists("b:\\big"));
    expect_bytes(bytes_of("a:\\big"), big);
    EXPECT_EQ(sim::open_handles(), 0);
}

// A source that cannot be read at all leaves no destination behind.
TEST_F(CopyWalk, UnreadableSourceCreatesNothing) {
    sim::put_file("c:\\a", "aaaa");
    sim::read_fails_at("c:\\a", 0, 83);
    expect_bytes(sim::run(" a b").output, "Physical Media Error\r\n" + counted(0));
    EXPECT_EQ(sim::count_calls(sim::Call::create), 0);
    EXPECT_EQ(sim::list_dir("c:\\"), std::vector<std::string>{"a"});
    expect_bytes(bytes_of("c:\\a"), "aaaa");
}

// A destination that fails is deleted, not counted, and ends the command.
TEST_F(CopyWalk, FailedDestinationEndsTheCommand) {
    sim::add_drive('d');
    sim::put_file("c:\\one.txt", "1111");
    sim::put_file("c:\\two.txt", "2222");
    sim::disk_fills_after('d', 2);
    expect_bytes(sim::run(" *.txt d:").output,
                 echoed("ONE.TXT") + "\r\r\nDisk full\r\r\n" + counted(0));
    EXPECT_TRUE(sim::list_dir("d:\\").empty());
    expect_bytes(bytes_of("c:\\one.txt"), "1111");
    expect_bytes(bytes_of("c:\\two.txt"), "2222");

    sim::reset();
    sim::put_file("c:\\a", "aaaa");
    sim::fail_call(sim::Call::create, 1, 5);
    expect_bytes(sim::run(" a b").output, "Access denied\r\n" + counted(0));
    EXPECT_EQ(sim::list_dir("c:\\"), std::vector<std::string>{"a"});
    expect_bytes(bytes_of("c:\\a"), "aaaa");
}

// A line of switches alone copies the current directory onto itself.
TEST_F(CopyWalk, SwitchesAloneMeetTheFirstFile) {
    sim::put_file("c:\\a", "aa");
    sim::put_file("c:\\b", "bb");
    expect_bytes(sim::run(" /v").output, echoed("A") + kSelf + counted(0));
    expect_bytes(bytes_of("c:\\a"), "aa");
}

// A switch behind a '+' is an empty source: the current directory, from
// then on in binary mode, the destination itself refused among its files.
TEST_F(CopyWalk, SwitchAfterPlusIsTheCurrentDirectory) {
    sim::put_file("c:\\a", "aa\x1A!");
    sim::put_file("c:\\b", "bb\x1A?");
    expect_bytes(sim::run(" a + /b c").output,
                 echoed("A") + echoed("A") + echoed("B") + echoed("C") + kLost + counted(1));
    expect_bytes(bytes_of("c:\\c"),
                 "aa"
                 "aa\x1A!"
                 "bb\x1A?");
}

// With /c only a Y or y answer copies; nothing is echoed but the question.
TEST_F(CopyWalk, ConfirmEachFile) {
    sim::add_drive('d');
    sim::put_file("c:\\one.txt", "1");
    sim::put_file("c:\\two.txt", "2");
    sim::put_file("c:\\six.txt", "6");
    sim::script_keys("nY\r");
    expect_bytes(sim::run(" *.txt d: /c").output,
                 "ONE.TXT (Y/N) ? n\r\nSIX.TXT (Y/N) ? Y\r\nTWO.TXT (Y/N) ? \r\n" + counted(1));
    EXPECT_EQ(sim::list_dir("d:\\"), std::vector<std::string>{"six.txt"});
}

// Declined files are closed again, however many there are.
TEST_F(CopyWalk, DecliningManyFilesKeepsNoHandles) {
    for (int i = 0; i < 40; ++i) {
        sim::put_file("c:\\f" + std::to_string(i) + ".txt", std::string(kChunk + 1, 'f'));
    }
    sim::script_keys(std::string(40, 'n'));
    const sim::Run run = sim::run(" *.txt all /c");
    EXPECT_EQ(run.output.substr(run.output.size() - counted(0).size()), counted(0));
    EXPECT_EQ(sim::open_handles(), 0);
    EXPECT_EQ(sim::count_calls(sim::Call::create), 0);
    EXPECT_FALSE(sim::exists("c:\\all"));
}

// Further sources of a per-file copy are echoed even under /c.
TEST_F(CopyWalk, ConfirmedPerFileCopyEchoesFurtherSources) {
    sim::put_file("c:\\n1.txt", "t1");
    sim::put_file("c:\\n1.lst", "l1");
    sim::script_keys("y");
    expect_bytes(sim::run(" *.txt+*.lst *.all /c").output,
                 "N1.TXT (Y/N) ? y\r\n" + echoed("N1.LST") + counted(1));
    expect_bytes(bytes_of("c:\\n1.all"), "t1l1\x1A");
}

// Hidden and system files are found only with /s, which keeps them hidden.
TEST_F(CopyWalk, HiddenFilesOnlyWithS) {
    sim::add_drive('d');
    sim::put_file("c:\\seen.txt", "s");
    sim::put_file("c:\\hid.txt", "h", 0x22);
    expect_bytes(sim::run(" *.txt d:").output, echoed("SEEN.TXT") + counted(1));
    EXPECT_FALSE(sim::exists("d:\\hid.txt"));
    expect_bytes(sim::run(" *.txt d: /s").output,
                 echoed("HID.TXT") + echoed("SEEN.TXT") + counted(2));
    const auto hidden = sim::file("d:\\hid.txt");
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->attributes & 0x02, 0x02);
}

// /v turns verification on for the command and puts the old setting back.
TEST_F(CopyWalk, VerifyDuringTheCommandOnly) {
    sim::put_file("c:\\a", "aa");
    expect_bytes(sim::run(" a b /V").output, counted(1));
    EXPECT_FALSE(sim::verify_flag());
    const auto& calls = sim::calls();
    int on = 0;
    int write = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].call == sim::Call::set_verify && calls[i].argument == 1 && on == 0)
            on = static_cast<int>(i) + 1;
        if (calls[i].call == sim::Call::write && calls[i].name == "b" && write == 0)
            write = static_cast<int>(i) + 1;
    }
    EXPECT_GT(on, 0);
    EXPECT_GT(write, on);

    sim::reset();
    sim::set_verify_flag(true);
    sim::put_file("c:\\a", "aa");
    expect_bytes(sim::run(" a b").output, counted(1));
    EXPECT_TRUE(sim::verify_flag());
    EXPECT_EQ(sim::count_calls(sim::Call::set_verify), 0);
}

// The break key in the middle of a copy ends the program at once: exit
// code 1, no count line, the partial destination left and verify still on.
TEST_F(CopyWalk, BreakDuringVerifiedCopy) {
    const std::string big(2 * kChunk + 10, 'x');
    sim::put_file("c:\\big", big);
    sim::run(" big b /v");
    const int first_write = first_call_of(sim::Call::create) + 1;
    ASSERT_EQ(sim::calls()[static_cast<size_t>(first_write) - 1].call, sim::Call::write);

    sim::reset();
    sim::put_file("c:\\big", big);
    sim::break_at_call(first_write);
    const sim::Run run = sim::run(" big b /v");
    EXPECT_EQ(run.exit_code, 1);
    expect_bytes(run.output, "");
    expect_bytes(bytes_of("c:\\b"), std::string(kChunk, 'x'));
    EXPECT_TRUE(sim::verify_flag());
    expect_bytes(bytes_of("c:\\big"), big);
}

// The break key at the question of /c ends the program before any copy.
TEST_F(CopyWalk, BreakAtTheQuestion) {
    sim::put_file("c:\\a", "aa");
    sim::break_at_next_key();
    const sim::Run run = sim::run(" a b /c");
    EXPECT_EQ(run.exit_code, 1);
    expect_bytes(run.output, "A (Y/N) ? ");
    EXPECT_EQ(sim::list_dir("c:\\"), std::vector<std::string>{"a"});
    expect_bytes(bytes_of("c:\\a"), "aa");
}

// Without memory for the transfer buffer the command says so and nothing
// else: no count line, verify untouched.
TEST_F(CopyWalk, InsufficientMemory) {
    sim::put_file("c:\\a", "aa");
    sim::refuse_memory(true);
    expect_bytes(sim::run(" a b /v").output, "Insufficient Memory");
    EXPECT_EQ(sim::count_calls(sim::Call::set_verify), 0);
    EXPECT_EQ(sim::count_calls(sim::Call::get_verify), 0);
    EXPECT_EQ(sim::count_calls(sim::Call::find_first), 0);
    EXPECT_EQ(sim::list_dir("c:\\"), std::vector<std::string>{"a"});
    expect_bytes(bytes_of("c:\\a"), "aa");
}

// A failed command does not harm the next one at the prompt: its appending
// concatenation keeps its destination.
TEST_F(CopyWalk, DiskFullDoesNotReachTheNextCommand) {
    sim::add_drive('d');
    sim::put_file("c:\\big", "0123456789");
    sim::put_file("c:\\a", "aa");
    sim::put_file("c:\\b", "bb");
    sim::disk_fills_after('d', 4);
    sim::script_lines({"big d:", "a+b"});
    const sim::Run run = sim::run("");
    expect_bytes(run.output, "Copy:- big d:\r\r\n\r\r\nDisk full\r\r\n" + counted(0) +
                                 "Copy:- a+b\r\r\n" + echoed("A") + echoed("B") + counted(1) +
                                 "Copy:- \r");
    expect_bytes(bytes_of("c:\\a"), "aabb\x1A");
    EXPECT_FALSE(sim::exists("d:\\big"));
}

}  // namespace
