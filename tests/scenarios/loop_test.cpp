// The command loop on the simulated machine: the one-shot tail, the
// "Copy:- " prompt, the exit codes, the release check and the break key.
#include <string>
#include <vector>

#include "loop/copy_main.h"
#include "scenario.h"
#include "sys/settings.h"

namespace {

using LoopTest = Scenario;

const char kCopiedOne[] = "       1 File(s) copied\r\r\n";

TEST_F(LoopTest, TailRunsOneCommandAndEndsWithZeroWhateverItsOutcome) {
    sim::Run run = sim::run(" missing x");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(run.output, "File not found\r\n       0 File(s) copied\r\r\n");
    EXPECT_EQ(sim::count_calls(sim::Call::line_input), 0);

    sim::reset();
    sim::put_file("a", "text");
    run = sim::run(" a b");
    EXPECT_EQ(run.exit_code, 0);
    // No new line before the one-shot command's own output.
    expect_bytes(run.output, kCopiedOne);
    EXPECT_EQ(sim::file("b")->bytes, "text");
}

// With the system's status setting the exit code tells whether any failure
// was reported, over the whole run; without it the outcome never changes it.
TEST_F(LoopTest, StatusSettingMakesAReportedFailureTheExitCode) {
    struct Case {
        bool setting;
        std::string tail;
        std::vector<std::string> lines;
        int exit_code;
    };
    const Case cases[] = {
        {true, " a b", {}, 0},      {true, " missing x", {}, 2},
        {true, " a b c", {}, 2},    {true, " a b /q", {}, 2},
        {true, " a a", {}, 2},      {true, "", {"missing x", "a b", ""}, 2},
        {true, "", {"a b", ""}, 0}, {false, " missing x", {}, 0},
    };
    for (const Case& c : cases) {
        sim::reset();
        sim::put_file("a", "text");
        sim::set_status_setting(c.setting);
        if (!c.lines.empty()) sim::script_lines(c.lines);
        const sim::Run run = sim::run(c.tail);
        EXPECT_EQ(run.exit_code, c.exit_code)
            << "tail \"" << sim::escaped(c.tail) << "\" showed " << sim::escaped(run.output);
    }
}

TEST_F(LoopTest, BlankTailStartsTheLoopAndAnEmptyLineEndsIt) {
    for (const char* tail : {"", " ", " \t \t"}) {
        sim::reset();
        sim::Run run = sim::run(tail);
        EXPECT_EQ(run.exit_code, 0) << "tail \"" << sim::escaped(tail) << "\"";
        // The console echoes the CR of the empty line; the program adds nothing.
        expect_bytes(run.output, "Copy:- \r");
        EXPECT_EQ(sim::count_calls(sim::Call::line_input), 1);
    }
}

TEST_F(LoopTest, LinesRunUntilABlankLine) {
    sim::put_file("a", "text");
    sim::script_lines({"a b", "  \t", "a c"});
    sim::Run run = sim::run("");
    EXPECT_EQ(run.exit_code, 0);
    // The program's CR LF follows a non-empty line; the blank line ends the
    // run with nothing written after its echo ("  " then a tab to column 16).
    expect_bytes(run.output, std::string("Copy:- a b\r\r\n") + kCopiedOne + "Copy:-   " +
                                 std::string(7, ' ') + "\r");
    EXPECT_EQ(sim::count_calls(sim::Call::line_input), 2);
    EXPECT_TRUE(sim::exists("b"));
    EXPECT_FALSE(sim::exists("c"));
}

TEST_F(LoopTest, FailedCommandLeavesTheLoopRunning) {
    sim::put_file("a", "text");
    sim::script_lines({"missing x", "  a b"});
    sim::Run run = sim::run("");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(run.output, std::string("Copy:- missing x\r\r\nFile not found\r\n") +
                                 "       0 File(s) copied\r\r\n" + "Copy:-   a b\r\r\n" +
                                 kCopiedOne + "Copy:- \r");
    EXPECT_EQ(sim::file("b")->bytes, "text");
}

TEST_F(LoopTest, LongestLineIsTakenWhole) {
    // "a b" and 122 blanks: the 125 characters the line input accepts, the
    // trailing blanks passed on to the command.
    sim::put_file("a", "text");
    const std::string line = "a b" + std::string(122, ' ');
    sim::script_lines({line + "junk"});
    sim::Run run = sim::run("");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(run.output, "Copy:- " + line + "\r\r\n" + kCopiedOne + "Copy:- \r");
    EXPECT_EQ(sim::file("b")->bytes, "text");
    // The NUL took the place of the CR in the buffer's last byte.
    EXPECT_EQ(line_buffer[1], 0);  // the empty line read last
    EXPECT_EQ(line_buffer[LINE_BUFFER_SIZE - 1], '\0');
}

TEST_F(LoopTest, ReleaseWords) {
    struct Case {
        uint16_t word;
        bool supported;
        bool accepted;
    };
    const Case cases[] = {
        {0x1460, true, true},  {0x145F, true, false}, {0x1660, true, true},
        {0x165F, true, false}, {0x1658, true, false}, {0x1461, true, true},
        {0xFFFF, true, true},  {0x0000, true, false}, {0x1460, false, false},
    };
    for (const Case& c : cases) {
        sim::reset();
        if (c.supported) {
            sim::set_release(c.word);
        } else {
            sim::set_release_unsupported();
        }
        sim::Run run = sim::run("");
        SCOPED_TRACE(::testing::Message()
                     << std::hex << "release 0x" << c.word << (c.supported ? "" : " unsupported"));
        if (c.accepted) {
            EXPECT_EQ(run.exit_code, 0);
            expect_bytes(run.output, "Copy:- \r");
        } else {
            EXPECT_EQ(run.exit_code, 255);
            expect_bytes(run.output, "Incorrect version of DOS\r\r\n");
            EXPECT_EQ(sim::count_calls(sim::Call::get_switch_char), 0);
        }
    }
}

TEST_F(LoopTest, InitialisationTakesSwitchCharacterDriveAndBreakChecking) {
    struct Case {
        char switch_char;
        char separator;
    };
    for (const Case& c : {Case{'/', '\\'}, Case{'-', '/'}, Case{'\\', '/'}}) {
        sim::reset();
        sim::add_drive('d');
        sim::set_current_drive('d');
        sim::set_switch_char(c.switch_char);
        EXPECT_EQ(sim::run("").exit_code, 0);
        EXPECT_EQ(switch_char, c.switch_char);
        EXPECT_EQ(path_separator[0], c.separator) << "switch character " << c.switch_char;
        EXPECT_EQ(path_separator[1], '\0');
        EXPECT_EQ(current_drive, 3);
        EXPECT_TRUE(sim::break_checking());
    }
}

TEST_F(LoopTest, SwitchCharacterReachesTheCommand) {
    // With '-' as the switch character "-b" is a switch and '/' separates
    // directories.
    sim::put_file("c:\\sub\\a", "text");
    sim::set_switch_char('-');
    sim::Run run = sim::run(" sub/a b -b");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(run.output, kCopiedOne);
    EXPECT_EQ(sim::file("b")->bytes, "text");
}

TEST_F(LoopTest, BreakAtThePromptEndsWithOneAndNoSecondPrompt) {
    sim::script_lines({"a b"});
    sim::break_at_next_line();
    sim::put_file("a", "text");
    sim::Run run = sim::run("");
    EXPECT_EQ(run.exit_code, 1);
    expect_bytes(run.output, "Copy:- ");
    EXPECT_EQ(sim::count_calls(sim::Call::line_input), 1);
    EXPECT_FALSE(sim::exists("b"));
}

TEST_F(LoopTest, BreakDuringATailCommandEndsWithOne) {
    sim::put_file("a", "text");
    sim::run(" a b");
    const int create_call = first_call_of(sim::Call::create);
    ASSERT_GT(create_call, 0);

    sim::reset();
    sim::put_file("a", "text");
    sim::break_at_call(create_call);
    sim::Run run = sim::run(" a b");
    EXPECT_EQ(run.exit_code, 1);
    // The command is abandoned where it stood: no count line, the created
    // destination left as it was.
    expect_bytes(run.output, "");
    EXPECT_EQ(sim::file("b")->bytes, "");
    EXPECT_EQ(sim::open_handles(), 1);
    EXPECT_EQ(sim::calls().back().call, sim::Call::exit);

    // The end of the process closed it: the next run can replace it.
    run = sim::run(" a b");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(sim::file("b")->bytes, "text");
    EXPECT_EQ(sim::open_handles(), 0);
}

TEST_F(LoopTest, BreakBeforeTheResumePointEndsWithOne) {
    sim::run("");
    const int release_call = first_call_of(sim::Call::host_release);
    ASSERT_GT(release_call, 0);

    sim::reset();
    sim::break_at_call(release_call);
    sim::Run run = sim::run("");
    EXPECT_EQ(run.exit_code, 1);
    expect_bytes(run.output, "");
    EXPECT_EQ(sim::count_calls(sim::Call::line_input), 0);
}

TEST_F(LoopTest, BreakWhileAnotherProcessIsCurrentIsNotTaken) {
    sim::put_file("a", "text");
    sim::run(" a b");
    const int create_call = first_call_of(sim::Call::create);

    sim::reset();
    sim::put_file("a", "text");
    sim::set_current_process(0x2000);
    sim::break_at_call(create_call);
    sim::Run run = sim::run(" a b");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(run.output, kCopiedOne);
    EXPECT_EQ(sim::file("b")->bytes, "text");
}

}  // namespace
