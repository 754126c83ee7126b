// The options every Linux command answers, apart from the command itself.
#pragma once

namespace posix {

// What answer_convention did: nothing (another command line), or printed its
// text, whole or not.
enum class Answered { no, printed, unwritten };

// Prints the usage for a lone --help, or the version for a lone --version,
// to standard output. A text that standard output did not take whole (a full
// disk, say) is a failure, as for any Linux command.
Answered answer_convention(int argc, char** argv);

// Refuses the first argument that starts with "--" (any left once a lone
// --help or --version is answered) with the program's message for an invalid
// option, on standard output; false when there is none.
bool refuse_long_option(int argc, char** argv);

// What the command line is answered with before the program starts: with
// '-' as the switch character, a lone --help or --version, or a refused long
// option. The exit status it ends with, or -1 when the line is the
// program's (with '/' the command line is the system's alone, so "--help"
// there is a name like any other).
int answer_before_program(int argc, char** argv);

}  // namespace posix
