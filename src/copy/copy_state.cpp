// The state the copy command and the transfer engine share for a whole run.
#include "copy/copy_state.h"

CopyState copy_state;

void reset_copy_state() {
    copy_state = CopyState{};
}
