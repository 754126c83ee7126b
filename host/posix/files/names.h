// The program's names resolved on Linux, and what the host keeps of them
// between calls.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/dos_rules.h"

namespace posix {

// What the program's name stands for on Linux.
struct Resolved {
    uint8_t error = 0;  // DOS error: 15 unmapped drive, 3 a directory missing
    hostshared::Device device = hostshared::Device::none;
    std::string parent;  // the Linux directory the name lies in
    std::string leaf;    // the last component: its Linux spelling, or as typed when new
    std::string path;    // the whole Linux path
    bool exists = false;
    struct stat st {};
    // The parent as the walk to it found it, when the name spelled its way there.
    bool parent_known = false;
    struct stat parent_st {};
    // Which resolve took that stat: a kept answer's may be older than the call.
    uint32_t parent_taken = 0;
};
// What a name is resolved for. The program lower-cases the names a search
// finds, so a name that folds to the current match of a live search takes
// that match's spelling: in any directory it reaches a file of exactly that
// spelling first, and a new file is given it. Where the match has twins
// beside it (README and readme), another spelling is not reached: it is the
// copy of a twin. A search lends its spelling while the find-data area it
// filled still names it, until find-next answers that it has ended; it lends
// none to the find-first that starts it.
enum class Intent : uint8_t {
    reach,   // open, attributes, the canonical name, delete
    create,  // also passes over an existing file spelled unlike a twinned match
    search,  // a find-first of one name: the name as given, nothing lent
    // A set of attributes: as reach, and the file a writer has just closed,
    // with nothing called since, is taken as its handle knew it.
    set,
};
// Resolves a name case-insensitively, drops a password part and a trailing
// '.', and clamps '..' at the drive's root. A name that folds to several
// files (README and ReadMe) reaches only the one spelled as the user typed
// it, found in the line typed last; none spelled so, it reaches none, and a
// create makes the name as typed. The answer holds until the next resolve,
// which may reuse it.
const Resolved& resolve(const char* name, Intent intent = Intent::reach);
// The same for a search pattern: the directory is resolved, the last
// component is left as typed in `leaf` (a password part is dropped by the
// search, which can tell whether the whole pattern matches).
Resolved resolve_pattern(const char* name);
// The walk moved on to another file, or the drives were read again: nothing
// kept for the file before holds any longer.
void walk_moved();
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
