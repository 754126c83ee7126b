// One component of a name found in a directory: the spelling asked for
// first, then the one other spelling but for case a listing holds.
#include "posix/files/lookup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "posix/files/knowledge.h"
#include "posix/files/listings.h"
#include "posix/files/path_text.h"

namespace posix {

namespace {

// The path of the entry a lookup looks at, its buffer kept for the next.
std::string probe;

}  // namespace

int stat_in(const std::string& dir, std::string_view leaf, struct stat* st) {
    join_into(&probe, dir, leaf);
    return stat_of(probe, st);
}

namespace {

// Takes the spelling `exact` when it is listed and still there; otherwise
// the one spelling listed, when a name has one. Twins (README and ReadMe)
// are each reached only as spelled: another spelling would pick one of them
// by chance, and a write would land in a file the user did not name.
int take_listed(const std::string& dir, const std::vector<std::string>& names,
                const std::string& exact, std::string* actual, struct stat* st) {
    if (std::find(names.begin(), names.end(), exact) != names.end() &&
        stat_in(dir, exact, st) == 0) {
        *actual = exact;
        return 0;
    }
    if (names.size() != 1 || names[0] == exact || stat_in(dir, names[0], st) != 0) return -ENOENT;
    *actual = names[0];
    return 0;
}

}  // namespace

int lookup(const std::string& dir, const std::string& component, std::string* actual,
           struct stat* st, const struct stat* dir_st) {
    if (const Listing* listing = trusted_listing(dir, dir_st))
        return take_listed(dir, spellings(*listing, component), component, actual, st);
    const int error = stat_in(dir, component, st);
    if (error == 0) {
        *actual = component;
        return 0;
    }
    if (error != -ENOENT) return error;
    const Listing* listing = listing_of(dir);
    if (listing == nullptr) return -ENOENT;
    return take_listed(dir, spellings(*listing, component), component, actual, st);
}

bool has_twins(const std::string& dir, const std::string& spelled) {
    const Listing* listing = listing_of(dir);
    if (listing == nullptr) return false;
    return spellings(*listing, spelled).size() > 1;
}

}  // namespace posix
