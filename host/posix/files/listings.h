// The cached listings of directories: a directory's names as the host last
// read them, found by folded spelling, and kept in step with the program's
// own changes.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace posix {

// A directory's names as the host last read them, found by folded spelling.
struct Listing;
// The listing of a directory, read again when another process changed it;
// null when the directory cannot be read.
const Listing* listing_of(const std::string& dir);
// The cached listing of a directory whose stat, just taken, shows it as the
// listing saw it last; null when there is none such.
const Listing* trusted_listing(const std::string& dir, const struct stat* dir_st);
// Whether the listing holds exactly this spelling.
bool listing_holds(const Listing& listing, std::string_view name);
// The spellings of a name but for case, in byte order.
std::vector<std::string> spellings(const Listing& listing, const std::string& spelled);
// The program made or removed a name in `dir`: a cached listing follows
// (false when there is none).
bool list_created(const std::string& dir, const std::string& leaf);
bool list_removed(const std::string& dir, const std::string& leaf);
// After the program's own change a cached listing that was in step with
// the directory just before (`before`) is known to be whole: it takes the
// directory's stat, given in *st. One that was not, or whose `before` is
// unknown, is dropped, as another process's change may lie behind the new
// stamp. False when no listing remains or there is no stat.
bool restamp_listing(const std::string& dir, const struct stat* before, struct stat* st);

}  // namespace posix
