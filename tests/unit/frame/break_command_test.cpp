// The break key during a command run from the tail, at whichever system call
// it arrives.
#include <gtest/gtest.h>

#include <string>

#include "scenarios/scenario.h"
#include "sim/sim.h"

namespace {

using BreakCommandTest = Scenario;

TEST_F(BreakCommandTest, BreakAtEveryCallOfACommandEndsWithOne) {
    // The memory routines make their own calls; a break during the last of
    // them, the shrink just before the end, must still end with 1.
    const std::string tail = " a.txt b.txt";
    sim::put_file("\\a.txt", "abc");
    sim::run(tail);
    const int calls_of_a_run = static_cast<int>(sim::calls().size());
    ASSERT_EQ(sim::calls().back().call, sim::Call::exit);
    ASSERT_EQ(sim::calls()[calls_of_a_run - 2].call, sim::Call::resize_block);
    for (int nth = 1; nth < calls_of_a_run; ++nth) {
        sim::reset();
        sim::put_file("\\a.txt", "abc");
        sim::break_at_call(nth);
        EXPECT_EQ(sim::run(tail).exit_code, 1)
            << "break at call " << nth << " (" << sim::call_name(sim::calls()[nth - 1].call) << ")";
        EXPECT_EQ(sim::count_calls(sim::Call::exit), 1);
    }
}

}  // namespace
