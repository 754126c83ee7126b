// The program's data as loading leaves it: the initialised globals at their
// image values and the zeroed data cleared. A host that runs the program more
// than once in one process (the simulated machine) relies on this.
#include "cmdline/paths.h"
#include "copy/copy_state.h"
#include "frame/break.h"
#include "frame/startup.h"
#include "loop/copy_main.h"

CopyState copy_state;

void clear_program_data() {
    copy_state = CopyState{};
    device_index = 0;
    resume_point = ResumeContext{};
    switch_char = '/';
    path_separator[0] = '\\';
    path_separator[1] = '\0';
    current_drive = 0;
}
