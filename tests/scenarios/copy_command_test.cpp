// The copy command's reading of a line: its forms, switches, refusals and the
// limits of its name buffers, shown through the output and the files left.
#include <string>
#include <vector>

#include "copy/command_storage.h"
#include "scenarios/scenario.h"
#include "util/limits.h"

namespace {

const std::string kA = "aa\x1A!";
const std::string kB = "bb\x1A?";
const std::string kSelf = "File cannot be copied onto itself\r\r\n";

class CopyCommand : public Scenario {
  protected:
    void SetUp() override {
        Scenario::SetUp();
        sim::put_file("c:\\a", kA);
        sim::put_file("c:\\b", kB);
        sim::make_dir("c:\\sub");
        sim::put_file("c:\\sub\\s.txt", "ss");
    }

    // Nothing the command did not name was created, and the sources are as
    // they were.
    void expect_untouched(const std::vector<std::string>& root) {
        EXPECT_EQ(sim::list_dir("c:\\"), root);
        expect_bytes(bytes_of("c:\\a"), kA);
        expect_bytes(bytes_of("c:\\b"), kB);
    }
};

struct Refusal {
    const char* tail;
    const char* output;
};

// A line refused in its analysis prints one message, no count line, and
// opens, creates and searches nothing.
TEST_F(CopyCommand, RefusedLinesTouchNothing) {
    const Refusal cases[] = {
        {" a=b", "Syntax Error"},
        {" a=b c", "Syntax Error"},
        {" a b c", "Invalid number of parameters\r\r\n"},
        {" a,b,c", "Invalid number of parameters\r\r\n"},
        {" a b /q", "Invalid option:  `/q'"},
        {" /x a b", "Invalid option:  `/x'"},
        {" a /Q b", "Invalid option:  `/q'"},
        {" a/vk b", "Invalid option:  `/k'"},
        {" a b c /x", "Invalid option:  `/x'"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.tail);
        sim::reset();
        SetUp();
        const sim::Run run = sim::run(c.tail);
        expect_bytes(run.output, c.output);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(sim::count_calls(sim::Call::open), 0);
        EXPECT_EQ(sim::count_calls(sim::Call::create), 0);
        EXPECT_EQ(sim::count_calls(sim::Call::find_first), 0);
        expect_untouched({"a", "b", "sub"});
    }
}

struct Form {
    const char* tail;
    const char* dest;  // the file whose bytes are checked
    std::string bytes;
    std::string output;
};

// Every form of a command line, with the mode and concatenation it implies.
TEST_F(CopyCommand, FormsGiveTheirDestinations) {
    // The plain forms and most switch positions are rows of tests/cases,
    // which every host runs; these are the ones only this host shows.
    const Form cases[] = {
        // Joined sources: ASCII mode, each up to its first 0x1A, one 0x1A closing.
        {" a+b c", "c:\\c", "aabb\x1A", echoed("A") + echoed("B") + counted(1)},
        // A switch glued behind a name is a switch of that name.
        {" a/a c", "c:\\c", "aa\x1A", counted(1)},
        // Behind two joined names /b only drops the closing byte.
        {" a+b /b", "c:\\a", "aabb", echoed("A") + echoed("B") + counted(1)},
        // A source's own /b holds from that source on.
        {" a /b+b c", "c:\\c", kA + kB, echoed("A") + echoed("B") + counted(1)},
    };
    for (const Form& c : cases) {
        SCOPED_TRACE(c.tail);
        sim::reset();
        SetUp();
        const sim::Run run = sim::run(c.tail);
        expect_bytes(run.output, c.output);
        expect_bytes(bytes_of(c.dest), c.bytes);
    }
}

// A file that is its own destination is refused and left as it was.
TEST_F(CopyCommand, SelfCopyFormsAreRefused) {
    for (const char* tail : {" a", " a+", " a,", " a a", " c:a a", " a. a"}) {
        SCOPED_TRACE(tail);
        sim::reset();
        SetUp();
        expect_bytes(sim::run(tail).output, kSelf + counted(0));
        EXPECT_EQ(sim::count_calls(sim::Call::create), 0);
        expect_untouched({"a", "b", "sub"});
    }
}

// Wildcard sources into one named file concatenate; /b behind it only drops
// the closing byte, /b in front reads in binary.
TEST_F(CopyCommand, WildcardIntoOneFileConcatenates) {
    struct Case {
        const char* tail;
        std::string bytes;
    };
    const Case cases[] = {
        {" *.txt all.txt /b", "12"},
        {" /b *.txt all.txt",
         "1\x1A"
         "12\x1A"
         "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        sim::reset();
        sim::put_file("c:\\one.txt",
                      "1\x1A"
                      "1");
        sim::put_file("c:\\two.txt",
                      "2\x1A"
                      "2");
        expect_bytes(sim::run(c.tail).output, echoed("ONE.TXT") + echoed("TWO.TXT") + counted(1));
        expect_bytes(bytes_of("c:\\all.txt"), c.bytes);
    }
}

// A directory copied into one file is joined like a wildcard, rather than
// each of its files replacing the one before under the same name.
TEST_F(CopyCommand, DirectoryIntoOneFileConcatenates) {
    sim::put_file("c:\\sub\\t.txt", "tt");
    expect_bytes(sim::run(" sub all").output,
                 echoed("SUB\\S.TXT") + echoed("SUB\\T.TXT") + counted(1));
    expect_bytes(bytes_of("c:\\all"), "sstt\x1A");
}

// The '+,,' form renews the date and time and leaves the bytes alone.
TEST_F(CopyCommand, PlusCommaCommaRenewsTheStamp) {
    sim::set_clock(2024, 5, 6, 7, 8, 10);
    expect_bytes(sim::run(" a+,,").output, echoed("A") + counted(1));
    const auto a = sim::file("c:\\a");
    ASSERT_TRUE(a);
    expect_bytes(a->bytes, kA);
    EXPECT_EQ(a->date, (44 << 9) | (5 << 5) | 6);
    EXPECT_EQ(a->time, (7 << 11) | (8 << 5) | 5);
    EXPECT_EQ(sim::count_calls(sim::Call::create), 0);
}

// A destination switch of one command does not reach the next one.
TEST_F(CopyCommand, DestinationSwitchesEndWithTheirCommand) {
    sim::script_lines({"a c /a", "sub\\s.txt"});
    const sim::Run run = sim::run("");
    EXPECT_EQ(run.exit_code, 0);
    expect_bytes(bytes_of("c:\\c"), kA + "\x1A");
    expect_bytes(bytes_of("c:\\s.txt"), "ss");
}

// With the switch character '-' the separator is '/', and '/' is no switch.
TEST_F(CopyCommand, DashSwitchesAndSlashPaths) {
    sim::set_switch_char('-');
    expect_bytes(sim::run(" sub/s.txt c -A").output, counted(1));
    expect_bytes(bytes_of("c:\\c"), "ss\x1A");
    expect_bytes(sim::run(" a -q").output, "Invalid option:  `-q'");
}

// A control character ends the line where it stands.
TEST_F(CopyCommand, ControlCharacterEndsTheLine) {
    expect_bytes(sim::run(" a c\x1A d").output, counted(1));
    expect_bytes(bytes_of("c:\\c"), kA);
    expect_bytes(sim::run(" a\x01"
                          "b c")
                     .output,
                 kSelf + counted(0));
    expect_untouched({"a", "b", "c", "sub"});
}

const std::string kTooLong = "Name too long\r\r\n";

// Memory requests of the command: those after initialisation, which ends by
// switching break checking on.
int command_resizes() {
    int resizes = 0;
    bool initialised = false;
    for (const sim::CallRecord& call : sim::calls()) {
        if (call.call == sim::Call::set_break_checking) initialised = true;
        if (initialised && call.call == sim::Call::resize_block) ++resizes;
    }
    return resizes;
}

// Upper-case spelling of a found name as the walk echoes it.
std::string echoed_upper(std::string name) {
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return echoed(name);
}

// A name of `length` characters in sub: the directory's part counts.
std::string in_sub(int length) {
    return "sub\\" + std::string(static_cast<size_t>(length) - 4, 'f');
}
// A name of `length` characters ending in ".txt".
std::string txt_name(int length) {
    return std::string(static_cast<size_t>(length) - 4, 'n') + ".txt";
}
// A command line from its pieces, appended in order: g++ 12 warns falsely
// (-Wrestrict) on a literal put before a temporary string.
std::string line_of(std::initializer_list<std::string> pieces) {
    std::string line;
    for (const std::string& piece : pieces) line += piece;
    return line;
}
std::string run_of(int length, char letter) {
    return std::string(static_cast<size_t>(length), letter);
}

// One name buffer, tried one below, at and one past the longest name it
// takes. A name that fits is copied; one that does not is refused as the
// buffer's user refuses it.
struct Limit {
    const char* what;
    int longest;
    void (*prepare)(int length);
    std::string (*tail)(int length);
    void (*expect)(const sim::Run& run, int length, bool fits);
};

void nothing_more(int) {}

// Refused before the buffer is grown or any file is searched or opened.
void expect_refused_early(const sim::Run& run) {
    expect_bytes(run.output, kTooLong);
    EXPECT_EQ(command_resizes(), 0);
    EXPECT_EQ(sim::count_calls(sim::Call::find_first), 0);
    EXPECT_EQ(sim::count_calls(sim::Call::open), 0);
    EXPECT_EQ(sim::count_calls(sim::Call::create), 0);
}

const Limit kLimits[] = {
    // Source and destination names leave room for the "\*.*" a directory
    // gets.
    {"source name", NAME_LIMIT, [](int length) { sim::put_file("c:\\" + in_sub(length), "ff"); },
     [](int length) {
         return line_of({" ", in_sub(length), " c"});
     },
     [](const sim::Run& run, int, bool fits) {
         if (!fits) return expect_refused_early(run);
         expect_bytes(run.output, counted(1));
         expect_bytes(bytes_of("c:\\c"), "ff");
     }},
    {"destination name", NAME_LIMIT, nothing_more,
     [](int length) {
         return line_of({" a ", run_of(length, 'd')});
     },
     [](const sim::Run& run, int length, bool fits) {
         const std::string dest = "c:\\" + run_of(length, 'd');
         if (!fits) {
             expect_refused_early(run);
             EXPECT_FALSE(sim::exists(dest));
             return;
         }
         expect_bytes(run.output, counted(1));
         expect_bytes(bytes_of(dest), kA);
     }},
    // A later source is measured as the walk will see it: its switch erased
    // and its blanks gone.
    {"further source name", NAME_LIMIT,
     [](int length) { sim::put_file("c:\\" + in_sub(length), "ff"); },
     [](int length) {
         return line_of({" a + ", in_sub(length), " /b c"});
     },
     [](const sim::Run& run, int length, bool fits) {
         if (!fits) return expect_refused_early(run);
         expect_bytes(run.output, echoed("A") + echoed_upper(in_sub(length)) + counted(1));
     }},
    // A password part travels with the name.
    {"password part", PASSWORD_SIZE - 1, nothing_more,
     [](int length) {
         return line_of({" a;", run_of(length - 1, 'p'), " c"});
     },
     [](const sim::Run& run, int, bool fits) {
         if (!fits) return expect_refused_early(run);
         expect_bytes(run.output, counted(1));
         expect_bytes(bytes_of("c:\\c"), kA);
     }},
    // A destination pattern's last component must fit the pattern buffer.
    {"destination pattern", PATTERN_SIZE - 1, nothing_more,
     [](int length) {
         return line_of({" sub\\*.txt *.", run_of(length - 2, 'k')});
     },
     [](const sim::Run& run, int length, bool fits) {
         if (!fits) return expect_refused_early(run);
         expect_bytes(run.output, echoed("SUB\\S.TXT") + counted(1));
         expect_bytes(bytes_of("c:\\s." + run_of(length - 2, 'k')), "ss");
     }},
    // A further '+' source of a per-file copy is a pattern filled from each
    // destination.
    {"further source pattern", PATTERN_SIZE - 1, nothing_more,
     [](int length) {
         return line_of({" sub\\*.txt+*.", run_of(length - 2, 'k'), " *.all"});
     },
     [](const sim::Run& run, int length, bool fits) {
         if (!fits) return expect_refused_early(run);
         expect_bytes(run.output, echoed("SUB\\S.TXT") + echoed("S." + run_of(length - 2, 'K')) +
                                      "File not found\r\n" + counted(1));
         expect_bytes(bytes_of("c:\\s.all"), "ss\x1A");
     }},
    // A found name too long for the source buffer is refused and skipped;
    // the others are copied.
    {"found name", PATH_SIZE - 1,
     [](int length) {
         sim::put_file("c:\\" + txt_name(length), "long");
         sim::put_file("c:\\short.txt", "short");
     },
     [](int) { return std::string(" *.txt all.cat"); },
     [](const sim::Run& run, int length, bool fits) {
         if (!fits) {
             expect_bytes(run.output, kTooLong + echoed("SHORT.TXT") + counted(1));
             expect_bytes(bytes_of("c:\\all.cat"), "short\x1A");
             return;
         }
         expect_bytes(run.output,
                      echoed_upper(txt_name(length)) + echoed("SHORT.TXT") + counted(1));
         expect_bytes(bytes_of("c:\\all.cat"), "longshort\x1A");
     }},
    // A per-file destination name that does not fit ends the command like a
    // failed destination.
    {"per-file destination", NAME_LIMIT,
     [](int length) { sim::put_file("c:\\" + txt_name(length), "long"); },
     [](int) { return std::string(" *.txt sub"); },
     [](const sim::Run& run, int length, bool fits) {
         const std::string name = txt_name(length);
         if (!fits) {
             expect_bytes(run.output, echoed_upper(name) + kTooLong + counted(0));
             EXPECT_EQ(sim::list_dir("c:\\sub"), std::vector<std::string>{"s.txt"});
         } else {
             expect_bytes(run.output, echoed_upper(name) + counted(1));
             expect_bytes(bytes_of("c:\\sub\\" + name), "long");
         }
         EXPECT_EQ(sim::open_handles(), 0);
     }},
};

TEST_F(CopyCommand, NameBuffersAtTheirLimits) {
    for (const Limit& limit : kLimits) {
        // The Linux path buffers hold more than any tail or found name
        // carries, so nothing reaches their limit there.
        if (limit.longest >= FIND_NAME_SIZE - 1) continue;
        for (int length = limit.longest - 1; length <= limit.longest + 1; ++length) {
            SCOPED_TRACE(std::string(limit.what) + " of " + std::to_string(length));
            sim::reset();
            SetUp();
            limit.prepare(length);
            const sim::Run run = sim::run(limit.tail(length));
            limit.expect(run, length, length <= limit.longest);
            if (length > limit.longest) expect_bytes(bytes_of("c:\\a"), kA);
        }
    }
}

// Names that need no pattern buffer are not held to its size: an ordinary
// long destination, and a further source outside a per-file copy, which is a
// search like any other.
TEST_F(CopyCommand, LongNamesWithoutAPatternPass) {
    expect_bytes(sim::run(" a notes_backup.txt").output, counted(1));
    expect_bytes(bytes_of("c:\\notes_backup.txt"), kA);
    sim::reset();
    SetUp();
    expect_bytes(sim::run(" a+*.kkkkkkkkkkkk c").output,
                 echoed("A") + echoed("*.KKKKKKKKKKKK") + "File not found\r\n" + counted(1));
    expect_bytes(bytes_of("c:\\c"), "aa\x1A");
}

}  // namespace

namespace {

// The longest line the configuration takes: on Linux a destination that
// fills it is copied to; in the DOS layout such a name is longer than the
// path buffers take.
TEST_F(CopyCommand, TheLongestLineOfTheConfiguration) {
    std::string dest = "\\";
    while (dest.size() + 200 + 1 < LINE_LIMIT - 3) {
        dest += std::string(200, 'd');
        sim::make_dir("c:" + dest);
        dest += "\\";
    }
    dest += std::string(LINE_LIMIT - 3 - dest.size(), 'n');
    const std::string line = " a " + dest;
    ASSERT_EQ(line.size(), LINE_LIMIT);
    const sim::Run run = sim::run(line);
    if (!LINUX_NAMES) {
        expect_bytes(run.output, kTooLong);
        return;
    }
    expect_bytes(run.output, counted(1));
    expect_bytes(bytes_of("c:" + dest), kA);
}

}  // namespace
