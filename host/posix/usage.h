// The options every Linux command answers, apart from the command itself.
#pragma once

namespace posix {

// Prints the usage for a lone --help, or the version for a lone --version,
// to standard output; false for any other command line.
bool answer_convention(int argc, char** argv);

// Refuses the first argument that starts with "--" (any left once a lone
// --help or --version is answered) with the program's message for an invalid
// option, on standard output; false when there is none.
bool refuse_long_option(int argc, char** argv);

}  // namespace posix
