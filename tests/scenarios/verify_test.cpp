// Verified copies: every destination file is committed (forced to the disk
// and, by the system, read back and compared) once all of it is written, and
// a commit that fails fails that file as a full disk would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "sim/sim.h"
#include "sys/dos.h"

namespace {

using Verify = Scenario;

constexpr size_t kChunk = 59904;
const std::string kMediaError = "Physical Media Error\r\n";

// The calls made on one name, by kind, in order.
std::vector<std::string> calls_on(const std::string& name) {
    std::vector<std::string> out;
    for (const sim::CallRecord& call : sim::calls()) {
        if (call.name == name) out.push_back(sim::call_name(call.call));
    }
    return out;
}

TEST_F(Verify, EachFileIsCommittedOnceWhenWhole) {
    sim::put_file("c:\\big", std::string(2 * kChunk + 5, 'v'));
    expect_bytes(sim::run(" /v big out").output, counted(1));
    expect_bytes(bytes_of("c:\\out"), std::string(2 * kChunk + 5, 'v'));
    const std::vector<std::string> expected = {"attributes", "create", "write",
                                               "write",      "write",  "file_time",
                                               "commit",     "close",  "attributes"};
    EXPECT_EQ(calls_on("out"), expected);

    // A join is one file: committed once, after its closing 0x1A.
    sim::reset();
    sim::put_file("c:\\a", "aa");
    sim::put_file("c:\\b", "bb");
    expect_bytes(sim::run(" /v a+b j").output, echoed("A") + echoed("B") + counted(1));
    expect_bytes(bytes_of("c:\\j"), "aabb\x1a");
    EXPECT_EQ(sim::count_calls(sim::Call::commit), 1);

    // Without verify nothing is committed; the system's own setting verifies.
    sim::reset();
    sim::put_file("c:\\a", "aa");
    expect_bytes(sim::run(" a b").output, counted(1));
    EXPECT_EQ(sim::count_calls(sim::Call::commit), 0);
    sim::reset();
    sim::put_file("c:\\a", "aa");
    sim::set_verify_flag(true);
    expect_bytes(sim::run(" a b").output, counted(1));
    EXPECT_EQ(sim::count_calls(sim::Call::commit), 1);
}

TEST_F(Verify, AFailedCommitFailsTheFile) {
    // A new file is deleted and not counted, and the command ends there.
    sim::make_dir("c:\\d");
    sim::put_file("c:\\x.txt", "xx");
    sim::put_file("c:\\y.txt", "yy");
    sim::put_file("c:\\z.txt", "zz");
    sim::fail_call(sim::Call::commit, 2, kFailOnCriticalError);
    expect_bytes(sim::run(" /v *.txt d").output,
                 echoed("X.TXT") + echoed("Y.TXT") + kMediaError + counted(1));
    EXPECT_EQ(sim::list_dir("c:\\d"), std::vector<std::string>{"x.txt"});

    // A file appended to keeps what it held.
    sim::reset();
    sim::put_file("c:\\log", "old\x1a");
    sim::put_file("c:\\new", "new");
    sim::fail_call(sim::Call::commit, 1, kFailOnCriticalError);
    expect_bytes(sim::run(" /v log+new").output,
                 echoed("LOG") + echoed("NEW") + kMediaError + counted(0));
    EXPECT_EQ(bytes_of("c:\\log").substr(0, 3), "old");
}

// A file that failed is cut before its close: should its delete be refused,
// it holds none of what was copied.
TEST_F(Verify, AFailedFileHoldsNothingIfItStays) {
    sim::make_dir("c:\\d");
    sim::put_file("c:\\x.txt", "private");
    sim::fail_call(sim::Call::commit, 1, kFailOnCriticalError);
    sim::fail_call(sim::Call::remove, 1, kAccessDenied);
    (void)sim::run(" /v x.txt d");
    EXPECT_EQ(bytes_of("c:\\d\\x.txt"), "");
}

// Between drives A: and B: the destination is closed after every chunk, so
// each chunk is committed before its close.
TEST_F(Verify, TheDiskettePairCommitsBeforeEachClose) {
    sim::add_drive('a');
    sim::add_drive('b');
    sim::put_file("a:\\big", std::string(2 * kChunk + 7, 'p'));
    expect_bytes(sim::run(" /v a:big b:").output, counted(1));
    EXPECT_EQ(sim::count_calls(sim::Call::commit), 3);
    sim::reset();
    sim::add_drive('a');
    sim::add_drive('b');
    sim::put_file("a:\\big", std::string(2 * kChunk + 7, 'p'));
    sim::fail_call(sim::Call::commit, 2, kFailOnCriticalError);
    expect_bytes(sim::run(" /v a:big b:").output, kMediaError + counted(0));
    EXPECT_FALSE(sim::file("b:\\big").has_value());
}

}  // namespace
