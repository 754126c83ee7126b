// The generations that what the host knows of names between calls is
// stamped with, and the one place each call begins.
#include "posix/files/generations.h"

#include "sys/host.h"

namespace posix {

Generations generations{1, 1};

void note_own_change() {
    ++generations.changes;
}

}  // namespace posix

namespace host {

// What held only until the next call lapses.
void call_begins() {
    ++posix::generations.calls;
    deliver_pending_break();
}

}  // namespace host
