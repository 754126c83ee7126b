// The program's names resolved on Linux, and what the host keeps of them
// between calls.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "posix/files/resolved.h"

namespace posix {

// What a name is resolved for. A name says its own spelling: the user's
// letters as typed, and a found name's letters escaped, as their case is
// the name's own (sys/name_bytes.h); no search lends one.
enum class Intent : uint8_t {
    reach,   // open, attributes, the canonical name, delete
    create,  // as reach: the name a create makes or replaces
    search,  // a find-first of one name: resolved afresh, never kept
    // A set of attributes: as reach, and the file a writer has just closed,
    // with nothing called since, is taken as its handle knew it.
    set,
};
// Resolves a name case-insensitively, drops a password part and a trailing
// '.' (a file spelled with it is reached first), and clamps '..' at the
// drive's root. A name that folds to several files (README and ReadMe)
// reaches only the one spelled as the user typed it; none spelled so, it
// reaches none, and a create makes the name as typed. A found name's letters
// are reached and made only as they are. A new name typed is made
// lower-cased. The answer holds until the next resolve, which may reuse it.
const Resolved& resolve(const char* name, Intent intent = Intent::reach);
// The same for a search pattern: the directory is resolved, the last
// component is left as typed in `leaf` (a password part is dropped by the
// search, which can tell whether the whole pattern matches).
Resolved resolve_pattern(const char* name);
// The program is about to make or remove the name `r` in its directory:
// how that directory stands now, from the stat the resolve just took or a
// new one; null when it cannot be told.
const struct stat* about_to_change(const Resolved& r);
// The program changed a directory; the cached listing follows, if it was in
// step with the directory just before.
void note_created(const std::string& parent, const std::string& leaf);
void note_removed(const std::string& parent, const std::string& leaf);
// Reads the drives again (tests change them): nothing kept of names before
// holds any longer.
void reload_drives();

}  // namespace posix
