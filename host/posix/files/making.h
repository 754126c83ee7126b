// A file the program makes: the permissions it is made with, narrowed to
// while it is written and settled at its last close, as the sources it is
// made of say.
#pragma once

#include <sys/stat.h>

#include "posix/files/names.h"

namespace posix {

// What the program said a file it creates is made of.
struct MadeOf {
    bool whole = false;  // a whole copy of one source
    bool known = false;  // the source is a file, whose permissions are `mode`
    mode_t mode = 0;
};

// What the file created next is made of, as the program last said.
extern MadeOf next_made_of;

// Gives the file `fd`, made of `made_of` (new when `made_new`) and opened
// with the bits `opened`, its permissions, which `mode` follows; false when
// they could not be given.
bool settle_permissions(int fd, const MadeOf& made_of, bool made_new, mode_t opened, mode_t* mode);
// An existing file that a whole copy replaces admits, while it is written,
// no one whom the bits it ends with leave out; `st` follows.
void narrow_replaced(int fd, struct stat* st);
// Opens the file a create names: made anew when it is missing, so that
// `created` says whether this call made it; otherwise the existing file,
// not yet cut. `dir_st`, when known, is how the directory its path names
// stands now (about_to_change). Answers the fd, or minus a DOS error.
int open_for_create(const Resolved& r, const struct stat* dir_st, bool* created, struct stat* st);

}  // namespace posix
