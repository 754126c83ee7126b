// The one rule for what the host knows of names between calls: it is
// stamped with a generation and stale once that moves on.
#pragma once

#include <cstdint>

namespace posix {

// What the host knows of names between calls (the answers of recent
// resolves, the directories reached, the file a writer has just closed, what
// a search saw of its match) is stamped with the generations below and is
// stale once they move on; the listings follow the directories' own stamps.
// No call drops any of it by hand.
struct Generations {
    uint64_t calls = 0;    // host calls begun (host::call_begins)
    uint64_t changes = 0;  // files this program changed, and the walk's moves
};
extern Generations generations;
// The program changed a file or moved on to another: the answers `resolve`
// keeps for the file the walk is on, and what the searches saw of their
// matches, no longer hold.
void note_own_change();

}  // namespace posix
