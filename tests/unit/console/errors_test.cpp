// Error reports, the syntax error, file-name echo and confirmation on the
// simulated machine.
#include "console/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "console_fixture.h"
#include "sim/sim.h"
#include "sys/name_bytes.h"
#include "sys/settings.h"
#include "util/strings.h"

namespace {

using Errors = ConsoleFixture;

// All rows share one machine: output() returns only what was printed since the previous look, so
// each code is judged alone. A code with no message shows its magnitude in lower-case hex, padded
// to at least two digits: -11 gives 0bh and -255 gives ffh. The edge is -32768, whose magnitude
// has no positive 16-bit form and still shows as 8000h. Zero and positive values print nothing.
TEST_F(Errors, MessageByCode) {
    struct Case {
        SysResult code;
        const char* shown;
    };
    const Case cases[] = {
        {-2, "File not found"},
        {-18, "File not found"},
        {-3, "Invalid directory"},
        {-4, "Too many files open"},
        {-5, "Access denied"},
        {-8, "Insufficient Memory"},
        {-10, "Environment error"},
        {-15, "Invalid drive specification"},
        {-16, "File Sharing Conflict"},
        {-32, "File Sharing Conflict"},
        {-17, "Physical Media Error"},
        {-83, "Physical Media Error"},
        {-86, "Invalid Password"},
        {-19, "Loading Conflict"},
        // Codes without a message of their own.
        {-1, "Internal Error Code 01h"},
        {-6, "Internal Error Code 06h"},
        {-7, "Internal Error Code 07h"},
        {-9, "Internal Error Code 09h"},
        {-11, "Internal Error Code 0bh"},
        {-14, "Internal Error Code 0eh"},
        {-20, "Internal Error Code 14h"},
        {-21, "Internal Error Code 15h"},
        {-33, "Internal Error Code 21h"},
        {-80, "Internal Error Code 50h"},
        {-255, "Internal Error Code ffh"},
        {-32768, "Internal Error Code 8000h"},
        // Not a failure.
        {0, ""},
        {7, ""},
    };
    for (const Case& c : cases) {
        report_error(c.code);
        const std::string got = output();
        EXPECT_EQ(got, c.shown) << "code " << c.code << " showed \"" << sim::escaped(got) << "\"";
    }
}

// Output is read once after four calls, so the expected text also fixes their order. Code -3 gives
// its message and CR LF, 0 and 12 give a bare CR LF each, and the syntax error adds no line end.
TEST_F(Errors, LineEndsAndTheSyntaxError) {
    report_error_line(-3);
    report_error_line(0);
    report_error_line(12);
    report_syntax_error();
    const std::string got = output();
    EXPECT_EQ(got, "Invalid directory\r\n\r\n\r\nSyntax Error") << sim::escaped(got);
}

// The current drive is put in front only when the name starts with the current path separator.
// Drive 2 turns \sub\a.txt into C:\SUB\A.TXT, while d.e, b:x.y and, under '/', \a get no prefix.
// The doubled CR is expected, because the formatter turns the LF of a CR LF pair into CR LF again.
TEST_F(Errors, EchoedNames) {
    struct Case {
        char separator;
        int16_t drive;
        const char* name;
        const char* shown;
        // What the caller's buffer must hold after the call: capitals belong to the display only.
        const char* left;
    };
    const Case cases[] = {
        {'\\', 2, "\\sub\\a.txt", "C:\\SUB\\A.TXT\r\r\n", "\\sub\\a.txt"},
        {'\\', 2, "b:x.y", "B:X.Y\r\r\n", "b:x.y"},
        {'\\', 0, "\\Mixed\\CaSe.Txt", "A:\\MIXED\\CASE.TXT\r\r\n", "\\Mixed\\CaSe.Txt"},
        {'\\', 2, "d.e", "D.E\r\r\n", "d.e"},
        {'/', 3, "/sub/a.txt", "D:/SUB/A.TXT\r\r\n", "/sub/a.txt"},
        {'/', 3, "\\a", "\\A\r\r\n", "\\a"},
        // An escaped letter shows in capitals too, and the name keeps it as
        // it was; an escaped 0xFF is no letter. The DOS build escapes nothing.
        {'/', 2, "s/\xFF\xE3on\xFF\xFF",
         NAME_ESCAPES ? "S/\xFF\xC3ON\xFF\xFF\r\r\n" : "S/\xFF\xE3ON\xFF\xFF\r\r\n",
         "s/\xFF\xE3on\xFF\xFF"},
    };
    for (const Case& c : cases) {
        // Both settings are globals and must be set before the echo; SetUp puts them back for the
        // next test.
        path_separator[0] = c.separator;
        current_drive = c.drive;
        char name[64];
        ASSERT_EQ(string_copy_within(name, sizeof name, c.name), 0);
        echo_file_name(name);
        const std::string got = output();
        EXPECT_EQ(got, c.shown) << c.name << " showed \"" << sim::escaped(got) << "\"";
        EXPECT_STREQ(name, c.left);
    }
}

// Only y and Y answer 1. Other keys, Enter included, answer 0, and Enter adds nothing before the
// closing CR LF. Unlike the echo, a name starting with the separator gets no drive here.
TEST_F(Errors, ConfirmationAsksWithoutADrive) {
    struct Case {
        const char* name;
        std::string key;
        const char* shown;
        int16_t answer;
        const char* left;
    };
    const Case cases[] = {
        {"a.txt", "y", "A.TXT (Y/N) ? y\r\n", 1, "a.txt"},
        {"a.txt", "Y", "A.TXT (Y/N) ? Y\r\n", 1, "a.txt"},
        {"a.txt", "n", "A.TXT (Y/N) ? n\r\n", 0, "a.txt"},
        {"a.txt", " ", "A.TXT (Y/N) ?  \r\n", 0, "a.txt"},
        {"a.txt", "\r", "A.TXT (Y/N) ? \r\n", 0, "a.txt"},
        {"\\Sub\\B.Txt", "y", "\\SUB\\B.TXT (Y/N) ? y\r\n", 1, "\\Sub\\B.Txt"},
    };
    for (const Case& c : cases) {
        // The key must be queued before the call, since confirm_file reads it while the question
        // stands.
        sim::script_keys(c.key);
        char name[64];
        ASSERT_EQ(string_copy_within(name, sizeof name, c.name), 0);
        EXPECT_EQ(confirm_file(name), c.answer) << c.name << " key " << sim::escaped(c.key);
        const std::string got = output();
        EXPECT_EQ(got, c.shown) << c.name << " showed \"" << sim::escaped(got) << "\"";
        EXPECT_STREQ(name, c.left);
    }
}

TEST_F(Errors, ExtendedKeyAnswersNoWithNothingEchoed) {
    // The explicit length keeps the leading NUL, which would otherwise end the string at once and
    // leave no key.
    sim::script_keys(std::string("\0G", 2));
    char name[] = "f.bin";
    EXPECT_EQ(confirm_file(name), 0);
    const std::string got = output();
    EXPECT_EQ(got, "F.BIN (Y/N) ? \r\n") << sim::escaped(got);
}

// The break key while the question waits ends the run at once: no echo, no
// line end.
char break_name[] = "a.txt";
// run_routine is handed a plain function without arguments, so the name has to live at namespace
// scope.
void confirm_break_name() {
    confirm_file(break_name);
}

// Works without the fixture, because the exit code and the text both come back in the Run.
TEST(ErrorsBreak, BreakWhileWaitingForTheAnswer) {
    sim::reset();
    sim::break_at_next_key();
    const sim::Run run = sim::run_routine(confirm_break_name);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "A.TXT (Y/N) ? ") << sim::escaped(run.output);
}

}  // namespace
