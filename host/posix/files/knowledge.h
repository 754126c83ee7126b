// What the Linux host knows between calls, each piece beside the rule that
// makes it stale, and the two ways it moves on: a call begins, and the
// program changed something itself.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "posix/files/resolved.h"

namespace posix {

// Everything the host keeps from one call to the next, and why it holds.
//
// Stamped with the one change counter (`changes` below), stale once it
// moves: the program changed a file other than the one it is handling
// (a delete, a writer opened on an existing file), or its walk moved on to
// the next file, so that a change made outside between two files is seen.
// - The answers of the last resolves (Memo, here), kept while the walk is
//   on a file: the program names one file several times in its handling.
// - The directories those names reached (Reached, here), and the stat a
//   resolve took of a directory: how it stood in this file's handling,
//   which the program's own change in it moves on (reached_restamped).
// - What a search saw of its current match (live_searches.h, Search::looked_in),
//   which a set of that file's attributes forgets too (forget_looks_at).
// The program's own create, close and attribute set of the file it is
// handling move no counter: the answer for that file's name takes what the
// program made of it (own_file_made, own_file_closed, own_file_set).
//
// Stamped with the call counter (`calls` below):
// - A file a writer has just closed is known, as its handle knew it (its
//   kind, mode, owner and identity; not its size or dates), to a set of
//   its attributes in the next call alone.
// - The directory about to change (BeforeChange, here): for the change the
//   same call makes next.
//
// Checked against what the file system reports, compared to the
// nanosecond, with a guard for stamps in the tick of the clock:
// - The listings (listings.h): a directory's names, kept while its stamp
//   stands and lay in an earlier tick than the read; the program's own
//   changes keep them in step when they were in step just before.
// - The held directories (directories.h): each use checks that the
//   descriptor is still the directory the path names.
// - The hidden, system and archive bits a search read (live_searches.h, Look):
//   they stand while the file's ctime does, when that lay before the look.
//
// Hints, which spare a call and never decide an answer:
// - The directory texts that reached no directory spelled as they are
//   (Inexact, here).
//
// Held until the program itself lets them go (handles.cpp, making.h): the
// file paused between chunks, the failed file a delete removes, what the
// next file created is made of; each checks its file's identity at use.
// A held directory lent to a file made in it stays open for that file
// (directories.h). A search's own generation (live_searches.h) names it in its
// find-data, so that a reused slot is told apart: it stamps no knowledge.
struct Generations {
    uint64_t calls = 0;    // host calls begun (host::call_begins)
    uint64_t changes = 0;  // the change counter
};
extern Generations generations;

// The program changed a file other than the one it is handling: every
// answer stamped with the change counter lapses.
void note_own_change();
// The walk moved on to another file, or the drives were read again: as
// note_own_change, and only the directories `searched` answers true for, a
// live search's, stay reached (their stat not kept).
void walk_moved(bool (*searched)(const std::string& dir));
// Whether the program's walk is on one file a search found, as the program
// last stated it (host::walk_on_file).
bool walk_stated_on_file();

// The answer kept for `name`, when it still holds; `setting` for a set of
// attributes, which alone may take a file a writer has just closed.
const Resolved* kept_answer(const char* name, bool setting);
// A slot to resolve `name` into, which holds nothing until answer_kept.
Resolved* answer_slot();
void answer_kept(const char* name);
// The program made the file it is handling, now open, at `path` (`st`).
void own_file_made(const std::string& path, const struct stat& st);
// Its writer has closed it; `known` is the file as the handle knew it.
void own_file_closed(const std::string& path, const struct stat& known);
// Whether the call after such a close is the one now: nothing else was called.
bool closed_holds();
// While a set of attributes resolves its name afresh in that call, the file
// just closed is not looked at again: stat_of takes it as the close left it.
void answer_from_closed(bool on);
// The stat of the entry at `path`: 0, or minus errno.
int stat_of(const std::string& path, struct stat* st);
// Its attributes were set.
void own_file_set(const std::string& path);

// A directory a name reached, by the text that named it: the program names
// the source's and the destination's directory in each of its calls.
struct Reached {
    std::string text;  // the drive, and the name up to its last '/'; empty when unused
    std::string dir;
    size_t root = 0;
    bool known = false;  // reached through a component, whose stat `st` is
    struct stat st {};
    uint64_t taken = 0;  // the change counter `st` was taken at
};
constexpr size_t kReached = 4;
extern Reached reached[kReached];
// The entry `text` reached, if any.
const Reached* reached_by(const std::string& text);
// A slot for a directory reached: a free one first, so that a search's
// directory, kept from file to file, is not pushed out by those reached
// anew for each file.
Reached& reached_slot();
// The program's change in `dir` left it as `st`, and every name that
// reached it through a listing in step with it before.
void reached_restamped(const std::string& dir, const struct stat& st);

// Directory texts that did not reach a directory spelled exactly as they
// are.
struct Inexact {
    static constexpr size_t kTexts = 4;
    std::string texts[kTexts];
    size_t next = 0;

    bool holds(const std::string& text) const;
    void add(const std::string& text);
};
extern Inexact inexact;

// The directory the program is about to change, as it stood just before.
struct BeforeChange {
    bool known = false;
    std::string dir;
    struct stat st {};
    uint64_t call = 0;  // the call it was taken in
};
extern BeforeChange before_change;

}  // namespace posix
