// The host's pass of chunks between two files: wherever the stop byte, the
// end of the source or a start off the destination's boundaries falls, it
// stops on a chunk's edge with the files and the chunk it leaves as reading
// and writing each chunk would.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

namespace {

constexpr uint16_t kChunk = 59904;
constexpr uint8_t kStop = 0x1A;

// Bytes that never hold the stop byte, with one placed where asked.
std::string text(size_t size, size_t stop_at) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('A' + (i * 7 + (i >> 11)) % 26);
    }
    if (stop_at < size) bytes[stop_at] = static_cast<char>(kStop);
    return bytes;
}

// A whole file, read in large pieces.
std::string contents(const std::string& file) {
    std::string bytes;
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    char piece[1 << 16];
    for (ssize_t got; (got = ::read(fd, piece, sizeof piece)) > 0;) {
        bytes.append(piece, static_cast<size_t>(got));
    }
    ::close(fd);
    return bytes;
}

struct Case {
    size_t size;
    size_t stop_at;    // past the end: none
    size_t start;      // where the source stands when the pass begins
    size_t dest_head;  // bytes the destination holds before
};

TEST_F(PosixHost, APassStopsOnTheEdgeOfTheChunkThatEndsIt) {
    const size_t none = ~size_t{0};
    const Case cases[] = {
        {0, none, 0, 0},
        {kChunk - 1, none, 0, 0},
        {kChunk, none, 0, 0},
        {20 * kChunk + 5, none, kChunk, kChunk},
        {20 * kChunk, none, 0, 1000},
        {3 * kChunk, 0, 0, 0},
        {3 * kChunk, kChunk - 1, 0, 0},
        {3 * kChunk, kChunk, 0, 0},
        {30 * kChunk, 262144, kChunk, kChunk},
        {30 * kChunk, 262143, 0, 777},
        {30 * kChunk, 17 * kChunk - 1, 0, 0},
        {30 * kChunk, 17 * kChunk, kChunk, 131072},
        {40 * kChunk + 9, (2 << 20) + 3, kChunk, kChunk},
        {40 * kChunk + 9, 40 * kChunk + 8, 0, 5},
    };
    // Drive D: lies on another filesystem where there is one, which the
    // kernel cannot copy to: the host's buffer moves the binary chunks.
    std::vector<std::pair<const char*, std::string>> dests = {{"dst", path("dst")}};
    char other[] = "/dev/shm/posix-pass-XXXXXX";
    struct Remove {
        std::string at;
        ~Remove() {
            std::error_code ignored;
            if (!at.empty()) fs::remove_all(at, ignored);
        }
    } remove{::mkdtemp(other) != nullptr ? other : ""};
    if (!remove.at.empty()) {
        ::setenv("VELTRIX_DRIVES", ("d=" + remove.at).c_str(), 1);
        posix::reload_drives();
        dests.push_back({"d:dst", remove.at + "/dst"});
    }
    for (const Case& c : cases) {
        const std::string source = text(c.size, c.stop_at);
        write_file("src", source);
        for (const int16_t stop : {int16_t{kStop}, NO_STOP_BYTE}) {
            for (const auto& [dest, dest_path] : dests) {
                SCOPED_TRACE("size " + std::to_string(c.size) + ", stop at " +
                             std::to_string(c.stop_at) + ", from " + std::to_string(c.start) +
                             " after " + std::to_string(c.dest_head) +
                             (stop == NO_STOP_BYTE ? ", binary" : ", text") + ", to " + dest);
                const std::string head(c.dest_head, 'h');
                std::ofstream(dest_path, std::ios::binary | std::ios::trunc) << head;
                const uint16_t in = open_ok("src", kOpenReadDenyWrite);
                const uint16_t out = open_ok(dest, kOpenReadWriteDenyAll);
                uint32_t at = 0;
                ASSERT_EQ(host::seek(in, static_cast<uint32_t>(c.start), 0, &at).error, 0);
                ASSERT_EQ(host::seek(out, 0, 2, &at).error, 0);

                std::string buffer(kChunk, '\0');
                const host::Passed passed = host::pass_chunks(in, out, buffer.data(), kChunk, stop);

                // The edge is that of the first chunk that is short or holds
                // the stop byte; that chunk is read and left unwritten.
                size_t edge = c.start;
                for (;;) {
                    const size_t length = std::min<size_t>(kChunk, c.size - edge);
                    const bool stops =
                        stop != NO_STOP_BYTE && c.stop_at >= edge && c.stop_at < edge + length;
                    if (length < kChunk || stops) break;
                    edge += kChunk;
                }
                const size_t length = std::min<size_t>(kChunk, c.size - edge);
                EXPECT_EQ(passed.read.error, 0);
                EXPECT_EQ(passed.read.value, length);
                EXPECT_FALSE(passed.wrote);
                EXPECT_TRUE(buffer.compare(0, length, source, edge, length) == 0)
                    << "the chunk left is not the one at the edge";
                ASSERT_EQ(host::seek(in, 0, 1, &at).error, 0);
                EXPECT_EQ(at, edge + length);
                ASSERT_EQ(host::seek(out, 0, 1, &at).error, 0);
                EXPECT_EQ(at, c.dest_head + edge - c.start);
                (void)host::close(in);
                (void)host::close(out);
                EXPECT_TRUE(contents(dest_path) == head + source.substr(c.start, edge - c.start))
                    << "the destination does not hold the chunks before the edge";
            }
        }
    }
}

// Verified, the pass sums what it writes into the handle's range, so that
// the check at the commit covers every chunk it moved.
TEST_F(PosixHost, AVerifiedPassIsCheckedAsWritten) {
    const std::string source = text(20 * kChunk + 5, ~size_t{0});
    write_file("src", source);
    for (const int16_t stop : {int16_t{kStop}, NO_STOP_BYTE}) {
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(std::string(stop == NO_STOP_BYTE ? "binary" : "text") +
                         (changed ? ", changed behind the handle" : ""));
            host::set_verify(1);
            const uint16_t in = open_ok("src", kOpenReadDenyWrite);
            const host::Answer out = host::create("dst", 0);
            ASSERT_EQ(out.error, 0);
            std::string buffer(kChunk, '\0');
            ASSERT_EQ(host::read(in, buffer.data(), kChunk).value, kChunk);
            ASSERT_EQ(host::write(out.value, buffer.data(), kChunk).value, kChunk);
            const host::Passed passed =
                host::pass_chunks(in, out.value, buffer.data(), kChunk, stop);
            EXPECT_EQ(passed.read.value, 5);
            EXPECT_FALSE(passed.wrote);
            if (changed) {
                const int fd = ::open(path("dst").c_str(), O_WRONLY);
                ASSERT_GE(fd, 0);
                EXPECT_EQ(::pwrite(fd, "!", 1, 11 * kChunk + 3), 1);
                ::close(fd);
            }
            EXPECT_EQ(host::commit(out.value).error, changed ? kFailOnCriticalError : 0);
            (void)host::close(in);
            (void)host::close(out.value);
            host::set_verify(0);
            if (!changed) {
                EXPECT_TRUE(contents(path("dst")) == source.substr(0, 20 * kChunk));
            }
        }
    }
}

}  // namespace
