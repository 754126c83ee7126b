// The transfer engine on the simulated machine: the two modes on both sides,
// chunking, devices, the carried-over stamp and attributes, appending, and
// every failure's message and clean-up.
#include "copy/transfer.h"

#include <gtest/gtest.h>

#include <string>

#include "cmdline/paths.h"
#include "copy/copy_state.h"
#include "engine_fixture.h"
#include "sim/sim.h"
#include "sys/dos.h"

namespace {

using sim::Call;

// These tests set the fields of copy_state by hand, as a caller of the engine would, put files or
// device input on the simulated machine and run one copy or its separate steps. They then compare
// the destination's bytes, the console text, the state flags and the log of system calls. A file
// source goes through open_source and then transfer_file, and a destination left open needs
// close_dest. State, call log and console text run on within a test, so later counts include
// earlier copies unless SetUp is called again.
class Transfer : public EngineTest {};

// The literal is split because C and D are hex digits: written in one piece, the escape would
// swallow them. The result is five bytes, with 0x1A at offset 2.
const std::string kFiveBytes(
    "AB\x1A"
    "CD",
    5);

// The source's mode decides where reading stops, and the destination's switch decides whether a
// closing 0x1A is written. With AB, 0x1A, CD, an ASCII source gives AB and then one new 0x1A. /b
// behind the destination leaves just AB, while a binary source with /a gives all five bytes and a
// sixth, 0x1A.
TEST_F(Transfer, OneSourceIntoANewFileByModeAndSwitches) {
    struct Case {
        const char* what;
        std::string source;
        uint16_t ascii;
        OptionMask dest_options;
        OptionMask command_options;
        std::string expected;
    };
    // In the ASCII /z row the search must pass over 0x9A and stop at the real 0x1A in fourth
    // place. Clearing bit 7 then turns 9A C1 41 into 1A 41 41, and the closing 0x1A follows. If
    // the bits were cleared first, the search would stop at once and the copy would hold a single
    // 0x1A.
    const Case cases[] = {
        {"empty, binary", "", 0, 0, 0, ""},
        {"empty, ASCII", "", 1, 0, 0, "\x1A"},
        {"ASCII ends at the first 0x1A", kFiveBytes, 1, 0, 0, "AB\x1A"},
        {"binary copies 0x1A like any byte", kFiveBytes, 0, 0, 0, kFiveBytes},
        {"ASCII with /b behind the destination", kFiveBytes, 1, kOptBinary, 0, "AB"},
        {"binary with /a behind the destination", kFiveBytes, 0, kOptAscii, 0, kFiveBytes + "\x1A"},
        {"/b wins over /a", kFiveBytes, 1, kOptAscii | kOptBinary, 0, "AB"},
        // The end-of-file search runs before bit 7 is cleared.
        {"/z in ASCII", "\x9A\xC1\x41\x1A\xFF", 1, 0, kOptStripBit7, "\x1A\x41\x41\x1A"},
        {"/z in binary", "\x80\xFF\x7F", 0, 0, kOptStripBit7, std::string("\x00\x7F\x7F", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework already calls SetUp before the body and TearDown after it, so this
        // pair runs on top of those calls. The fixture has to bear both being repeated.
        SetUp();
        sim::put_file("c:\\src", c.source);
        copy_state.ascii_mode = c.ascii;
        copy_state.dest_options = c.dest_options;
        copy_state.command_options = c.command_options;
        EXPECT_EQ(copy("src", "dst"), 0);
        expect_bytes(bytes_of("c:\\dst"), c.expected);
        EXPECT_EQ(copy_state.files_copied, 1);
        // The OR is zero only if each of the three flags is zero, so one check covers source,
        // destination and pending chunk.
        EXPECT_EQ(copy_state.src_open | copy_state.dest_open | copy_state.chunk_ready, 0);
        expect_bytes(console(), "");
        EXPECT_EQ(sim::open_handles(), 0);
        TearDown();
    }
}

// A read shorter than the buffer ends the source. A file of 100 bytes therefore takes one read,
// but one of exactly a buffer takes a full read and then an empty one, because the full read
// cannot tell that nothing follows.
TEST_F(Transfer, EachBufferFullIsOneReadAndOneWrite) {
    struct Case {
        const char* what;
        uint32_t length;
        int reads;  // the last read of an exact multiple returns 0 bytes
    };
    const Case cases[] = {
        {"less than a buffer", 100, 1},
        {"exactly one buffer", kBufferSize, 2},
        {"exactly two buffers", 2u * kBufferSize, 3},
        {"a buffer and a part", kBufferSize + 100u, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::string data(c.length, '\0');
        // The second term keeps buffer-fulls distinct. For a buffer of 59904 bytes, a multiple of
        // 256, i * 7 alone would give the same bytes in each chunk, and a chunk written twice or
        // out of order would go unnoticed. i / 251 shifts the values from one chunk to the next.
        for (uint32_t i = 0; i < c.length; ++i) data[i] = static_cast<char>(i * 7 + i / 251);
        sim::put_file("c:\\big", data);
        EXPECT_EQ(copy("big", "copy"), 0);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which can be two
        // whole buffers long.
        EXPECT_TRUE(bytes_of("c:\\copy") == data) << "the copy differs";
        EXPECT_EQ(count_of(Call::read), c.reads);
        // The writes match the reads even for an exact multiple, so the empty last read counts for
        // a write too.
        EXPECT_EQ(count_of(Call::write), c.reads);
        // Counts above 32767 are counts, not failures.
        for (const auto& read : calls_of(Call::read)) EXPECT_EQ(read.error, 0);
        TearDown();
    }
}

// The first source is cut at its own 0x1A, which drops "gone", and nothing is put between the two
// texts. The closing byte belongs to the destination as a whole, not to each source, so the bytes
// are compared only after close_dest.
TEST_F(Transfer, ConcatenationInAsciiWritesOneClosingByte) {
    sim::put_file("c:\\one", std::string("first\x1Agone", 10));
    sim::put_file("c:\\two", "second");
    copy_state.concatenating = 1;
    copy_state.keep_stamp = 0;
    copy_state.ascii_mode = 1;
    Name one("one"), two("two"), all("all");
    ASSERT_EQ(open_source(one), 0);
    ASSERT_EQ(transfer_file(one, all), 0);
    EXPECT_EQ(copy_state.dest_open, 1);  // stays open for the next source
    // transfer_file finds dest_open still set and carries on behind "first" instead of creating
    // the file anew.
    ASSERT_EQ(open_source(two), 0);
    ASSERT_EQ(transfer_file(two, all), 0);
    EXPECT_EQ(copy_state.files_copied, 0);  // the walk counts a concatenation
    // copy_failed is 0 here, so the close keeps the file. The same call with 1 deletes a
    // destination that the copy created.
    close_dest(all, copy_state.copy_failed);
    expect_bytes(bytes_of("c:\\all"), "firstsecond\x1A");
    EXPECT_EQ(sim::open_handles(), 0);
}

// An ASCII copy to a file gets a closing 0x1A by default, but a device gets it only on request.
// The copy also clears keep_stamp, since a device has no date to carry over.
TEST_F(Transfer, ADeviceDestinationGetsTheClosingByteOnlyWithA) {
    sim::put_file("c:\\text", std::string("hi\x1Ax", 4));
    copy_state.ascii_mode = 1;
    EXPECT_EQ(copy("text", "prn"), 0);
    expect_bytes(sim::printer_output(), "hi");
    EXPECT_EQ(copy_state.keep_stamp, 0);

    copy_state.dest_options = kOptAscii;
    EXPECT_EQ(copy("text", "prn:"), 0);
    // The printer's output accumulates over both copies: "hi" from the first, then "hi" and 0x1A
    // from the second.
    expect_bytes(sim::printer_output(), "hihi\x1A");
    EXPECT_EQ(copy_state.files_copied, 2);
    EXPECT_EQ(count_of(Call::attributes), 2);  // the sources' queries; nothing set on a device
}

// The four copies share one state on purpose: the buffer size that aux leaves behind must still
// hold for the file copied last, and files_copied reaches 4 only if each source counts once.
TEST_F(Transfer, DeviceSources) {
    copy_state.ascii_mode = 1;

    // The console ends only at a 0x1A, however many lines that takes.
    sim::script_console_input("one\r\ntwo\r\nthree\x1Alost");
    EXPECT_EQ(copy("con", "typed"), 0);
    expect_bytes(bytes_of("c:\\typed"), "one\r\ntwo\r\nthree\x1A");
    // Each console read returns one line, so three lines take three reads. The 0x1A in the third
    // ends the source, and "lost" behind it is dropped.
    EXPECT_EQ(count_of(Call::read), 3);
    EXPECT_EQ(copy_state.keep_stamp, 0);

    // A device with nothing to give ends at its first empty read.
    EXPECT_EQ(copy("nul", "empty"), 0);
    expect_bytes(bytes_of("c:\\empty"), "\x1A");

    // aux is read one byte per request, and so is every later source.
    sim::script_aux_input(std::string("ab\x1A", 3));
    // The call log still holds the reads from con and nul, so the reads from aux are counted as a
    // difference. Its three bytes, 0x1A included, take three requests.
    const int reads_before = count_of(Call::read);
    EXPECT_EQ(copy("aux", "serial"), 0);
    expect_bytes(bytes_of("c:\\serial"), "ab\x1A");
    EXPECT_EQ(copy_state.buffer_size, 1);
    EXPECT_EQ(count_of(Call::read) - reads_before, 3);
    for (const auto& read : calls_of(Call::read)) {
        // The filter by name leaves out the earlier reads from con and nul, which were made before
        // the buffer size became 1.
        if (read.name == "aux") {
            EXPECT_EQ(read.argument, 1u);
        }
    }
    sim::put_file("c:\\later", "xyz");
    EXPECT_EQ(copy("later", "later2"), 0);
    expect_bytes(bytes_of("c:\\later2"), "xyz\x1A");
    EXPECT_EQ(calls_of(Call::read).back().argument, 1u);
    EXPECT_EQ(copy_state.files_copied, 4);
}

// A binary read has no 0x1A to end it, so a device source is turned away before a destination
// exists. The device goes straight to transfer_file, without open_source. The return value alone
// reports the refusal: copy_failed stays 0 because nothing happened to the destination.
TEST_F(Transfer, BinaryReadsFromADeviceAreRefusedBeforeAnythingIsCreated) {
    copy_state.ascii_mode = 0;
    Name con("con:"), dest("x");
    EXPECT_EQ(transfer_file(con, dest), -1);
    expect_bytes(console(), "Cannot do binary reads from a device\r\r\n");
    EXPECT_EQ(copy_state.keep_stamp, 0);
    EXPECT_EQ(copy_state.copy_failed, 0);
    EXPECT_EQ(count_of(Call::open) + count_of(Call::create), 0);
    EXPECT_FALSE(sim::exists("c:\\x"));
}

// The expected values are sums of attribute bits: read-only 0x01, hidden 0x02 and archive 0x20.
// Hidden with archive is 0x22 and falls to 0x20 without /s, whereas a password part adds 0x02 to a
// source that was not hidden.
TEST_F(Transfer, APlainCopyCarriesTheStampAndAttributes) {
    struct Case {
        const char* what;
        uint8_t attributes;
        OptionMask command_options;
        const char* dest;
        uint8_t expected;
    };
    const Case cases[] = {
        {"read-only stays read-only", kAttrReadOnly | kAttrArchive, 0, "dst", 0x21},
        {"hidden is dropped without /s", kAttrHidden | kAttrArchive, 0, "dst", 0x20},
        {"hidden is kept with /s", kAttrHidden | kAttrArchive, kOptSystemFiles, "dst", 0x22},
        {"a password part makes it hidden", kAttrArchive, 0, "dst;key", 0x22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The clock is set to a time other than the source's stamp, so a destination that merely
        // kept its creation time would fail the date and time checks.
        sim::set_clock(2020, 1, 2, 3, 4, 6);
        sim::put_file("c:\\src", "data", c.attributes, 0x1234, 0x5678);
        copy_state.command_options = c.command_options;
        ASSERT_EQ(copy("src", c.dest), 0);
        // The simulated machine keeps the password part as part of the name, so the lookup takes
        // the destination exactly as it was given.
        const auto made = sim::file(std::string("c:\\") + c.dest);
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->attributes, c.expected);
        EXPECT_EQ(made->date, 0x1234);
        EXPECT_EQ(made->time, 0x5678);
        TearDown();
    }
}

TEST_F(Transfer, WithoutKeepStampOrAttributesNothingIsCarriedOver) {
    sim::set_clock(2020, 1, 2, 3, 4, 6);
    // A DOS date packs the years since 1980, the month and the day: 2020 gives 40. The time packs
    // hours, minutes and two-second units, so the 6 seconds on the clock become 3.
    const uint16_t now_date = (40 << 9) | (1 << 5) | 2;
    const uint16_t now_time = (3 << 11) | (4 << 5) | 3;
    sim::put_file("c:\\src", "data", kAttrReadOnly | kAttrArchive, 0x1234, 0x5678);

    // A concatenation keeps none of the source's stamp or attributes.
    copy_state.keep_stamp = 0;
    ASSERT_EQ(copy("src", "joined"), 0);
    auto made = sim::file("c:\\joined");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->attributes, kAttrArchive);
    EXPECT_EQ(made->date, now_date);
    EXPECT_EQ(made->time, now_time);

    // Attributes that cannot be read are not carried over.
    copy_state.keep_stamp = 1;
    sim::fail_call(Call::attributes, 1, kAccessDenied);
    ASSERT_EQ(copy("src", "plain"), 0);
    made = sim::file("c:\\plain");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->attributes & kAttrReadOnly, 0);
    // The stamp is still carried over although the attributes could not be read: one does not
    // depend on the other, and the failed query is not reported.
    EXPECT_EQ(made->date, 0x1234);
    expect_bytes(console(), "");
}

// Only access denied leads to a second attempt, in compatibility mode. The open count shows it:
// two opens for the first copy, then just one more for the sharing violation.
TEST_F(Transfer, OpeningTheSource) {
    sim::put_file("c:\\src", "data");
    // Access denied to the deny-write open: opened again in compatibility mode.
    sim::fail_call(Call::open, 1, kAccessDenied);
    EXPECT_EQ(copy("src", "dst"), 0);
    expect_bytes(bytes_of("c:\\dst"), "data");
    auto opens = calls_of(Call::open);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].argument, kOpenReadDenyWrite);
    EXPECT_EQ(opens[1].argument, kOpenReadCompat);

    // Any other refusal is reported and not tried again.
    sim::fail_call(Call::open, 1, kSharingViolation);
    Name src("src");
    // The failure set up before this call hits the very next open although two were made earlier,
    // so fail_call counts from the moment it is called, not from the start of the log.
    EXPECT_EQ(open_source(src), -1);
    expect_bytes(console(), "File Sharing Conflict\r\n");
    EXPECT_EQ(count_of(Call::open), 3);
    EXPECT_EQ(copy_state.src_open | copy_state.chunk_ready, 0);

    Name missing("missing");
    EXPECT_EQ(open_source(missing), -1);
    expect_bytes(console(), "File Sharing Conflict\r\nFile not found\r\n");
}

// The return value and copy_failed say different things. The call gives -1 because the source
// broke off, but copy_failed stays 0, so the close keeps the first buffer-full that was already
// written.
TEST_F(Transfer, AReadFailureEndsTheSourceButKeepsTheDestination) {
    std::string data(2u * kBufferSize, 'r');
    sim::put_file("c:\\big", data);
    sim::read_fails_at("c:\\big", kBufferSize, kAccessDenied);
    EXPECT_EQ(copy("big", "part"), -1);
    expect_bytes(console(), "Access denied\r\n");
    EXPECT_EQ(copy_state.copy_failed, 0);  // only the source failed
    EXPECT_EQ(copy_state.src_open, 0);
    // A read failure leaves the destination open, and the caller has to close it. Without the
    // close_dest below, its handle would still be open at the end.
    ASSERT_EQ(copy_state.dest_open, 1);
    close_dest(Name("part"), copy_state.copy_failed);
    EXPECT_EQ(bytes_of("c:\\part").size(), kBufferSize);
    EXPECT_EQ(sim::open_handles(), 0);
}

// A destination that cannot be made sets copy_failed and must also close the source, which was
// opened first. The read-only file keeps its old content because the create is refused.
TEST_F(Transfer, TheDestinationCannotBeCreated) {
    sim::put_file("c:\\src", "data");
    sim::put_file("c:\\locked", "old", kAttrReadOnly);
    const struct {
        const char* dest;
        const char* message;
    } cases[] = {
        {"*.bak", ""},  // refused without asking the system
        {"", ""},
        {"locked", "Access denied\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        // Moving the start of the compared console text to its present end lets each case check
        // its own message without those of the cases before it.
        console_from = sim::console_output().size();
        EXPECT_EQ(copy("src", c.dest), -1);
        expect_bytes(console(), c.message);
        EXPECT_NE(copy_state.copy_failed, 0);
        EXPECT_EQ(copy_state.src_open | copy_state.dest_open, 0);
        EXPECT_EQ(copy_state.files_copied, 0);
        EXPECT_EQ(sim::open_handles(), 0);
    }
    // Of the three destinations only "locked" reaches the create call. The wildcard and the empty
    // name are turned down beforehand, and without a message.
    EXPECT_EQ(count_of(Call::create), 1);
    expect_bytes(bytes_of("c:\\locked"), "old");
}

// The first buffer-full fits and the second finds room for 10 bytes only. The transfer reports
// this and sets copy_failed but leaves the file open. The deletion comes in close_dest, which is
// why the flag is handed to it.
TEST_F(Transfer, AFullDiskDeletesTheDestinationAtItsClose) {
    sim::put_file("c:\\big", std::string(2u * kBufferSize + 5, 'x'));
    sim::disk_fills_after('c', kBufferSize + 10);
    EXPECT_EQ(copy("big", "dst"), -1);
    expect_bytes(console(), "\r\r\nDisk full\r\r\n");
    EXPECT_EQ(copy_state.copy_failed, 1);
    EXPECT_EQ(copy_state.src_open, 0);
    ASSERT_EQ(copy_state.dest_open, 1);
    close_dest(Name("dst"), copy_state.copy_failed);
    EXPECT_FALSE(sim::exists("c:\\dst"));
    EXPECT_EQ(copy_state.files_copied, 0);
    EXPECT_EQ(count_of(Call::remove), 1);
    EXPECT_EQ(sim::open_handles(), 0);
}

// With close_between_chunks set, the destination is closed after a chunk and reopened at its end
// for the next. Two buffers and 77 bytes make three chunks: one create and two reopens. The stamp
// must survive this as well.
TEST_F(Transfer, BetweenDrivesAAndBTheDestinationIsReopenedPerChunk) {
    std::string data(2u * kBufferSize + 77, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 253);
    sim::put_file("a:\\big", data, kAttrArchive, 0x1234, 0x5678);
    copy_state.close_between_chunks = 1;
    ASSERT_EQ(copy("a:big", "b:big"), 0);
    EXPECT_TRUE(bytes_of("b:\\big") == data) << "the copy differs";
    const auto file = sim::file("b:\\big");
    EXPECT_EQ(file->date, 0x1234);
    EXPECT_EQ(file->time, 0x5678);
    // Created once, reopened deny-all before each later chunk.
    EXPECT_EQ(count_of(Call::create), 1);
    int reopens = 0;
    for (const auto& open : calls_of(Call::open)) {
        // The log keeps names as they were passed, not as full paths, and this one leaves out the
        // source's own open.
        if (open.name == "b:big") {
            EXPECT_EQ(open.argument, kOpenReadWriteDenyAll);
            ++reopens;
        }
    }
    EXPECT_EQ(reopens, 2);
    EXPECT_EQ(sim::open_handles(), 0);
}

// Unlike a full disk, a failed reopen or seek leaves no open destination for close_dest: dest_open
// is already 0 when the copy returns, so the deletion has to happen before that. The failed seek
// gives no message.
TEST_F(Transfer, AFailedReopenOrMoveFailsTheDestination) {
    const std::string data(2u * kBufferSize, 'q');
    const struct {
        Call call;
        int nth;
        const char* message;
    } cases[] = {
        {Call::open, 2, "Access denied\r\n"},  // the first open is the source's
        {Call::seek, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sim::call_name(c.call));
        SetUp();
        sim::put_file("a:\\big", data);
        copy_state.close_between_chunks = 1;
        // The create is not counted as an open, so the second open is the first reopen, after one
        // buffer-full has been written.
        sim::fail_call(c.call, c.nth, kAccessDenied);
        EXPECT_EQ(copy("a:big", "b:big"), -1);
        expect_bytes(console(), c.message);
        EXPECT_EQ(copy_state.copy_failed, 1);
        EXPECT_EQ(copy_state.src_open | copy_state.dest_open, 0);
        // A part of its source, it goes as any failed new destination does.
        EXPECT_FALSE(sim::exists("b:\\big"));
        EXPECT_EQ(count_of(Call::remove), 1);
        EXPECT_EQ(sim::open_handles(), 0);
        TearDown();
    }
    // An appended destination keeps what it held and what was added to it.
    SetUp();
    sim::put_file("a:\\big", data);
    sim::put_file("b:\\log", "old");
    copy_state.close_between_chunks = 1;
    copy_state.concatenating = 1;
    char log[] = "b:log";
    // Opening for append marks the file as one that existed before. The failure that deletes b:big
    // above must therefore leave this one, with "old" and the first chunk behind it.
    ASSERT_EQ(open_dest_for_append(log), 0);
    sim::fail_call(Call::open, 2, kSharingViolation);  // the first open is the source's
    EXPECT_EQ(copy("a:big", "b:log"), -1);
    expect_bytes(console(), "File Sharing Conflict\r\n");
    EXPECT_EQ(count_of(Call::remove), 0);
    EXPECT_EQ(bytes_of("b:\\log"), "old" + std::string(kBufferSize, 'q'));
    EXPECT_EQ(sim::open_handles(), 0);
}

// Two buffer-fulls and a part of an existing file.
const std::string kLongLog(2u * 59904 + 10, 'o');

// In the second row writing starts at offset 3, over the first 0x1A. "new" replaces that byte, j
// and u, the closing 0x1A replaces n, and k with the last 0x1A remains, so the file keeps its nine
// bytes. In the long row the 0x1A lies at 119818, which does not fit in 16 bits, so the position
// needs more than one word.
TEST_F(Transfer, AppendingStartsAtTheFirstEndOfFileOrAtTheEnd) {
    const struct {
        const char* what;
        std::string existing;
        uint16_t ascii;
        std::string expected;
    } cases[] = {
        {"ASCII, no 0x1A: at the end", "old", 1, "oldnew\x1A"},
        // The old bytes beyond the new ones stay behind the new 0x1A.
        {"ASCII, over the first 0x1A", std::string("old\x1Ajunk\x1A", 9), 1,
         std::string("oldnew\x1Ak\x1A", 9)},
        {"binary: at the end", std::string("old\x1A", 4), 0, std::string("old\x1Anew", 7)},
        // The scan takes several buffer-fulls and the position passes 64 KB.
        {"ASCII, a 0x1A beyond 64 KB", kLongLog + "\x1Atail", 1, kLongLog + "new\x1Al"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        sim::set_clock(2020, 1, 2, 3, 4, 6);
        sim::put_file("c:\\log", c.existing, kAttrArchive, 0x1111, 0x2222);
        sim::put_file("c:\\add", "new");
        copy_state.concatenating = 1;
        copy_state.keep_stamp = 0;
        copy_state.ascii_mode = c.ascii;
        Name log("log"), add("add");
        // The destination is opened before the source, and the check of the open log below relies
        // on that order.
        ASSERT_EQ(open_dest_for_append(log), 0);
        ASSERT_EQ(open_source(add), 0);
        ASSERT_EQ(transfer_file(add, log), 0);
        close_dest(log, copy_state.copy_failed);
        expect_bytes(bytes_of("c:\\log"), c.expected);
        EXPECT_EQ(sim::file("c:\\log")->date, (40 << 9) | (1 << 5) | 2);
        // The first open renews the file's date, and the second, deny-all, is the one used for
        // reading and writing.
        EXPECT_EQ(calls_of(Call::open)[1].argument, kOpenReadWriteDenyAll);
        EXPECT_EQ(sim::open_handles(), 0);
        TearDown();
    }
}

// The failures come in the order of the steps of open_dest_for_append: renewing the date, opening,
// scanning for 0x1A and moving to the position found. After each, the destination must be closed
// and the old content untouched.
TEST_F(Transfer, AppendingThatFails) {
    // ASCII mode makes the append search the existing text, so the read that fails below is the
    // one of that search.
    copy_state.ascii_mode = 1;
    Name missing("missing");
    // A date that cannot be renewed stops the destination: one report.
    EXPECT_EQ(open_dest_for_append(missing), -1);
    expect_bytes(console(), "File not found\r\n");
    EXPECT_EQ(copy_state.dest_open, 0);

    sim::put_file("c:\\log", "old", 0x20, 0x1234, 0x5678);
    Name log("log");
    sim::hold_open("c:\\log", sim::Share::kDenyAll, true);
    EXPECT_EQ(open_dest_for_append(log), -1);
    expect_bytes(console(), "File not found\r\nFile Sharing Conflict\r\n");
    // One open was for the missing file and one for the log. Both failed while the date was being
    // renewed, so the deny-all open was not tried.
    EXPECT_EQ(count_of(Call::open), 2);  // the stamp's open only
    EXPECT_EQ(sim::file("c:\\log")->date, 0x1234);
    sim::release_holds();

    sim::fail_call(Call::read, 1, kAccessDenied);
    EXPECT_EQ(open_dest_for_append(log), -1);
    expect_bytes(console(), "File not found\r\nFile Sharing Conflict\r\nAccess denied\r\n");
    EXPECT_EQ(copy_state.dest_open, 0);

    sim::fail_call(Call::seek, 1, kAccessDenied);
    EXPECT_EQ(open_dest_for_append(log), -1);
    // The text is the same as before the seek failed: that failure is told by the return value
    // alone.
    expect_bytes(console(), "File not found\r\nFile Sharing Conflict\r\nAccess denied\r\n");
    EXPECT_EQ(copy_state.dest_open, 0);
    EXPECT_EQ(sim::open_handles(), 0);
    expect_bytes(bytes_of("c:\\log"), "old");
}

// A full disk while appending must not delete the file that was there.
TEST_F(Transfer, AFullDiskWhileAppendingKeepsTheExistingFile) {
    sim::put_file("c:\\log", std::string("old\x1A", 4));
    sim::put_file("c:\\add", std::string(100, 'n'));
    sim::disk_fills_after('c', 10);
    copy_state.concatenating = 1;
    copy_state.keep_stamp = 0;
    copy_state.ascii_mode = 1;
    Name log("log"), add("add");
    ASSERT_EQ(open_dest_for_append(log), 0);
    ASSERT_EQ(open_source(add), 0);
    EXPECT_EQ(transfer_file(add, log), -1);
    EXPECT_EQ(copy_state.copy_failed, 1);
    close_dest(log, copy_state.copy_failed);
    expect_bytes(console(), "\r\r\nDisk full\r\r\n");
    // Only the first three bytes are compared, since the new text starts over the old 0x1A at
    // offset 3.
    expect_bytes(bytes_of("c:\\log").substr(0, 3), "old");
    EXPECT_EQ(count_of(Call::remove), 0);
    EXPECT_EQ(sim::open_handles(), 0);

    // A destination created afterwards is deleted again when it fails.
    sim::disk_fills_after('c', 10);
    // The state is reused without SetUp, so the flags of the failed append are cleared by hand.
    // The engine itself must no longer treat the destination as an existing file, or "fresh" would
    // be left on the disk.
    copy_state.concatenating = 0;
    copy_state.copy_failed = 0;
    EXPECT_EQ(copy("add", "fresh"), -1);
    close_dest(Name("fresh"), copy_state.copy_failed);
    EXPECT_FALSE(sim::exists("c:\\fresh"));
}

// The length bounds the search: with length 1 the 0x1A at offset 1 is not seen, and length 0 gives
// null. The result points into the given bytes, not at an offset.
TEST(FindEofChar, FindsOnlyTheFirstWithinTheLength) {
    uint8_t bytes[] = {'a', 0x1A, 'b', 0x1A};
    EXPECT_EQ(find_eof_char(bytes, 4), bytes + 1);
    EXPECT_EQ(find_eof_char(bytes, 1), nullptr);
    EXPECT_EQ(find_eof_char(bytes + 2, 0), nullptr);
    EXPECT_EQ(find_eof_char(bytes + 2, 2), bytes + 3);
}

// The search goes a word at a time: a 0x1A at any offset and alignment, and
// bytes that only look like it to a careless word test (0x9A, 0x1B, 0x19, a
// 0x1A just past the length), must all be told apart.
TEST(FindEofChar, FindsItAtEveryOffsetAndAlignment) {
    // The fixed alignment makes skew the true misalignment of the start, so the eight values cover
    // each position within an 8-byte word.
    alignas(16) uint8_t bytes[64];
    for (size_t skew = 0; skew < 8; ++skew) {
        for (size_t length = 0; length + skew < sizeof bytes; ++length) {
            // The filler is 0x9A, 0x1B, 0x19, a space and a. The first differs from 0x1A in bit 7
            // alone and the next two by one. The space also keeps the a from being read as part of
            // the hex escape.
            for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = "\x9a\x1b\x19 a"[i % 5];
            uint8_t* start = bytes + skew;
            EXPECT_EQ(find_eof_char(start, static_cast<uint16_t>(length)), nullptr);
            // This byte stays in place during the inner loop, so a search that overran the length
            // would find it. Refilling the array for the next length removes it.
            if (skew + length < sizeof bytes) start[length] = EOF_CHAR;
            EXPECT_EQ(find_eof_char(start, static_cast<uint16_t>(length)), nullptr);
            if (length == 0) continue;
            for (size_t at = 0; at < length; ++at) {
                start[at] = EOF_CHAR;
                EXPECT_EQ(find_eof_char(start, static_cast<uint16_t>(length)), start + at)
                    << "skew " << skew << " length " << length << " at " << at;
                // Putting back an ordinary byte leaves one 0x1A within the length at a time, so
                // each round tests its own offset and not an earlier hit.
                start[at] = 'x';
            }
        }
    }
}

}  // namespace
