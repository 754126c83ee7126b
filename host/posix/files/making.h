// A file the program makes: the permissions it is made with, narrowed to
// while it is written and settled at its last close, as the sources it is
// made of say.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "posix/files/names.h"

namespace posix {

// What the program said a file it creates is made of.
struct MadeOf {
    bool whole = false;  // a whole copy of one source
    // The sources are files, whose permissions `mode` holds: for a join the
    // bits every one of them has.
    bool known = false;
    mode_t mode = 0;
    // A whole copy's source's own date, which the date the program sets
    // stands for when it is that date's DOS record.
    struct timespec date {};
};

// Where a file the program made lies: the directory it was made in, held
// open, and its name and identity there, so that it is taken up again or
// removed only while it is that file under that name.
struct MadeAt {
    int dir_fd = -1;  // -1: not known, and so never removed
    std::string leaf;
    dev_t dev = 0;
    ino_t ino = 0;
    // Once the program's own descriptor is closed, one that keeps the file
    // from going, so that no other file can take its identity.
    int pin = -1;
};

// What the file created next is made of, as the program last said.
extern MadeOf next_made_of;

// Gives the file `fd`, made of `made_of` (new when `made_new`) and opened
// with the bits `opened`, its permissions, which `mode` follows; false when
// they could not be given.
bool settle_permissions(int fd, const MadeOf& made_of, bool made_new, mode_t opened, mode_t* mode);
// An existing file that a whole copy replaces admits, while it is written,
// no one whom the bits it ends with leave out; `st` follows. False when it
// cannot be narrowed and would let a reader in whom they leave out: nothing
// may be written to it.
bool narrow_replaced(int fd, struct stat* st);
// One more source of a joined file, `mode` its permissions (or none known):
// a file the join made anew, open as `fd`, admits no one this source's read
// and write bits do not (its owner always) before its bytes come, and
// `made_of` ends with no bit the source lacks.
void join_source(int fd, bool made_new, bool known, mode_t mode, struct stat* opened,
                 MadeOf* made_of);
// Opens the file a create names: made anew when it is missing, so that
// `created` says whether this call made it; otherwise the existing file,
// not yet cut. `dir_st`, when known, is how the directory its path names
// stands now (about_to_change). Answers the fd, or minus errno.
// `at`, given the leaf's name, says where the file opened lies (the
// directory left unknown where it cannot be told).
int open_for_create(const Resolved& r, const struct stat* dir_st, bool* created, struct stat* st,
                    MadeAt* at);
// Opens the file `at` holds again with `flags`, when it is still that file
// there under its name (at `path` where the directory is not known); its
// stat into `st`. Answers the fd, or minus errno.
int reopen_made(const MadeAt& at, const std::string& path, int flags, struct stat* st);
// Removes the file `at` holds, when it is still there under its name, and
// lets the directory go: 0, or minus errno, nothing removed.
int remove_made(MadeAt* at);
// The file the program is about to close, open as `fd`, kept from going
// while the record answered holds it; `at` is left holding nothing.
MadeAt hand_over_made(int fd, MadeAt* at);
// Lets the directory and the file go.
void forget_made(MadeAt* at);

}  // namespace posix
