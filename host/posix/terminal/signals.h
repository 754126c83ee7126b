// The Linux host's signals but the break key: a broken pipe, and the ways
// out that must put the terminal back first.
#pragma once

namespace posix {

// Once at start: a closed pipe on standard output and a file-size limit are
// ignored (the failed write says it), and a quit, hang-up, termination or
// suspension restores the terminal first.
void install_process_signals();

}  // namespace posix
