// The process as the Linux host hands it to the program: the PSP built from
// the arguments, and the segments the program is started with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/startup.h"

namespace posix {

// The PSP segment is the program's process identifier, which the current
// process query answers; the data segment lies above the PSP and the code.
constexpr uint16_t kPspSegment = 0x1000;
constexpr uint16_t kDataSegment = 0x1800;

// Fills the PSP area: the memory top as DOS leaves it for the largest block,
// and the command tail, the arguments joined with single blanks behind one
// leading blank, at most LINE_LIMIT characters as typed. With '-' as the
// switch character each argument is one name: its bytes that the program
// would read as syntax travel escaped (sys/name_bytes.h). Returns null, or
// the message for a command line that the tail cannot carry whole.
const char* build_psp(int argc, char** argv, uint8_t* psp);

// Standard input, output and error that the program was started without are
// opened on /dev/null, so that no file the program opens takes their place
// (a message would be written into it); a closed standard input is noted
// so that reading con fails.
void reserve_standard_handles();

// Notes, before the program sets its own, whether the parent left SIGPIPE
// to end the process.
void note_broken_pipe_disposition();
// When standard output failed a write, the run is a failure: its exit code
// becomes the failed run's, and a pipe whose reader has gone ends the
// process by SIGPIPE, as it ends other Linux commands, unless the parent
// ignored that signal. A refused start keeps its code. The exit calls this
// once all is put back.
void end_as_output_ended(uint8_t* code);

// The PSP the program runs with, which the host's PSP reads and writes reach.
extern uint8_t process_psp[PSP_AREA_SIZE];

}  // namespace posix
