// A host that moves a binary copy's chunks itself must leave everything the
// user can see as it is when the program reads and writes each chunk: the
// console, the files, the calls the machine answers, and where a break, a
// failing read or a full disk stops the copy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "sim/sim.h"
#include "sys/dos.h"

namespace {

// The cases place their failures relative to this size: 2 * kChunk + 5 = 119813 lies five bytes
// into the third chunk.
constexpr uint32_t kChunk = 59904;

// i * 7 alone would repeat every 256 bytes; i >> 9 adds one per 512, so that a block written at
// the wrong place shows. With seed 'a' byte 0 is 'a' and byte 512 is 'b'.
std::string pattern(uint32_t size, char seed) {
    std::string bytes(size, '\0');
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + (i >> 9));
    return bytes;
}

// Text without the end-of-file byte, but where it is placed.
std::string text(uint32_t size, uint32_t eof_at) {
    std::string bytes(size, '\0');
    // Staying within a to z keeps 0x1a from turning up by chance, which would end an ASCII copy
    // early.
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + (i >> 9)) % 26);
    // An eof_at beyond the size, such as ~0u, places no end-of-file byte.
    if (eof_at < size) bytes[eof_at] = '\x1a';
    return bytes;
}

struct Case {
    const char* name;
    const char* tail;
    std::function<void()> setup;
    std::vector<std::string> files;  // what to compare afterwards
    bool passes;                     // whether the host is asked to move chunks
};

struct Outcome {
    std::string output;
    int exit_code;
    std::vector<std::string> files;
    std::string calls;
};

// The reset must come first, since it would undo what follows; the files are put before the break
// is armed. A break_at of 0 runs the command undisturbed.
Outcome run_case(const Case& c, bool host_passes, int break_at) {
    sim::reset();
    sim::set_passes_chunks(host_passes);
    c.setup();
    if (break_at > 0) sim::break_at_call(break_at);
    const sim::Run run = sim::run(c.tail);
    Outcome out{run.output, run.exit_code, {}, {}};
    for (const auto& path : c.files) out.files.push_back(bytes_of(path));
    // Each call becomes one line with its name, file name, argument and error, so two runs compare
    // as plain text.
    for (const auto& call : sim::calls()) {
        out.calls += std::string(sim::call_name(call.call)) + " " + call.name + " " +
                     std::to_string(call.argument) + " " + std::to_string(call.error) + "\n";
    }
    return out;
}

void expect_alike(const Outcome& passed, const Outcome& read, const std::string& what) {
    SCOPED_TRACE(what);
    expect_bytes(passed.output, read.output);
    EXPECT_EQ(passed.exit_code, read.exit_code);
    // Stops on a mismatch, because the loop indexes both lists.
    ASSERT_EQ(passed.files.size(), read.files.size());
    for (size_t i = 0; i < passed.files.size(); ++i) {
        // Compared as a bool, so a failure does not print files of several chunks.
        EXPECT_TRUE(passed.files[i] == read.files[i]) << "file " << i << " differs";
    }
    // The log must agree too: a host that moves the chunks itself still has to show the calls the
    // program would have made.
    EXPECT_EQ(passed.calls, read.calls);
}

const std::vector<Case>& cases() {
    // Built once on the first call and shared by both tests. The setups run later, once per
    // run_case, on a freshly reset machine.
    static const std::vector<Case> all = {
        {"three and a half chunks",
         " /b big out",
         [] { sim::put_file("\\big", pattern(3 * kChunk + 100, 'a')); },
         {"c:\\big", "c:\\out"},
         true},
        {"an exact multiple of the chunk",
         " /b big out",
         [] { sim::put_file("\\big", pattern(2 * kChunk, 'b')); },
         {"c:\\out"},
         true},
        {"a read failing in the third chunk",
         " /b big out",
         [] {
             sim::put_file("\\big", pattern(4 * kChunk, 'c'));
             sim::read_fails_at("c:\\big", 2 * kChunk + 5, kAccessDenied);
         },
         {"c:\\out"},
         true},
        {"a disk filling in the third chunk",
         " /b big out",
         [] {
             sim::put_file("\\big", pattern(4 * kChunk, 'd'));
             // Two whole chunks and 300 bytes of the third fit, so the last write can be done only
             // in part.
             sim::disk_fills_after('c', 2 * kChunk + 300);
         },
         {"c:\\out"},
         true},
        {"appending until the disk fills",
         " /b old+big",
         [] {
             sim::put_file("\\old", "kept");
             sim::put_file("\\big", pattern(3 * kChunk, 'e'));
             // Room for one chunk and seven bytes more, so the disk fills while the second chunk
             // is being appended.
             sim::disk_fills_after('c', kChunk + 7);
         },
         {"c:\\old"},
         true},
        {"a binary concatenation",
         " /b one+big joined",
         [] {
             sim::put_file("\\one", pattern(kChunk + 1, 'f'));
             sim::put_file("\\big", pattern(2 * kChunk + 2, 'g'));
         },
         {"c:\\joined"},
         true},
        {"files by wildcard",
         " /b *.dat d",
         [] {
             sim::make_dir("\\d");
             sim::put_file("\\x.dat", pattern(2 * kChunk + 9, 'h'));
             sim::put_file("\\y.dat", pattern(kChunk, 'i'));
         },
         {"c:\\d\\x.dat", "c:\\d\\y.dat"},
         true},
        {"ASCII mode",
         " big/a out",
         [] { sim::put_file("\\big", text(3 * kChunk, ~0u)); },
         {"c:\\out"},
         true},
        {"ASCII mode ending in the third chunk",
         " big/a out",
         [] { sim::put_file("\\big", text(4 * kChunk, 2 * kChunk + 77)); },
         {"c:\\out"},
         true},
        {"an ASCII concatenation over an old end of file",
         " old+big+two",
         [] {
             // The old file counts only up to its 0x1a, so the appended text has to replace the
             // bytes behind it.
             sim::put_file("\\old", "kept\x1aold bytes past the end");
             // The end-of-file byte is the very first of the second chunk, the edge where a chunk
             // adds nothing to the output.
             sim::put_file("\\big", text(2 * kChunk + 5, kChunk));
             sim::put_file("\\two", text(kChunk, ~0u));
         },
         {"c:\\old"},
         true},
        {"a read failing in ASCII mode",
         " /a big out",
         [] {
             sim::put_file("\\big", text(4 * kChunk, ~0u));
             sim::read_fails_at("c:\\big", 2 * kChunk + 5, kAccessDenied);
         },
         {"c:\\out"},
         true},
        {"verified writes",
         " /v /b big out",
         [] { sim::put_file("\\big", pattern(3 * kChunk, 'k')); },
         {"c:\\out"},
         true},
    };
    return all;
}

TEST(ChunkPassing, LeavesWhatTheUserSeesAsReadingEveryChunkDoes) {
    for (const Case& c : cases()) {
        const Outcome read = run_case(c, false, 0);
        // The passing run comes second because chunk_passes is asked right after it, before
        // another reset. That check keeps the comparison from holding merely because the host was
        // not asked.
        const Outcome passed = run_case(c, true, 0);
        EXPECT_EQ(sim::chunk_passes() > 0, c.passes) << c.name;
        expect_alike(passed, read, c.name);
    }
}

// The host looks for a break between chunks: wherever the break key comes,
// the copy stops with the same files and the same output.
TEST(ChunkPassing, ABreakAtEveryCallStopsTheCopyAlike) {
    for (const Case& c : cases()) {
        if (!c.passes) continue;
        // An undisturbed run only to learn how many calls there are, each a place for a break.
        run_case(c, false, 0);
        const int count = static_cast<int>(sim::calls().size());
        // Calls count from 1, and the last one recorded gets no break. Both runs are broken at the
        // same number, which means the same place only because their call logs agree.
        for (int nth = 1; nth < count; ++nth) {
            const Outcome read = run_case(c, false, nth);
            const Outcome passed = run_case(c, true, nth);
            expect_alike(passed, read,
                         std::string(c.name) + ", break at call " + std::to_string(nth));
        }
    }
}

}  // namespace
