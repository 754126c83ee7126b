// The system services' result conventions on the simulated machine: 16-bit
// results whose failures carry a high byte of 0xFF, the 32-bit seek, the
// words of the file time, and the plain queries.
#include "sys/sys.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/sim.h"

namespace {

using sim::Call;

// Exercises the service wrappers against a simulated machine that every test resets and enters
// before its first call. Tests prepare files, settings or forced failures through the simulator,
// call a service, then check its result and, where the effect lies elsewhere, the simulator's own
// state. Most failures are negated error codes, so signed comparison suffices except for byte
// counts, which can also look negative.
class SysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::reset();
        sim::enter_program();
    }
    // The signed check comes before the cast, since narrowing would turn a negated error into a
    // large handle number. Bare names resolve to the root of drive c, where the tests place their
    // files.
    uint16_t open_file(const char* name) {
        const SysResult handle = sys_open(name, kOpenReadWriteDenyAll);
        EXPECT_GE(handle, 0) << name;
        return static_cast<uint16_t>(handle);
    }
};

// As a signed word this is -5632, yet its high byte is 0xEA and not 0xFF, so it must still be
// taken as a count.
constexpr uint16_t kUsableBuffer = 59904;  // 0xEA00
constexpr uint16_t kBadHandle = 99;

TEST_F(SysTest, ByteCountsAreUnsignedAndFailuresCarryAHighByteOfFF) {
    static uint8_t buffer[kUsableBuffer];
    // Ten bytes beyond one buffer make the second read short: 59904 bytes, then 10.
    sim::put_file("c:\\big", std::string(kUsableBuffer + 10u, 'b'));
    const uint16_t handle = open_file("big");

    // A full buffer is a count, although the word is negative as signed.
    const SysResult got = sys_read(handle, buffer, kUsableBuffer);
    EXPECT_EQ(static_cast<uint16_t>(got), 0xEA00);
    EXPECT_FALSE(sys_failed(got));
    EXPECT_EQ(sys_count(got), kUsableBuffer);
    EXPECT_EQ(sys_count(sys_read(handle, buffer, kUsableBuffer)), 10);
    EXPECT_EQ(sys_count(sys_write(handle, buffer, 3)), 3);

    // Error 5 from a read or a write is 0xFFFB.
    sim::fail_call(Call::read, 1, kAccessDenied);
    const SysResult refused_read = sys_read(handle, buffer, 1);
    sim::fail_call(Call::write, 1, kAccessDenied);
    const SysResult refused_write = sys_write(handle, buffer, 1);
    for (const SysResult refused : {refused_read, refused_write}) {
        EXPECT_EQ(static_cast<uint16_t>(refused), 0xFFFB);
        EXPECT_TRUE(sys_failed(refused));
    }
    EXPECT_EQ(sys_close(handle), 0);
    // A second close fails only if the first really released the handle.
    EXPECT_EQ(sys_close(handle), -kInvalidHandle);
}

TEST_F(SysTest, HandlesAndStatusResults) {
    const SysResult created = sys_create("new", 0);
    EXPECT_GT(created, 0);
    EXPECT_EQ(sys_close(static_cast<uint16_t>(created)), 0);
    EXPECT_EQ(sys_open("missing", kOpenReadDenyWrite), -kFileNotFound);
    EXPECT_EQ(sys_delete("new"), 0);
    EXPECT_EQ(sys_delete("new"), -kFileNotFound);

    FindData area{};
    sim::put_file("c:\\a.txt", "a");
    EXPECT_EQ(sys_find_first("*.txt", 0, &area), 0);
    EXPECT_STREQ(area.name, "a.txt");
    // The search continues from what the first call left in the same record. Running out of
    // matches has its own error, distinct from a first search that finds nothing.
    EXPECT_EQ(sys_find_next(&area), -kNoMoreFiles);
    EXPECT_EQ(sys_find_first("*.xyz", 0, &area), -kFileNotFound);
}

TEST_F(SysTest, SeekCarriesItsFailureApartFromThePosition) {
    // 70000 is 0x11170, so the end position needs both words of the result.
    sim::put_file("c:\\f", std::string(70000, 'f'));
    const uint16_t handle = open_file("f");
    uint32_t position = 0;
    // The offset is the high word and the low word joined.
    EXPECT_EQ(sys_seek(handle, 0x2345, 0x0001, 0, &position), 0);
    EXPECT_EQ(position, 0x12345u);
    // Origin 2 counts from the end, so a zero offset yields the file's size.
    EXPECT_EQ(sys_seek(handle, 0, 0, 2, &position), 0);
    EXPECT_EQ(position, 70000u);
    // Positions from 2 GB up to 4 GB - 1 are positions, not failures.
    for (const uint32_t far : {0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(sys_seek(handle, static_cast<uint16_t>(far), static_cast<uint16_t>(far >> 16), 0,
                           &position),
                  0);
        EXPECT_EQ(position, far);
    }
    // A failed seek must leave the caller's position alone; the 7 would reveal a write.
    position = 7;
    EXPECT_EQ(sys_seek(kBadHandle, 0, 0, 2, &position), -kInvalidHandle);
    EXPECT_EQ(position, 7u);
    sys_close(handle);
}

TEST_F(SysTest, AttributesGiveTheWordOnlyWhenAskedForIt) {
    sim::put_file("c:\\plain", "p", kAttrArchive);
    sim::put_file("c:\\ro", "r", kAttrReadOnly | kAttrArchive);
    EXPECT_EQ(sys_attributes("plain", 0, 0), 0x0020);
    EXPECT_EQ(sys_attributes("ro", 0, 0), 0x0021);
    // A set returns only a status of 0, so the stored attributes are checked through the
    // simulator.
    EXPECT_EQ(sys_attributes("plain", kAttrHidden, 1), 0);
    EXPECT_EQ(sim::file("c:\\plain")->attributes, kAttrHidden);
    EXPECT_EQ(sys_attributes("missing", 0, 0), -kFileNotFound);
    EXPECT_EQ(sys_attributes("nodir\\x", 0, 0), -kPathNotFound);
}

TEST_F(SysTest, FileTimeWritesTheWordsBackOnlyAfterASuccessfulGet) {
    // The date comes before the time here, while the service takes the time first.
    sim::put_file("c:\\f", "f", kAttrArchive, 0x2A67, 0x6DBD);
    const uint16_t handle = open_file("f");
    struct Case {
        const char* what;
        uint8_t function;
        uint16_t handle;
        SysResult result;
        uint16_t time_after;
        uint16_t date_after;
    };
    // The get must precede the set, which replaces the file's original stamps.
    const Case cases[] = {
        {"get", 0, handle, 0, 0x6DBD, 0x2A67},
        {"get on a bad handle", 0, kBadHandle, -kInvalidHandle, 0x1111, 0x2222},
        {"set", 1, handle, 0, 0x1111, 0x2222},
        {"set on a bad handle", 1, kBadHandle, -kInvalidHandle, 0x1111, 0x2222},
    };
    for (const Case& c : cases) {
        // Fresh markers for each case show whether the words were written back; they are also the
        // values the set stores.
        uint16_t time = 0x1111;
        uint16_t date = 0x2222;
        EXPECT_EQ(sys_file_time(c.function, c.handle, &time, &date), c.result) << c.what;
        EXPECT_EQ(time, c.time_after) << c.what;
        EXPECT_EQ(date, c.date_after) << c.what;
    }
    sys_close(handle);
    // The set above reached the file.
    EXPECT_EQ(sim::file("c:\\f")->time, 0x1111);
    EXPECT_EQ(sim::file("c:\\f")->date, 0x2222);
}

TEST_F(SysTest, HostReleaseLeavesOutBitNineAndIsZeroWithoutTheCall) {
    // Counting bits from zero, bit nine is 0x0200: 0x1660 loses it and becomes 0x1460, while
    // 0x145F has it clear and passes unchanged.
    const std::pair<uint16_t, uint16_t> words[] = {
        {0x1460, 0x1460}, {0x1660, 0x1460}, {0xFFFF, 0xFDFF}, {0x0200, 0x0000}, {0x145F, 0x145F},
    };
    for (const auto& [word, reported] : words) {
        sim::set_release(word);
        EXPECT_EQ(sys_get_host_release(), reported) << std::hex << word;
    }
    sim::set_release_unsupported();
    EXPECT_EQ(sys_get_host_release(), 0);
}

TEST_F(SysTest, PlainQueriesAndSettings) {
    // The switch character is widened without its sign.
    sim::set_switch_char('\xF0');
    // Sign extension would give 0xFFF0 instead.
    EXPECT_EQ(sys_get_switch_char(), 0x00F0);
    sim::set_switch_char('-');
    EXPECT_EQ(sys_get_switch_char(), '-');

    sim::add_drive('d');
    sim::set_current_drive('d');
    // Drives count from zero at a, so d is 3.
    EXPECT_EQ(sys_get_drive(), 3);

    sys_set_verify(1);
    EXPECT_TRUE(sim::verify_flag());
    EXPECT_EQ(sys_get_verify(), 1);
    sys_set_verify(0);
    EXPECT_EQ(sys_get_verify(), 0);

    sim::set_clock(2001, 3, 7, 13, 45, 59, 12);
    DateRecord date{};
    TimeRecord time{};
    sys_get_date(&date);
    sys_get_time(&time);
    EXPECT_EQ(date.year, 2001);
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(date.day, 7);
    EXPECT_EQ(time.hour, 13);
    EXPECT_EQ(time.minute, 45);
    EXPECT_EQ(time.second, 59);
    EXPECT_EQ(time.hundredths, 12);

    // The raw call hands back the word the system leaves, unexamined.
    sim::script_keys("k");
    // Both bytes must survive: the character is in the low byte, and the high byte 0x08 is not
    // masked off.
    EXPECT_EQ(sys_call(SYS_KEY_INPUT, nullptr), 0x0800 | 'k');
}

}  // namespace
