// The Linux host's process calls: the PSP built from the arguments and the
// memory above the stack.
#include "posix/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "sys/host.h"

namespace {

struct Psp {
    uint8_t bytes[PSP_AREA_SIZE];
    // Guards the byte after the area, where a full tail must not put its CR.
    uint8_t after = 0xEE;
};

const char* build(std::vector<std::string> args, Psp* psp) {
    std::vector<char*> argv{const_cast<char*>("copy")};
    for (std::string& arg : args) argv.push_back(arg.data());
    return posix::build_psp(static_cast<int>(argv.size()), argv.data(), psp->bytes);
}

// The tail up to its CR, as start-up reads a long one.
std::string tail_of(const Psp& psp) {
    const char* tail = reinterpret_cast<const char*>(psp.bytes + PSP_TAIL);
    size_t length = 0;
    while (PSP_TAIL + length < PSP_AREA_SIZE && tail[length] != '\r') ++length;
    return std::string(tail, length);
}

// Switch character '-' unless a test sets another.
class PosixProcess : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("VELTRIX_SWITCHAR"); }
    void TearDown() override { unsetenv("VELTRIX_SWITCHAR"); }
};

TEST_F(PosixProcess, TailIsTheArgumentsBehindOneBlankEach) {
    struct Case {
        std::vector<std::string> args;
        std::string tail;
    };
    const std::string long_name(4091, 'c');
    // A name's bytes that the program would read as syntax travel escaped:
    // blanks, tabs, CR, LF and other control characters, 0xFF itself, and a
    // ':' that ends no drive or device. An empty argument is an escaped NUL.
    for (const Case& c : std::vector<Case>{
             {{}, ""},
             {{"a"}, " a"},
             {{"-b", "a b", "", "c"},
              " -b a\xFF\xA0"
              "b \xFF\x80 c"},
             {{" a\tb\r\n "},
              " \xFF\xA0"
              "a\xFF\x89"
              "b\xFF\x8D\xFF\x8A\xFF\xA0"},
             {{"\xFF\x80\xFE"}, " \xFF\xFF\x80\xFE"},
             {{"c:/x:y", "d:", "prn:", "a:x+b:y", "x:", "./c:"},
              " c:/x\xFF\xBAy d: prn: a:x+b:y x: ./c\xFF\xBA"},
             {{"+,=;*?-/\\"}, " +,=;*?-/\\"},
             {{"a", "b", long_name}, " a b " + long_name},
         }) {
        Psp psp;
        ASSERT_EQ(build(c.args, &psp), nullptr) << c.tail;
        EXPECT_EQ(tail_of(psp), c.tail);
        const size_t length = c.tail.size();
        EXPECT_EQ(psp.bytes[PSP_TAIL_LENGTH], length < 0xFF ? length : 0xFF) << c.tail;
        // The memory top differs from the resident top, so start-up shrinks.
        EXPECT_NE(psp.bytes[PSP_MEMORY_TOP] | psp.bytes[PSP_MEMORY_TOP + 1] << 8,
                  posix::kDataSegment + STACK_TOP_PARAGRAPHS);
        EXPECT_EQ(psp.after, 0xEE);
    }
}

TEST_F(PosixProcess, WithTheDosSwitchCharacterTheTailIsAsTyped) {
    setenv("VELTRIX_SWITCHAR", "/", 1);
    Psp psp;
    ASSERT_EQ(build({"a b\tc:d", "\xFF"}, &psp), nullptr);
    // Only the escape's own byte is escaped, so that it reads as a name's.
    EXPECT_EQ(tail_of(psp), " a b\tc:d \xFF\xFF");
    EXPECT_STREQ(build({"a\rb"}, &psp), "Carriage return in command line\r\r\n");
}

TEST_F(PosixProcess, TailThatCannotBeCarriedWholeIsRefused) {
    // The line as typed counts, whatever its escapes take, with either
    // switch character.
    for (const char* sw : {"-", "/"}) {
        setenv("VELTRIX_SWITCHAR", sw, 1);
        Psp psp;
        EXPECT_EQ(build({"a", "b", std::string(LINE_LIMIT - 5, ' ')}, &psp), nullptr) << sw;
        EXPECT_STREQ(build({"a", "b", std::string(LINE_LIMIT - 4, 'c')}, &psp),
                     "Command line too long\r\r\n");
        EXPECT_STREQ(build({"a", "b", std::string(LINE_LIMIT - 5, 'c'), ""}, &psp),
                     "Command line too long\r\r\n");
        EXPECT_EQ(psp.after, 0xEE);
    }
}

TEST_F(PosixProcess, BlockGrowsByTheTransferBufferAndShrinksBack) {
    const uint16_t resident = 0x800 + STACK_TOP_PARAGRAPHS;
    const uint16_t grown = 0x800 + SEGMENT_PARAGRAPHS;
    uint8_t* memory = nullptr;
    ASSERT_EQ(host::resize_block(posix::kPspSegment, grown, resident, &memory).error, 0);
    ASSERT_NE(memory, nullptr);
    memory[0] = 1;
    memory[TRANSFER_BUFFER_BYTES - 1] = 2;

    uint8_t* again = nullptr;
    EXPECT_EQ(host::resize_block(posix::kPspSegment, grown, resident, &again).error, 0);
    EXPECT_EQ(again, memory);

    // Beyond the end of the data segment there is nothing to give.
    uint8_t* beyond = nullptr;
    host::Answer refused = host::resize_block(posix::kPspSegment, grown + 1, resident, &beyond);
    EXPECT_EQ(refused.error, kInsufficientMemory);
    EXPECT_EQ(beyond, nullptr);

    uint8_t* unused = nullptr;
    EXPECT_EQ(host::resize_block(posix::kPspSegment, resident, resident, &unused).error, 0);
    EXPECT_EQ(unused, nullptr);
    // Grown again, the memory is fresh.
    ASSERT_EQ(host::resize_block(posix::kPspSegment, grown, resident, &memory).error, 0);
    EXPECT_EQ(memory[0], 0);
    EXPECT_EQ(host::resize_block(posix::kPspSegment, resident, resident, &unused).error, 0);
}

TEST_F(PosixProcess, CurrentProcessIsThePspSegment) {
    EXPECT_EQ(host::current_process(), posix::kPspSegment);
}

}  // namespace
