// The options every Linux command answers, apart from the command itself.
#pragma once

namespace posix {

// Prints the usage for a lone --help, or the version for a lone --version,
// to standard output; false for any other command line.
bool answer_convention(int argc, char** argv);

}  // namespace posix
