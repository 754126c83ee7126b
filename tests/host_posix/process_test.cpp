// The Linux host's process calls: the PSP built from the arguments and the
// memory above the stack.
#include "posix/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/startup.h"
#include "sys/host.h"

namespace {

struct Psp {
    uint8_t bytes[PSP_SIZE];
    // Guards the byte after the PSP, where a full tail must not put its CR.
    uint8_t after = 0xEE;
};

const char* build(std::vector<std::string> args, Psp* psp) {
    std::vector<char*> argv{const_cast<char*>("copy")};
    for (std::string& arg : args) argv.push_back(arg.data());
    return posix::build_psp(static_cast<int>(argv.size()), argv.data(), psp->bytes);
}

std::string tail_of(const Psp& psp) {
    return std::string(reinterpret_cast<const char*>(psp.bytes + PSP_TAIL),
                       psp.bytes[PSP_TAIL_LENGTH]);
}

TEST(PosixProcess, TailIsTheArgumentsBehindOneBlankEach) {
    struct Case {
        std::vector<std::string> args;
        std::string tail;
    };
    const std::string long_name(122, 'c');
    for (const Case& c : std::vector<Case>{{{}, ""},
                                           {{"a"}, " a"},
                                           {{"-b", "a b", "", "c"},
                                            " -b a\xFF"
                                            "b  c"},
                                           {{"a", "b", long_name}, " a b " + long_name}}) {
        Psp psp;
        ASSERT_EQ(build(c.args, &psp), nullptr) << c.tail;
        EXPECT_EQ(tail_of(psp), c.tail);
        const size_t end = PSP_TAIL + c.tail.size();
        // The CR follows the tail while it fits in the PSP.
        if (end < PSP_SIZE) {
            EXPECT_EQ(psp.bytes[end], '\r') << c.tail;
        }
        EXPECT_EQ(psp.after, 0xEE);
        // The memory top differs from the resident top, so start-up shrinks.
        EXPECT_NE(psp.bytes[PSP_MEMORY_TOP] | psp.bytes[PSP_MEMORY_TOP + 1] << 8,
                  posix::kDataSegment + STACK_TOP_PARAGRAPHS);
    }
}

TEST(PosixProcess, TailThatCannotBeCarriedWholeIsRefused) {
    Psp psp;
    EXPECT_STREQ(build({"a", "b", std::string(123, 'c')}, &psp), "Command line too long\r\r\n");
    EXPECT_STREQ(build({"a", "b", std::string(122, 'c'), ""}, &psp), "Command line too long\r\r\n");
    EXPECT_STREQ(build({"a\rb"}, &psp), "Carriage return in command line\r\r\n");
    EXPECT_EQ(psp.after, 0xEE);
}

TEST(PosixProcess, BlockGrowsByTheTransferBufferAndShrinksBack) {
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

TEST(PosixProcess, CurrentProcessIsThePspSegment) {
    EXPECT_EQ(host::current_process(), posix::kPspSegment);
}

}  // namespace
