// One component of a name found in a directory without regard to case.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace posix {

// The stat of `leaf` in `dir`: 0, or minus errno; the file a writer just
// closed is answered as its handle knew it (stat_of).
int stat_in(const std::string& dir, std::string_view leaf, struct stat* st);

// Finds one component in a directory: the exact spelling first, then the
// one other spelling of the cached folded listing. `dir_st`, when given, is
// the directory's stat just taken: with a listing it vouches for, no
// spelling the listing lacks is looked for. Twins (README and ReadMe) are
// each reached only as spelled. Returns 0 or minus errno (ENOENT when
// absent).
int lookup(const std::string& dir, const std::string& component, std::string* actual,
           struct stat* st, const struct stat* dir_st = nullptr);

// Whether a directory holds further spellings of a name but for case.
bool has_twins(const std::string& dir, const std::string& spelled);

}  // namespace posix
