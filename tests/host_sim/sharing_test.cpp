// The sharing rule both hosts decide by, pair by pair, and the simulated
// machine's opens and creates held to it.
#include "shared/sharing.h"

#include <gtest/gtest.h>

#include <string>

#include "scenarios/scenario.h"
#include "sim/sim.h"
#include "sys/host.h"

namespace {

using hostshared::OpenMode;
using S = DosSharing;

// Rows and columns in this order: compatibility, deny all, deny write, deny
// read, deny none; each read, write, read/write.
constexpr OpenMode kModes[15] = {
    {0, S::kCompat},    {1, S::kCompat},   {2, S::kCompat},    {0, S::kDenyAll},
    {1, S::kDenyAll},   {2, S::kDenyAll},  {0, S::kDenyWrite}, {1, S::kDenyWrite},
    {2, S::kDenyWrite}, {0, S::kDenyRead}, {1, S::kDenyRead},  {2, S::kDenyRead},
    {0, S::kDenyNone},  {1, S::kDenyNone}, {2, S::kDenyNone},
};

std::string describe(OpenMode open) {
    static const char* const sharing[] = {"compat", "deny-all", "deny-write", "deny-read",
                                          "deny-none"};
    static const char* const access[] = {"read", "write", "read/write"};
    return std::string(access[open.access]) + " " + sharing[static_cast<int>(open.sharing)];
}

// Row: the open held; column: the open that comes. 'Y' both may be open,
// 'N' the second is refused, 'S' both only when one process made them.
// Compatibility mode reading acts toward others as deny-write, writing as
// deny-all.
constexpr const char* kTable[15] = {
    //  c  a  w  r  n
    "YSS NNN YNN NNN YNN",  // compat read
    "SSS NNN NNN NNN NNN",  // compat write
    "SSS NNN NNN NNN NNN",  // compat read/write
    "NNN NNN NNN NNN NNN",  // deny all read
    "NNN NNN NNN NNN NNN",  // deny all write
    "NNN NNN NNN NNN NNN",  // deny all read/write
    "YNN NNN YNN NNN YNN",  // deny write read
    "NNN NNN NNN YNN YNN",  // deny write write
    "NNN NNN NNN NNN YNN",  // deny write read/write
    "NNN NNN NYN NNN NYN",  // deny read read
    "NNN NNN NNN NYN NYN",  // deny read write
    "NNN NNN NNN NNN NYN",  // deny read read/write
    "YNN NNN YYY NNN YYY",  // deny none read
    "NNN NNN NNN YYY YYY",  // deny none write
    "NNN NNN NNN NNN YYY",  // deny none read/write
};

char expected(int held, int wanted) {
    return kTable[held][wanted + wanted / 3];
}

TEST(SharingRule, EveryPairOfOpens) {
    for (int h = 0; h < 15; ++h) {
        for (int w = 0; w < 15; ++w) {
            const char cell = expected(h, w);
            for (const bool same : {false, true}) {
                const bool shares = cell == 'Y' || (cell == 'S' && same);
                EXPECT_EQ(hostshared::opens_share(kModes[h], kModes[w], same), shares)
                    << describe(kModes[h]) << " held, " << describe(kModes[w]) << " comes"
                    << (same ? ", same process" : ", another process");
            }
        }
    }
}

// A create is a compatibility open for reading and writing.
TEST(SharingRule, CreateIsACompatibilityWriter) {
    for (int h = 0; h < 15; ++h) {
        for (const bool same : {false, true}) {
            EXPECT_EQ(hostshared::opens_share(kModes[h], hostshared::kCreateMode, same),
                      hostshared::opens_share(kModes[h], kModes[2], same));
        }
    }
}

using SimSharing = Scenario;

uint8_t mode_byte(OpenMode open) {
    return static_cast<uint8_t>(open.access |
                                (static_cast<uint8_t>(open.sharing) << OPEN_SHARING_SHIFT));
}

// Another process's open (a hold, reading or reading and writing) and the
// program's own first open, each against every open that follows.
TEST_F(SimSharing, OpensFollowTheRule) {
    sim::put_file("f", "data");
    for (int h = 0; h < 15; ++h) {
        for (int w = 0; w < 15; ++w) {
            const OpenMode held = kModes[h];
            const OpenMode wanted = kModes[w];
            if (held.access != 1) {
                sim::hold_open("f", held.sharing, held.access == 2);
                const host::Answer answer = host::open("f", mode_byte(wanted));
                EXPECT_EQ(answer.error == 0, hostshared::opens_share(held, wanted, false))
                    << describe(held) << " held elsewhere, " << describe(wanted) << " comes";
                if (answer.error == 0) (void)host::close(answer.value);
                sim::release_holds();
            }
            const host::Answer first = host::open("f", mode_byte(held));
            ASSERT_EQ(first.error, 0);
            const host::Answer answer = host::open("f", mode_byte(wanted));
            EXPECT_EQ(answer.error == 0, hostshared::opens_share(held, wanted, true))
                << describe(held) << " open, " << describe(wanted) << " comes";
            if (answer.error == 0) (void)host::close(answer.value);
            (void)host::close(first.value);
        }
    }
}

// A create truncates no file another process has open, in any mode, nor one
// the program itself is reading, in compatibility mode too.
TEST_F(SimSharing, CreateTruncatesNoOpenFile) {
    sim::put_file("f", "data");
    for (const OpenMode held : kModes) {
        if (held.access != 1) {
            sim::hold_open("f", held.sharing, held.access == 2);
            EXPECT_EQ(host::create("f", 0).error, kSharingViolation) << describe(held);
            sim::release_holds();
        }
        const host::Answer first = host::open("f", mode_byte(held));
        ASSERT_EQ(first.error, 0);
        EXPECT_EQ(host::create("F", 0).error, kSharingViolation) << describe(held);
        (void)host::close(first.value);
        EXPECT_EQ(sim::file("f")->bytes, "data");
    }
}

}  // namespace
