// The live searches as the rest of the host sees them: the match each is
// on, whose record a call about that very file may take.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "posix/files/knowledge.h"

namespace posix {

// A match's name lies in its snapshot's `names`, so that a directory of many
// files costs little more than their names; what the find-data tells of it
// besides is found when the search reaches it (Look).
struct Match {
    uint32_t name_at = 0;
    uint8_t name_size = 0;
};

struct Snapshot {
    std::string names;
    std::vector<Match> matches;
};

// A match as the search looked at it: its stat, and the bits its record
// gave. The record stands while the stat's ctime does when that lay before
// the look: any change of the record moves the ctime, but to a time read
// from a clock that moves only at each tick.
struct Look {
    // What the find-data tells of the match.
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    struct stat st {};
    uint8_t record = 0;
    bool record_holds = false;
    // False for a match offered unseen: its name is there, but Linux cannot
    // say more of it (its path is longer than Linux takes).
    bool seen = false;
};

struct Search {
    uint32_t generation = 0;  // 0: the slot is free
    std::string parent;       // the Linux directory searched
    bool of_files = false;    // a search of files, not of a device
    uint16_t attributes = 0;  // what it admits
    Snapshot snapshot;
    size_t next = 0;
    // The current match as the search looked at it, valid while the
    // generation of changes is still the one it was looked at in.
    uint64_t looked_in = 0;
    Look current;

    bool looked_at() const { return looked_in == generations.changes && current.seen; }
};

// A search the program abandons is never closed, so slots are reused, the
// oldest first; a find-next on a reused slot ends with "no more files".
constexpr size_t kSearchSlots = 16;
extern Search searches[kSearchSlots];
// The slots a live search may be in.
std::span<Search> used_slots();
// The slot a new search takes: a free one, else the oldest search's.
size_t take_slot();

// The current match of a live search.
struct CurrentMatch {
    const std::string* dir = nullptr;  // the Linux directory searched
    // The match as the search delivered it, in the search's own copy, which
    // holds while the search stays on it.
    std::string_view name;
    // Its stat, taken when the search reached it: the walk is on it since.
    const struct stat* st = nullptr;
    // The hidden, system and archive bits its record gave then, where a
    // change of the record since would have moved the ctime in `st`; else null.
    const uint8_t* record = nullptr;
};
// The newest live search whose current match is spelled `spelled`, if any.
bool current_match(const std::string& spelled, CurrentMatch* match);
// The program set the attributes of the file `st` describes: what a search
// saw of it no longer holds, though the handle open on it shows it as before.
void forget_looks_at(const struct stat& st);
// Whether a live search runs over this Linux directory.
bool searches_directory(const std::string& dir);

}  // namespace posix
