// The cached listings of directories, by which the Linux host finds a name
// in any case: each directory's names read once and kept while its stamp
// shows no change by another process.
#include "posix/files/listings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "posix/files/directories.h"
#include "posix/files/path_text.h"
#include "shared/dos_rules.h"

namespace posix {

// A directory's names, found by their folded spelling. Where several
// spellings fold alike, the one first in byte order ("README" before
// "ReadMe" before "readme") is the one a name reaches, unless the name is
// spelled exactly. The names lie end to end in one string, each closed by a
// NUL, and an open-addressed table holds where each begins, so a directory
// the program fills with many files costs little more than its names.
struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    // The directory's stamp lay in an earlier tick of the clock that stamps
    // files than the read, so any change since moves it and an unchanged
    // stamp vouches for the listing. A change in the tick of the read could
    // leave the stamp alone: such a listing is read again when next needed.
    bool settled = false;
    std::string names;
    // One past a name's offset in `names`; 0 is a free slot, kGone a removed one.
    std::vector<uint32_t> slots;
    // The top byte of each slot's folded hash, so that most names met on the
    // way to a name are passed over without comparing them.
    std::vector<uint8_t> tags;
    size_t taken = 0;  // slots not free
};

namespace {

constexpr uint32_t kGone = 0xFFFFFFFF;
// Offsets must stay below kGone.
constexpr size_t kMaxNameBytes = 0xFFFF0000;

size_t fold_hash(std::string_view s) {
    size_t h = 1469598103934665603ull;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(lower_letter(c))) * 1099511628211ull;
    return h;
}

uint8_t tag_of(size_t hash) {
    return static_cast<uint8_t>(hash >> (8 * (sizeof hash - 1)));
}

const char* name_at(const Listing& l, uint32_t slot) {
    return l.names.c_str() + (slot - 1);
}

// Calls `visit` with the slot of each name alike but for case to `spelled`,
// whose folded hash is `hash`.
template <typename Visit>
void each_spelling(Listing& l, std::string_view spelled, size_t hash, Visit visit) {
    if (l.slots.empty()) return;
    const size_t mask = l.slots.size() - 1;
    const uint8_t tag = tag_of(hash);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint32_t slot = l.slots[at];
        if (slot == 0) return;
        if (slot != kGone && l.tags[at] == tag && alike_but_case(name_at(l, slot), spelled))
            visit(l.slots[at]);
    }
}

void place(Listing& l, uint32_t slot, size_t hash) {
    const size_t mask = l.slots.size() - 1;
    size_t at = hash & mask;
    while (l.slots[at] != 0) at = (at + 1) & mask;
    l.slots[at] = slot;
    l.tags[at] = tag_of(hash);
    ++l.taken;
}

// Rebuilds the table at a size with room to spare, leaving out what was removed.
void rebuild(Listing& l) {
    // Sized at once: the old table and the new one are both held meanwhile.
    std::string names;
    names.reserve(l.names.size());
    std::vector<uint32_t> live;
    live.reserve(l.taken);
    for (uint32_t slot : l.slots) {
        if (slot == 0 || slot == kGone) continue;
        live.push_back(static_cast<uint32_t>(names.size() + 1));
        names += name_at(l, slot);
        names += '\0';
    }
    size_t size = 64;
    while (size < live.size() * 2) size *= 2;
    l.names = std::move(names);
    l.slots.assign(size, 0);
    l.tags.assign(size, 0);
    l.taken = 0;
    for (uint32_t slot : live) place(l, slot, fold_hash(name_at(l, slot)));
}

bool holds(const Listing& listing, std::string_view name, size_t hash) {
    Listing& l = const_cast<Listing&>(listing);
    bool known = false;
    each_spelling(l, name, hash, [&](uint32_t slot) { known = known || name == name_at(l, slot); });
    return known;
}

// Adds a name unless it is there already.
void add(Listing& l, const std::string& name) {
    const size_t hash = fold_hash(name);
    if (holds(l, name, hash) || l.names.size() + name.size() + 1 > kMaxNameBytes) return;
    if ((l.taken + 1) * 4 > l.slots.size() * 3) rebuild(l);
    const uint32_t slot = static_cast<uint32_t>(l.names.size() + 1);
    l.names += name;
    l.names += '\0';
    place(l, slot, hash);
}

void remove(Listing& l, const std::string& name) {
    each_spelling(l, name, fold_hash(name), [&](uint32_t& slot) {
        if (name == name_at(l, slot)) slot = kGone;
    });
}

// The clock the kernel stamps files from, read before a directory's stat.
struct timespec stamp_clock() {
    struct timespec now {};
    (void)::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

// Whether a change after the clock read `read` would move `stamp`: it lies
// before that tick. A stamp without a fraction is taken as one of a
// filesystem that keeps whole seconds, or FAT's two.
bool before_tick(const struct timespec& stamp, const struct timespec& read) {
    if (stamp.tv_nsec == 0) return stamp.tv_sec + 2 < read.tv_sec;
    return stamp.tv_sec != read.tv_sec ? stamp.tv_sec < read.tv_sec : stamp.tv_nsec < read.tv_nsec;
}

// Bounded so that a long session over many directories cannot grow it
// without end.
constexpr size_t kMaxListings = 256;
std::unordered_map<std::string, Listing> listings;

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the directory stands as the listing last saw it.
bool same_stamp(const Listing& l, const struct stat& st) {
    return l.dev == st.st_dev && l.ino == st.st_ino && same_time(l.mtime, st.st_mtim) &&
           same_time(l.ctime, st.st_ctim);
}

void take_stamp(Listing& listing, const struct stat& st) {
    listing.dev = st.st_dev;
    listing.ino = st.st_ino;
    listing.mtime = st.st_mtim;
    listing.ctime = st.st_ctim;
}

}  // namespace

const Listing* listing_of(const std::string& dir) {
    const struct timespec read = stamp_clock();
    struct stat st {};
    if (::stat(directory_path(dir), &st) != 0) return nullptr;
    auto found = listings.find(dir);
    if (found != listings.end()) {
        if (found->second.settled && same_stamp(found->second, st)) return &found->second;
    }
    DIR* handle = ::opendir(directory_path(dir));
    if (handle == nullptr) return nullptr;
    // A listing that could not take every name is no listing at all.
    try {
        if (listings.size() >= kMaxListings) listings.clear();
        Listing& listing = listings[dir];
        listing = Listing{};
        take_stamp(listing, st);
        listing.settled = before_tick(st.st_mtim, read) && before_tick(st.st_ctim, read);
        while (const struct dirent* entry = ::readdir(handle)) {
            if (hostshared::is_dot_entry(entry->d_name)) continue;
            add(listing, entry->d_name);
        }
        ::closedir(handle);
        return &listing;
    } catch (const std::bad_alloc&) {
        ::closedir(handle);
        listings.erase(dir);
        throw;
    }
}

const Listing* trusted_listing(const std::string& dir, const struct stat* dir_st) {
    if (dir_st == nullptr) return nullptr;
    const auto found = listings.find(dir);
    if (found == listings.end()) return nullptr;
    const Listing& l = found->second;
    return l.settled && same_stamp(l, *dir_st) ? &l : nullptr;
}

bool listing_holds(const Listing& listing, std::string_view name) {
    return holds(listing, name, fold_hash(name));
}

std::vector<std::string> spellings(const Listing& listing, const std::string& spelled) {
    std::vector<std::string> out;
    Listing& l = const_cast<Listing&>(listing);
    each_spelling(l, spelled, fold_hash(spelled),
                  [&](uint32_t slot) { out.emplace_back(name_at(l, slot)); });
    std::sort(out.begin(), out.end());
    return out;
}

bool restamp_listing(const std::string& dir, const struct stat* before, struct stat* st) {
    const auto found = listings.find(dir);
    if (found == listings.end()) return false;
    Listing& listing = found->second;
    if (before == nullptr || !same_stamp(listing, *before)) {
        listings.erase(found);
        return false;
    }
    listing.settled = true;
    if (!stat_vouched_directory(dir, st) && ::stat(directory_path(dir), st) != 0) return false;
    take_stamp(listing, *st);
    return true;
}

bool list_created(const std::string& dir, const std::string& leaf) {
    const auto found = listings.find(dir);
    if (found == listings.end()) return false;
    add(found->second, leaf);
    return true;
}

bool list_removed(const std::string& dir, const std::string& leaf) {
    const auto found = listings.find(dir);
    if (found == listings.end()) return false;
    remove(found->second, leaf);
    return true;
}

}  // namespace posix
