// A failed allocation inside a host call: the call answers insufficient
// memory (or succeeds), no exception leaves it, and nothing is left half
// made. Allocations are made to fail from the nth on.
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "fixture.h"
#include "sys/sys.h"

// The replaced operators pair malloc and free themselves, which g++ takes
// for a mismatch where it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

// Allocations left before they fail; negative while none is to fail.
long allocations_left = -1;

}  // namespace

void* operator new(std::size_t size) {
    if (allocations_left == 0) throw std::bad_alloc();
    if (allocations_left > 0) --allocations_left;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// The calls of one copy of a file into a new one, then a search and a
// delete, from the nth allocation on refused; each answers success or
// insufficient memory.
TEST_F(PosixHost, AFailedAllocationIsAnAnswerNeverAnException) {
    write_file("dir/source.txt", std::string(5000, 's'));
    const auto sound = [](const host::Answer& a) {
        return a.error == 0 || a.error == kInsufficientMemory;
    };
    bool all_through = false;
    for (long n = 0; n < 200 && !all_through; ++n) {
        SCOPED_TRACE(n);
        std::error_code ignored;
        fs::remove(path("dir/made.txt"), ignored);
        posix::reload_drives();
        host::set_verify(1);
        allocations_left = n;
        bool failed = false;
        const auto check = [&](const host::Answer& a) {
            EXPECT_TRUE(sound(a)) << int{a.error};
            failed = failed || a.error != 0;
            return a.error == 0;
        };
        FindData area{};
        char canonical[TRUE_NAME_SIZE];
        if (check(host::find_first("dir/*.txt", 0, &area))) {
            while (host::find_next(&area).error == 0) {
            }
        }
        (void)check(host::true_name("dir/made.txt", canonical));
        bool made_whole = false;
        const host::Answer source = host::open("dir/source.txt", kOpenReadDenyWrite);
        if (check(source)) {
            host::copies_from(source.value, Making::kWholeCopy);
            (void)check(host::attributes("dir/source.txt", 0, 0));
            char buffer[8192];
            const host::Answer got = host::read(source.value, buffer, sizeof buffer);
            const host::Answer made = host::create("dir/made.txt", 0);
            if (check(got) && check(made)) {
                const host::Answer put = host::write(made.value, buffer, got.value);
                made_whole = check(put) && put.value == got.value;
                made_whole = check(host::commit(made.value)) && made_whole;
                made_whole = check(host::close(made.value)) && made_whole;
                // The set that follows a close, as a whole copy makes it: the
                // next call, begun as the system services begin it.
                host::call_begins();
                made_whole = check(host::attributes("dir/made.txt", 0x20, 1)) && made_whole;
            }
            (void)check(host::close(source.value));
        }
        allocations_left = -1;
        if (made_whole) {
            EXPECT_EQ(read_file("dir/made.txt"), std::string(5000, 's'));
        }
        // Nothing a refused create answered for was made.
        if (!fs::exists(path("dir/made.txt"))) {
            EXPECT_TRUE(failed);
        } else {
            (void)check(host::remove("dir/made.txt"));
        }
        host::set_verify(0);
        all_through = !failed;
        // Every handle the calls answered for was closed: the table is empty.
        for (uint16_t h = 5; h < 25; ++h) EXPECT_EQ(host::close(h).error, kInvalidHandle) << h;
    }
    EXPECT_TRUE(all_through);
}

// A line read at the prompt when memory is short is read all the same, and
// the spelling of the line before it is not lent to its names: `README`
// typed at the second prompt never reaches `ReadMe`, typed at the first.
TEST_F(PosixHost, ALineReadShortOfMemoryLendsNoOlderSpelling) {
    write_file("README", "upper");
    write_file("ReadMe", "mixed");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Each longer than the one before, so that keeping it needs memory.
    const std::string lines =
        "ReadMe " + std::string(30, 'a') + "\nREADME " + std::string(90, 'b') + "\n";
    ASSERT_EQ(::write(ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(ends[1]);
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    uint8_t line[2 + 256] = {255};
    (void)host::call(SYS_LINE_INPUT, line);
    allocations_left = 0;
    (void)host::call(SYS_LINE_INPUT, line);
    allocations_left = -1;
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    EXPECT_EQ(line[1], 7 + 90);
    // The program lower-cases the line it was given.
    EXPECT_EQ(host::open("readme", kOpenReadCompat).error, kFileNotFound);
}

}  // namespace
