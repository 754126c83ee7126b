// The Linux entry: the process set up as DOS hands one over, then the program.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "frame/startup.h"
#include "loop/copy_main.h"
#include "posix/allocation.h"
#include "posix/files/drives.h"
#include "posix/process.h"
#include "posix/terminal/screen.h"
#include "posix/terminal/signals.h"
#include "posix/usage.h"
#include "sys/host.h"
#include "util/strings.h"

namespace {

// What the host keeps for the whole run is taken before the program
// starts: a start without room for it ends here, before anything is made.
bool start_host(int argc, char** argv) try {
    if (!posix::hold_memory_reserve()) return false;
    posix::reserve_standard_handles();
    posix::note_broken_pipe_disposition();
    posix::install_process_signals();
    // The drives are read once, and read whole.
    (void)posix::backslash_separates();
    if (const char* refusal = posix::build_psp(argc, argv, posix::process_psp)) {
        posix::console_write(refusal, string_length(refusal));
        host::exit(255);
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int code = posix::answer_before_program(argc, argv); code >= 0) return code;
    // Local time named by its file, so that each date conversion does not
    // look again at whether the zone file changed.
    if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 1);
    if (!start_host(argc, argv)) {
        static const char kNoMemory[] = "Insufficient Memory\r\r\n";
        posix::console_write(kNoMemory, sizeof kNoMemory - 1);
        host::exit(255);
    }
    program_entry(posix::kPspSegment, posix::kDataSegment, copy_main);
}
