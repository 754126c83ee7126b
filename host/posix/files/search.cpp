// The directory search: find-first takes a snapshot of the matching names in
// name order and keeps it host-side, its slot in the find-data area, so that
// files the command creates while it walks are never met by its own search.
// Each name is looked at when the search reaches it, so that what it tells
// of the file is as fresh as the file the walk is on.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "posix/base/errors.h"
#include "posix/base/escapes.h"
#include "posix/files/attribute_store.h"
#include "posix/files/dates.h"
#include "posix/files/directories.h"
#include "posix/files/knowledge.h"
#include "posix/files/live_searches.h"
#include "posix/files/names.h"
#include "posix/files/no_memory.h"
#include "posix/files/path_text.h"
#include "sys/host.h"

namespace posix {
namespace {

// The find-data area's reserved bytes name the search: a mark that this host
// filled them, the slot, and the slot's generation (32-bit) when it was taken.
constexpr uint8_t kMagic = 0x56;
constexpr size_t kMarkAt = 0;
constexpr size_t kSlotAt = 1;
constexpr size_t kGenerationAt = 2;
uint32_t last_generation = 0;
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void fill(FindData* area, size_t slot, uint32_t generation, const Snapshot& snapshot,
          const Match& match, const Look& look) {
    std::memset(area->reserved, 0, sizeof area->reserved);
    area->reserved[kMarkAt] = kMagic;
    area->reserved[kSlotAt] = static_cast<uint8_t>(slot);
    put32(area->reserved + kGenerationAt, generation);
    area->attributes = look.attributes;
    put16(area->time, look.time);
    put16(area->date, look.date);
    put32(area->size, look.size);
    std::memset(area->name, 0, sizeof area->name);
    // Escaped, a name of 255 bytes takes 510. A search of a device found
    // the device; any other found a file, whatever its name.
    (void)escape_found_name(snapshot.names.data() + match.name_at, match.name_size,
                            searches[slot].of_files, area->name, sizeof area->name);
}

// Names are shorter than the find-data area's name, so a byte holds the size.
void set_name(Snapshot* snapshot, const std::string& name, Match* match) {
    match->name_at = static_cast<uint32_t>(snapshot->names.size());
    match->name_size = static_cast<uint8_t>(name.size());
    snapshot->names += name;
}

// A pattern meets only files and directories; a special file (a FIFO, a
// socket, a device) is found only by its own name, so that the program
// opens it and hears why it cannot be copied.
enum class Special : uint8_t { skipped, found };

bool earlier(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// The path of the match looked at last, its buffer kept for the next.
std::string looked_path;

// Describes the file a match names in `look`, from what it sees of it;
// false when it is gone, or is a special file the search passes over. A
// match that cannot be looked at for another reason is offered as a plain
// file, so that the program's open of it says why it cannot be copied
// rather than the search pass over it without a word.
bool look_at(const std::string& dir, const Snapshot& snapshot, const Match& match, Look* look,
             Special special = Special::skipped) {
    const std::string_view name(snapshot.names.data() + match.name_at, match.name_size);
    std::string& path = looked_path;
    join_into(&path, dir, name);
    struct timespec before {};
    (void)::clock_gettime(CLOCK_REALTIME_COARSE, &before);
    struct stat* st = &look->st;
    look->seen = ::stat(path.c_str(), st) == 0;
    if (!look->seen) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        *st = {};
        look->record = 0;
        look->record_holds = false;
        look->attributes = kAttrArchive;
        dos_stamp(0, &look->time, &look->date);
        look->size = 0;
        return true;
    }
    if (!S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode) && special == Special::skipped) return false;
    look->record = S_ISDIR(st->st_mode) ? 0 : recorded_bits(path);
    look->record_holds = earlier(st->st_ctim, before);
    look->attributes = attributes_from(look->record, name, *st);
    dos_stamp(st->st_mtim.tv_sec, &look->time, &look->date);
    look->size = st->st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st->st_size);
    return true;
}

// Every name in `dir` that `pattern` matches: 0, or minus errno.
int gather(const std::string& dir, const std::string& pattern, Snapshot* snapshot) {
    DIR* handle = ::opendir(directory_path(dir));
    if (handle == nullptr) return -errno;
    // The matches are kept while the search runs, beside the destination's
    // listing: their table is made once at its size, after the names.
    std::string sizes;
    auto at = static_cast<uint32_t>(snapshot->names.size());
    try {
        while (const struct dirent* entry = ::readdir(handle)) {
            if (hostshared::is_dot_entry(entry->d_name)) continue;
            if (!hostshared::wildcard_match(pattern.c_str(), entry->d_name)) continue;
            // Names that would not fit the area whole are not offered at all.
            const size_t size = std::strlen(entry->d_name);
            if (size >= FIND_NAME_SIZE) continue;
            // A directory's names run to gigabytes only beyond what offsets reach.
            if (snapshot->names.size() > 0xFFFFFF00u) break;
            snapshot->names.append(entry->d_name, size);
            sizes += static_cast<char>(size);
        }
    } catch (const std::bad_alloc&) {
        ::closedir(handle);
        throw;
    }
    ::closedir(handle);
    snapshot->matches.reserve(snapshot->matches.size() + sizes.size());
    for (const char size : sizes) {
        Match match;
        match.name_at = at;
        match.name_size = static_cast<uint8_t>(size);
        snapshot->matches.push_back(match);
        at += match.name_size;
    }
    return 0;
}

unsigned char capital(char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// DOS names are kept in capitals, so the snapshot takes their order: '_'
// sorts after the letters, as it does among capitals. Spellings alike in
// capitals go in byte order. `capitals` holds the snapshot's names in
// capitals at the same offsets, so that no comparison folds again.
bool before(const Snapshot& s, const std::string& capitals, const Match& a, const Match& b) {
    const size_t common = std::min(a.name_size, b.name_size);
    const int order = std::memcmp(capitals.data() + a.name_at, capitals.data() + b.name_at, common);
    if (order != 0) return order < 0;
    if (a.name_size != b.name_size) return a.name_size < b.name_size;
    return std::memcmp(s.names.data() + a.name_at, s.names.data() + b.name_at, common) < 0;
}

// The live search an area names, or null.
Search* search_of(const FindData* area) {
    const size_t slot = area->reserved[kSlotAt];
    const uint32_t generation = get32(area->reserved + kGenerationAt);
    if (area->reserved[kMarkAt] != kMagic || slot >= kSearchSlots || generation == 0 ||
        searches[slot].generation != generation) {
        return nullptr;
    }
    return &searches[slot];
}

// The first match from `from` on that is still there and that the search
// admits, looked at; the count of matches when there is none.
size_t reach(const std::string& dir, Snapshot* snapshot, size_t from, uint16_t attributes,
             Look* look) {
    for (; from < snapshot->matches.size(); ++from) {
        if (look_at(dir, *snapshot, snapshot->matches[from], look) &&
            hostshared::search_admits(look->attributes, attributes)) {
            break;
        }
    }
    return from;
}

// A match with the first bytes of its name in capitals as two numbers, most
// significant first and padded with zeros, whose order is theirs: most names
// differ within them, so most comparisons need no more. No name holds a zero
// byte, so a name shorter than the other within them sorts first, as it does
// in `before`.
struct Keyed {
    uint64_t high = 0;
    uint64_t low = 0;
    Match match;
};
constexpr size_t kKeyBytes = 2 * sizeof(uint64_t);

Keyed keyed(const std::string& capitals, const Match& match) {
    Keyed k;
    k.match = match;
    unsigned char bytes[kKeyBytes] = {};
    std::memcpy(bytes, capitals.data() + match.name_at,
                std::min<size_t>(match.name_size, kKeyBytes));
    for (size_t i = 0; i < sizeof(uint64_t); ++i) {
        k.high = k.high << 8 | bytes[i];
        k.low = k.low << 8 | bytes[sizeof(uint64_t) + i];
    }
    return k;
}

void sort(Snapshot* snapshot) {
    std::string capitals = snapshot->names;
    for (char& c : capitals) c = static_cast<char>(capital(c));
    std::vector<Keyed> keys;
    keys.reserve(snapshot->matches.size());
    for (const Match& m : snapshot->matches) keys.push_back(keyed(capitals, m));
    std::sort(keys.begin(), keys.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return before(*snapshot, capitals, a.match, b.match);
    });
    for (size_t i = 0; i < keys.size(); ++i) snapshot->matches[i] = keys[i].match;
}

}  // namespace
}  // namespace posix

namespace host {

Answer find_first(const char* pattern, uint16_t attributes, FindData* area) try {
    using posix::Match;
    // The search the area held ends here, as its find-data is replaced: it
    // is on its match no longer.
    if (posix::Search* earlier = posix::search_of(area)) *earlier = posix::Search{};
    posix::walk_moved(posix::searches_directory);
    const posix::Resolved r = posix::resolve_pattern(pattern);
    posix::Snapshot snapshot;
    std::vector<Match>& matches = snapshot.matches;
    size_t first = 0;
    bool looked_at = false;
    posix::Look current;
    if (r.device != kNoDevice) {
        // A bare device name is one match of that name.
        std::string name = pattern;
        if (!name.empty() && name.back() == ':') name.pop_back();
        if (name.size() >= FIND_NAME_SIZE) return {0, kFileNotFound};
        Match match;
        posix::set_name(&snapshot, name, &match);
        posix::dos_stamp(std::time(nullptr), &current.time, &current.date);
        matches.push_back(match);
    } else {
        if (r.error != 0) return {0, r.error};
        if (r.leaf.empty()) return {0, kFileNotFound};
        if (!has_wildcard(r.leaf.c_str())) {
            // One name: the file it reaches, found as open would find it.
            const posix::Resolved& file = posix::resolve(pattern, posix::Intent::search);
            if (file.error != 0) return {0, file.error};
            Match match;
            if (file.exists && file.leaf.size() < FIND_NAME_SIZE) {
                posix::set_name(&snapshot, file.leaf, &match);
                looked_at =
                    posix::look_at(file.parent, snapshot, match, &current, posix::Special::found) &&
                    hostshared::search_admits(current.attributes, attributes);
                if (looked_at) matches.push_back(match);
            }
        } else {
            int error = posix::gather(r.parent, r.leaf, &snapshot);
            if (error == 0) {
                posix::sort(&snapshot);
                first = posix::reach(r.parent, &snapshot, 0, attributes, &current);
            }
            // A ';' part is a password unless the whole pattern matches.
            const size_t password = r.leaf.find(';');
            if (error == 0 && first == matches.size() && password != std::string::npos) {
                snapshot = posix::Snapshot{};
                error = posix::gather(r.parent, r.leaf.substr(0, password), &snapshot);
                if (error == 0) {
                    posix::sort(&snapshot);
                    first = posix::reach(r.parent, &snapshot, 0, attributes, &current);
                }
            }
            if (error != 0)
                return {0, error == -ENOENT ? uint8_t{kPathNotFound} : posix::dos_error(-error)};
            looked_at = first < matches.size();
        }
    }
    if (first >= matches.size()) return {0, kFileNotFound};
    // Taken before the slot is, which then cannot be left half made.
    std::string parent = r.device == kNoDevice ? r.parent : std::string();
    const size_t slot = posix::take_slot();
    posix::Search& search = posix::searches[slot];
    search.generation = ++posix::last_generation;
    search.parent = std::move(parent);
    search.of_files = r.device == kNoDevice;
    search.attributes = attributes;
    search.snapshot = std::move(snapshot);
    search.next = first + 1;
    search.looked_in = looked_at ? posix::generations.changes : 0;
    search.current = current;
    const posix::Snapshot& kept = search.snapshot;
    posix::fill(area, slot, search.generation, kept, kept.matches[first], search.current);
    return {0, 0};
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

Answer find_next(FindData* area) try {
    posix::Search* search = posix::search_of(area);
    size_t at = 0;
    if (search != nullptr) {
        at = posix::reach(search->parent, &search->snapshot, search->next, search->attributes,
                          &search->current);
    }
    const bool ended = search != nullptr && at >= search->snapshot.matches.size();
    if (ended) {
        *search = posix::Search{};
        // Its files are done with: their directories are not held open.
        posix::release_directories();
    }
    posix::walk_moved(posix::searches_directory);
    if (search == nullptr || ended) return {0, kNoMoreFiles};
    search->next = at + 1;
    search->looked_in = posix::generations.changes;
    posix::fill(area, static_cast<size_t>(search - posix::searches), search->generation,
                search->snapshot, search->snapshot.matches[at], search->current);
    return {0, 0};
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

}  // namespace host
