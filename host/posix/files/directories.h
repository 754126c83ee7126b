// Descriptors of the directories a walk's files lie in, so that the calls
// for one file name it relative to its directory rather than walk the whole
// path again.
#pragma once

#include <sys/stat.h>

#include <string>

namespace posix {

// While the walk is on a file: a descriptor of `dir`, the directory `dir_st`
// shows its path naming now; -1 when there is none such. It stands for the
// path for the change the program makes next in it.
int directory_fd(const std::string& dir, const struct stat& dir_st);
// While the walk is on a file: the stat of `dir` as it stands now, into
// `now`, from the descriptor held for it when that is the directory a stat
// of its path, `dir_st`, showed; false when there is none such.
bool stat_held_directory(const std::string& dir, const struct stat& dir_st, struct stat* now);
// While the walk is on a file: opens `leaf` in `dir` relative to the
// directory's descriptor when that finds the file `file_st` describes,
// whose stat the open fills in `opened`; else -1, and the caller opens the
// path.
int open_in_directory(const std::string& dir, const std::string& leaf, int flags,
                      const struct stat& file_st, struct stat* opened);
// The stat of the directory whose descriptor was vouched for last, once,
// after the program's change in it; false when it is not that directory.
bool stat_vouched_directory(const std::string& dir, struct stat* st);
// The held directory `fd` for a file the program made there, which keeps
// it open until return_directory, however the walk lets it go; any other
// descriptor is duplicated. -1 when it cannot be.
int lend_directory(int fd);
// A made file lets its directory go: one lent, or any it owns, closes.
void return_directory(int fd);
// Closes them all: a walk is over, or the program waits for a line.
void release_directories();

}  // namespace posix
