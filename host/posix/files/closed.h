// The file a writer has just closed, as its handle knew it: known to the
// call after the close alone.
#pragma once

#include <sys/stat.h>

#include <string>

namespace posix {

// A writer handle has just closed on the file at `path`, which `st`
// describes as the handle knew it (its kind, mode, owner and identity; not
// its size or dates). A set of attributes that is the next call needs no
// stat of it.
void keep_closed(const std::string& path, const struct stat& st);
// Whether the call after the close is the one now: nothing else was called.
bool closed_holds();
// While a set of attributes resolves its name, the file just closed is not
// looked at again: stat_of takes it as kept.
void answer_from_closed(bool on);
// The stat of the entry at `path`: 0, or minus errno.
int stat_of(const std::string& path, struct stat* st);

}  // namespace posix
