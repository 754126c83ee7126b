// Console output and the answer key on the simulated machine: the bytes on
// standard output and the calls made for them.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console_fixture.h"
#include "sim/sim.h"

namespace {

using Console = ConsoleFixture;

// Drives the console routines and compares both the bytes that arrive and the number of write
// calls spent on them. The fixture's output() and writes() return only what is new since their
// previous call, so each row has to collect both, or its remainder would be charged to the next
// row. The key tests queue their input before they ask, and read the echo back the same way.
TEST_F(Console, PrintfWritesEachMessageInOneCall) {
    struct Case {
        const char* format;
        std::string text;
        std::string expected;
        // Each call carries at most 129 characters: 300 of 'q' plus CR CR LF make 303, sent as
        // 129, 129 and 45. An empty message makes no call.
        int writes;
    };
    const Case cases[] = {
        {"Copy:- ", "", "Copy:- ", 1},
        {"%s", "", "", 0},
        {"x\r\n", "", "x\r\r\n", 1},
        {"%s", "a\nb", "a\r\nb", 1},
        // 129 characters and the NUL fill the buffer exactly.
        {"%s", std::string(129, 'n'), std::string(129, 'n'), 1},
        // Longer messages leave whole, in full-buffer pieces.
        {"%s", std::string(130, 'n'), std::string(130, 'n'), 2},
        {"%s (Y/N) ? ", std::string(200, 'p'), std::string(200, 'p') + " (Y/N) ? ", 2},
        {"%s\r\n", std::string(300, 'q'), std::string(300, 'q') + "\r\r\n", 3},
    };
    for (const Case& c : cases) {
        const uint16_t length = console_printf(c.format, c.text.c_str());
        const std::string got = output();
        EXPECT_EQ(got, c.expected)
            << "format \"" << sim::escaped(c.format) << "\" showed \"" << sim::escaped(got) << "\"";
        // The returned length includes the CR put before each LF, so "a\nb" returns 4.
        EXPECT_EQ(length, c.expected.size()) << sim::escaped(c.expected);
        EXPECT_EQ(writes(), c.writes) << sim::escaped(c.expected);
    }
}

TEST_F(Console, SingleBytesAndLineEnd) {
    console_newline();
    EXPECT_EQ(writes(), 1);
    console_putc(0x141);  // the low byte only
    console_putc(0xE9);
    EXPECT_EQ(writes(), 2);
    const char bytes[] = {'a', '\0', 'b'};
    // The count alone decides the length, so the NUL in the middle is written like any other byte.
    EXPECT_EQ(console_write(bytes, 3), 3);
    EXPECT_EQ(writes(), 1);
    const std::string got = output();
    EXPECT_EQ(got, std::string("\r\nA\xE9") + std::string(bytes, 3)) << sim::escaped(got);
}

TEST_F(Console, AnswerKey) {
    struct Case {
        std::string key;
        std::string shown;
        int16_t answer;
    };
    const Case cases[] = {
        {"y", "y\r\n", 1},       {"Y", "Y\r\n", 1}, {"n", "n\r\n", 0},   {"x", "x\r\n", 0},
        {" ", " \r\n", 0},       {"\r", "\r\n", 0}, {"\x19", "\r\n", 0}, {"\x7f", "\x7f\r\n", 0},
        {"\xd9", "\xd9\r\n", 0},  // 'Y' with bit 7 is no yes
        {"\xf9", "\xf9\r\n", 0},
    };
    for (const Case& c : cases) {
        sim::script_keys(c.key);
        // The machine is not reset between rows and the count keeps growing, so only the
        // difference shows that one key was read.
        const int keys_before = sim::count_calls(sim::Call::key_input);
        EXPECT_EQ(read_yes_no(), c.answer) << sim::escaped(c.key);
        EXPECT_EQ(sim::count_calls(sim::Call::key_input) - keys_before, 1);
        const std::string got = output();
        EXPECT_EQ(got, c.shown) << "key " << sim::escaped(c.key) << " showed " << sim::escaped(got);
    }
}

TEST_F(Console, ExtendedKeyAnswersNoAndLeavesItsCode) {
    // The explicit length keeps the leading NUL, which would otherwise end the string at once.
    sim::script_keys(std::string("\0;", 2));
    EXPECT_EQ(read_yes_no(), 0);
    std::string got = output();
    EXPECT_EQ(got, "\r\n") << sim::escaped(got);
    // The first question took only the NUL. The ';' is still queued, so it answers this question
    // and is echoed.
    EXPECT_EQ(read_yes_no(), 0);
    got = output();
    EXPECT_EQ(got, ";\r\n") << sim::escaped(got);
}

}  // namespace
