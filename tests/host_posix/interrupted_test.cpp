// The one loop around interrupted Linux calls: made again while a signal
// interrupts them, given up once the break key is noted.
#include "posix/base/interrupted.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "posix/base/break_key.h"

namespace {

// A call that answers each of `results` in turn (-1 sets its errno) and
// counts how often it was made.
struct Scripted {
    struct Result {
        long value;
        int error;
    };
    std::vector<Result> results;
    size_t made = 0;

    long operator()() {
        const Result& result = results[made < results.size() ? made : results.size() - 1];
        ++made;
        if (result.value < 0) errno = result.error;
        return result.value;
    }
};

TEST(Interrupted, AnswersTheValueOrMinusErrnoAndRetriesOnlyAnInterruption) {
    struct Case {
        const char* what;
        std::vector<Scripted::Result> results;
        long answer;
        size_t made;
    };
    const Case cases[] = {
        {"done at once", {{7, 0}}, 7, 1},
        {"nothing to give", {{0, 0}}, 0, 1},
        {"failed", {{-1, ENOSPC}}, -ENOSPC, 1},
        {"interrupted, then done", {{-1, EINTR}, {-1, EINTR}, {3, 0}}, 3, 3},
        {"interrupted, then failed", {{-1, EINTR}, {-1, EIO}}, -EIO, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scripted call{c.results};
        EXPECT_EQ(posix::interrupted_call([&] { return call(); }), c.answer);
        EXPECT_EQ(call.made, c.made);
    }
}

// The break is never forgotten, so it is noted in a child of its own.
TEST(Interrupted, AfterTheBreakAnInterruptedCallIsNotMadeAgain) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        posix::note_break_key();
        Scripted interrupted{{{-1, EINTR}, {5, 0}}};
        Scripted done{{{5, 0}}};
        const bool held = posix::interrupted_call([&] { return interrupted(); }) == -EINTR &&
                          interrupted.made == 1 &&
                          posix::interrupted_call([&] { return done(); }) == 5;
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
