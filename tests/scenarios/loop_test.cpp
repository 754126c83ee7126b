// The command loop on the simulated machine: the one-shot tail, the
// "Copy:- " prompt, the exit codes and the release check.
#include "scenario.h"

namespace {

using LoopTest = Scenario;

TEST_F(LoopTest, TailWithCommandEndsWithZeroWithoutPrompt) {
    sim::Run run = sim::run(" a b");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(sim::count_calls(sim::Call::line_input), 0);
}

TEST_F(LoopTest, EmptyTailPromptsAndEmptyLineEnds) {
    sim::Run run = sim::run("");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(run.output, "Copy:- \r");
}

}  // namespace
