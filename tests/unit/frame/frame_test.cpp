// Start-up, the transfer-buffer memory and the break path, on the simulated
// machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/break.h"
#include "frame/context.h"
#include "frame/startup.h"
#include "scenarios/scenario.h"
#include "sim/sim.h"
#include "sys/sys.h"

namespace {

using StartupTest = Scenario;
using MemoryTest = Scenario;
using BreakTest = Scenario;

uint16_t memory_top_word() {
    return static_cast<uint16_t>(sim::psp()[2] | sim::psp()[3] << 8);
}

constexpr uint16_t kTopParagraph = sim::kDataSegment + STACK_TOP_PARAGRAPHS;
constexpr uint16_t kResident = sim::kDataSegment - sim::kPspSegment + STACK_TOP_PARAGRAPHS;

// At most 127 characters in the DOS layout; a Linux tail runs on past the
// PSP, to its carriage return.
TEST_F(StartupTest, TailIsCopiedUpToItsCarriageReturnAndAtMostItsSize) {
    struct Case {
        std::string tail;
        std::string fetched;
    };
    const std::string long_tail = " " + std::string(TAIL_CHARACTERS + 3, 'x');
    const std::string past_psp = long_tail.substr(0, 300);
    const Case cases[] = {
        {"", ""},
        {" \t", " \t"},  // blanks stay; the loop skips them
        {" A b\rjunk", " A b"},
        {"\r abc", ""},
        {long_tail.substr(0, TAIL_CHARACTERS), long_tail.substr(0, TAIL_CHARACTERS)},  // full
        {long_tail, long_tail.substr(0, TAIL_CHARACTERS)},
        {past_psp.substr(0, 255) + "\r", long_tail.substr(0, 255 < TAIL_CHARACTERS ? 255 : 127)},
        {past_psp + "\rjunk", long_tail.substr(0, 300 < TAIL_CHARACTERS ? 300 : 127)},
    };
    for (const Case& c : cases) {
        sim::reset();
        sim::run(c.tail);
        EXPECT_EQ(std::string(fetch_command_tail()), c.fetched) << sim::escaped(c.tail);
    }
}

TEST_F(StartupTest, TailAfterCarriageReturnIsNotRun) {
    sim::put_file("a", "text");
    sim::Run run = sim::run("  \ra b");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(run.output, "Copy:- \r");
    EXPECT_FALSE(sim::exists("b"));
}

TEST_F(StartupTest, BlockShrinksToTheStackTopUnlessItEndsThereAlready) {
    sim::run("");
    EXPECT_EQ(memory_top_word(), kTopParagraph);
    ASSERT_EQ(sim::count_calls(sim::Call::resize_block), 1);
    for (const sim::CallRecord& record : sim::calls()) {
        if (record.call == sim::Call::resize_block) {
            EXPECT_EQ(record.argument, kResident);
        }
    }
    EXPECT_FALSE(sim::memory_grown());
    EXPECT_TRUE(sim::break_vector_installed());

    sim::reset();
    sim::set_memory_top(kTopParagraph);
    sim::run("");
    EXPECT_EQ(sim::count_calls(sim::Call::resize_block), 0);
    EXPECT_EQ(memory_top_word(), kTopParagraph);
}

TEST_F(StartupTest, RefusedShrinkIsIgnored) {
    sim::fail_call(sim::Call::resize_block, 1, kInsufficientMemory);
    sim::Run run = sim::run("");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(run.output, "Copy:- \r");
}

TEST_F(StartupTest, StartupRecordFollowsTheSegments) {
    sim::run("");
    EXPECT_EQ(startup_record.psp_segment, sim::kPspSegment);
    EXPECT_EQ(startup_record.resident_paragraphs, kResident);
    EXPECT_EQ(startup_record.grown_paragraphs,
              sim::kDataSegment - sim::kPspSegment + SEGMENT_PARAGRAPHS);
}

TEST_F(MemoryTest, GrowGivesTheWholeBufferAboveTheStack) {
    sim::enter_program();
    uint16_t offset = 0x7777;
    uint16_t size = 0x7777;
    grow_transfer_buffer(&offset, &size);
    EXPECT_EQ(size, 60096);
    EXPECT_EQ(offset, 5440);
    ASSERT_NE(transfer_buffer_at(offset), nullptr);
    EXPECT_EQ(transfer_buffer_at(offset + 60095), transfer_buffer_at(offset) + 60095);
    EXPECT_EQ(*transfer_buffer_at(offset + 60095), 0xCC);
    EXPECT_EQ(transfer_buffer_at(offset - 1), nullptr);
    EXPECT_TRUE(sim::memory_grown());

    shrink_transfer_buffer();
    EXPECT_FALSE(sim::memory_grown());
    EXPECT_EQ(transfer_buffer_at(offset), nullptr);
}

TEST_F(MemoryTest, RefusedGrowReportsNothingAndLeavesTheOffset) {
    sim::enter_program();
    sim::refuse_memory(true);
    uint16_t offset = 0x7777;
    uint16_t size = 0x7777;
    grow_transfer_buffer(&offset, &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(offset, 0x7777);
    EXPECT_EQ(transfer_buffer_at(5440), nullptr);
    EXPECT_FALSE(sim::memory_grown());
}

TEST_F(MemoryTest, CommandWithoutMemoryReportsIt) {
    sim::put_file("a", "text");
    sim::refuse_memory(true);
    sim::Run run = sim::run(" a b");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(run.output, "Insufficient Memory");
    EXPECT_FALSE(sim::exists("b"));
}

// save_context must be called in the frame that stays active, so the
// resumed value comes back through a routine of its own.
__attribute__((noinline)) uint16_t resumed_value(uint16_t value) {
    static ResumeContext context;
    const uint16_t result = save_context(&context);
    if (result == 0) resume_context(&context, value);
    return result;
}

TEST(ResumeContext, DeliversTheValueAndZeroAsOne) {
    EXPECT_EQ(resumed_value(0), 1);
    EXPECT_EQ(resumed_value(1), 1);
    EXPECT_EQ(resumed_value(7), 7);
    EXPECT_EQ(resumed_value(0xFFFF), 0xFFFF);
}

void verify_twice() {
    sim::set_verify_flag(false);
    sys_set_verify(1);
    sim::press_break();
    (void)sys_get_verify();
    sys_set_verify(0);  // never reached
}

TEST_F(BreakTest, BreakAbandonsTheRoutineAtTheNextCall) {
    sim::Run run = sim::run_routine(verify_twice);
    EXPECT_EQ(run.exit_code, 1);
    // Nothing of the abandoned work runs: verification stays on.
    EXPECT_TRUE(sim::verify_flag());
    EXPECT_EQ(sim::count_calls(sim::Call::set_verify), 1);
}

void take_break() {
    break_handler();
}

// The key is pressed while another process is current; that process has
// ended by the program's next call.
void break_of_another_process() {
    sim::press_break();
    (void)sys_get_verify();
    sim::set_current_process(0);
    (void)sys_get_verify();
}

TEST_F(BreakTest, HandlerTakesOnlyItsOwnProcessBreak) {
    EXPECT_EQ(sim::run_routine(take_break).exit_code, 1);

    sim::reset();
    sim::set_current_process(0x2345);
    EXPECT_EQ(sim::run_routine(take_break).exit_code, 0);

    // Handed back, the break is gone: the host does not hold it for a later
    // call of the program's own.
    sim::reset();
    sim::set_current_process(0x2345);
    EXPECT_EQ(sim::run_routine(break_of_another_process).exit_code, 0);
    EXPECT_EQ(sim::count_calls(sim::Call::get_verify), 2);
}

void nothing() {}

// A break at any system call of a run, before or after the resume point,
// ends the program with exit code 1: from the installation of the vector to
// the prompt, and through a command from the tail, whose memory routines
// make their own calls up to the shrink just before the end.
TEST_F(BreakTest, BreakAtEveryCallEndsWithOne) {
    struct Case {
        const char* tail;
        const char* file;  // put in the root with "abc", or null
        bool ends_with_shrink;
    };
    for (const Case c : {Case{"", nullptr, false}, Case{" a.txt b.txt", "\\a.txt", true}}) {
        SCOPED_TRACE(c.tail);
        sim::reset();
        if (c.file != nullptr) sim::put_file(c.file, "abc");
        sim::run(c.tail);
        const std::vector<sim::CallRecord> calls = sim::calls();
        ASSERT_GT(calls.size(), 5u);
        ASSERT_EQ(calls.back().call, sim::Call::exit);
        if (c.ends_with_shrink) {
            ASSERT_EQ(calls[calls.size() - 2].call, sim::Call::resize_block);
        }
        for (size_t nth = 1; nth < calls.size(); ++nth) {
            sim::reset();
            if (c.file != nullptr) sim::put_file(c.file, "abc");
            sim::break_at_call(static_cast<int>(nth));
            EXPECT_EQ(sim::run(c.tail).exit_code, 1)
                << "break at call " << nth << " (" << sim::call_name(calls[nth - 1].call) << ")";
            EXPECT_EQ(sim::count_calls(sim::Call::exit), 1);
        }
    }
}

// A break at the very end goes with the process; the next one starts clean.
TEST_F(BreakTest, BreakAtTheLastCallGoesWithTheProcess) {
    sim::run("");
    const int calls_of_a_run = static_cast<int>(sim::calls().size());
    sim::reset();
    sim::break_at_call(calls_of_a_run);
    EXPECT_EQ(sim::run("").exit_code, 0);
    EXPECT_EQ(sim::run_routine(nothing).exit_code, 0);
    expect_bytes(sim::run("").output, "Copy:- \r");
}

}  // namespace
