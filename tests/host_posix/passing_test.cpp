// The host's pass of chunks between two files: wherever the stop byte, the
// end of the source or a start off the destination's boundaries falls, it
// stops on a chunk's edge with the files and the chunk it leaves as reading
// and writing each chunk would.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "posix/base/break_key.h"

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

// Where a pass writes: `dst` here, and drive D: on another filesystem
// where there is one, which the kernel cannot copy to, so that the host's
// buffer moves the binary chunks. D: is removed with the fixture.
struct Destinations {
    std::vector<std::pair<const char*, std::string>> names;
    std::string other;
    explicit Destinations(const std::string& here) : names{{"dst", here}} {
        char made[] = "/dev/shm/posix-pass-XXXXXX";
        if (::mkdtemp(made) == nullptr) return;
        other = made;
        ::setenv("VELTRIX_DRIVES", ("d=" + other).c_str(), 1);
        posix::reload_drives();
        names.push_back({"d:dst", other + "/dst"});
    }
    ~Destinations() {
        std::error_code ignored;
        if (!other.empty()) fs::remove_all(other, ignored);
    }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
};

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
    const Destinations destinations(path("dst"));
    const auto& dests = destinations.names;
    for (const Case& c : cases) {
        const std::string source = text(c.size, c.stop_at);
        write_file("src", source);
        for (const int16_t stop : {int16_t{kStop}, kNoStopByte}) {
            for (const auto& [dest, dest_path] : dests) {
                SCOPED_TRACE("size " + std::to_string(c.size) + ", stop at " +
                             std::to_string(c.stop_at) + ", from " + std::to_string(c.start) +
                             " after " + std::to_string(c.dest_head) +
                             (stop == kNoStopByte ? ", binary" : ", text") + ", to " + dest);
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
                        stop != kNoStopByte && c.stop_at >= edge && c.stop_at < edge + length;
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
    for (const int16_t stop : {int16_t{kStop}, kNoStopByte}) {
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(std::string(stop == kNoStopByte ? "binary" : "text") +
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

// A sparse source: `size` bytes, holes but for each piece of data.
std::string sparse(const std::string& file, size_t size,
                   const std::vector<std::pair<size_t, size_t>>& data) {
    std::string bytes(size, '\0');
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (const auto& [at, length] : data) {
        const std::string piece = text(length, ~size_t{0});
        bytes.replace(at, length, piece);
        EXPECT_EQ(::pwrite(fd, piece.data(), length, static_cast<off_t>(at)),
                  static_cast<ssize_t>(length));
    }
    ::close(fd);
    return bytes;
}

off_t allocated(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_blocks * 512 : -1;
}

// A binary pass keeps the holes of a sparse source, on one filesystem and
// between two, with the bytes read back, the positions and the chunk left
// as a pass of a full file leaves them; into a destination written before
// its end, where a skipped hole would leave old bytes, holes are written.
TEST_F(PosixHost, ABinaryPassKeepsTheSourcesHoles) {
    constexpr size_t kMiB = size_t{1} << 20;
    struct Case {
        size_t size;
        std::vector<std::pair<size_t, size_t>> data;
    };
    const Case cases[] = {
        // Holes before, between and after, data across chunk edges; the
        // last whole chunk ends inside the final hole.
        {12 * kMiB + 5, {{3 * kMiB, 100000}, {5 * kMiB + 7, 3000}, {8 * kMiB, 3 * kChunk}}},
        // Data first and last, the size a multiple of the chunk.
        {200 * kChunk, {{0, 5000}, {70 * kChunk, 2 * kMiB}, {200 * kChunk - 4096, 4096}}},
    };
    const Destinations destinations(path("dst"));
    const auto& dests = destinations.names;
    for (const Case& c : cases) {
        const std::string source = sparse(path("src"), c.size, c.data);
        const size_t whole = c.size - c.size % kChunk;
        for (const auto& [dest, dest_path] : dests) {
            for (const size_t head : {size_t{0}, size_t{1000}}) {
                for (const bool inside : {false, true}) {
                    SCOPED_TRACE("size " + std::to_string(c.size) + " to " + dest + " after " +
                                 std::to_string(head) + (inside ? ", before its end" : ""));
                    // Before its end, the destination holds old bytes where
                    // the copy goes.
                    const std::string old(inside ? head + c.size : head, 'h');
                    std::ofstream(dest_path, std::ios::binary | std::ios::trunc) << old;
                    const uint16_t in = open_ok("src", kOpenReadDenyWrite);
                    const uint16_t out = open_ok(dest, kOpenReadWriteDenyAll);
                    uint32_t at = 0;
                    ASSERT_EQ(host::seek(out, static_cast<uint32_t>(head), 0, &at).error, 0);
                    std::string buffer(kChunk, '\0');
                    const host::Passed passed =
                        host::pass_chunks(in, out, buffer.data(), kChunk, kNoStopByte);
                    EXPECT_EQ(passed.read.error, 0);
                    EXPECT_EQ(passed.read.value, c.size - whole);
                    EXPECT_FALSE(passed.wrote);
                    EXPECT_TRUE(buffer.compare(0, c.size - whole, source, whole, c.size - whole) ==
                                0);
                    ASSERT_EQ(host::seek(out, 0, 1, &at).error, 0);
                    EXPECT_EQ(at, head + whole);
                    (void)host::close(in);
                    (void)host::close(out);
                    const std::string copied = contents(dest_path);
                    EXPECT_TRUE(copied.compare(0, head + whole,
                                               old.substr(0, head) + source.substr(0, whole)) == 0)
                        << "the bytes copied differ";
                    EXPECT_EQ(copied.size(), inside ? old.size() : head + whole);
                    if (!inside) {
                        EXPECT_LT(allocated(dest_path), 3 * allocated(path("src")));
                    }
                }
            }
        }
    }
}

// A break during a pass over a sparse file stops it on the edge of the chunk
// it is in, past a hole as past data, with every byte before it in place. The
// break is never taken back, so a child process takes it.
TEST_F(PosixHost, ABreakStopsAPassOverHolesOnAChunksEdge) {
    constexpr size_t kMiB = size_t{1} << 20;
    for (const size_t first_data : {size_t{0}, 3 * kMiB}) {
        SCOPED_TRACE("data from " + std::to_string(first_data));
        const std::string source =
            sparse(path("src"), 16 * kMiB, {{first_data, 100000}, {10 * kMiB, 5000}});
        write_file("dst", "");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const uint16_t in = open_ok("src", kOpenReadDenyWrite);
            const uint16_t out = open_ok("dst", kOpenReadWriteDenyAll);
            posix::note_break_key();
            std::string buffer(kChunk, '\0');
            const host::Passed passed =
                host::pass_chunks(in, out, buffer.data(), kChunk, kNoStopByte);
            ::_exit(passed.read.value == kChunk && passed.wrote ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string copied = contents(path("dst"));
        EXPECT_EQ(copied.size() % kChunk, 0u);
        EXPECT_GE(copied.size(), first_data);
        EXPECT_LT(copied.size(), first_data + 2 * kMiB + kChunk);
        EXPECT_TRUE(copied == source.substr(0, copied.size())) << "the bytes copied differ";
    }
}

}  // namespace
