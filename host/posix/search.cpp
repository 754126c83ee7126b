// The directory search: find-first takes a snapshot of the matching names in
// name order and keeps it host-side, its slot in the find-data area, so that
// files the command creates while it walks are never met by its own search.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "posix/files.h"
#include "sys/host.h"

namespace posix {
namespace {

// A match's name lies in its snapshot's `names`, so that a directory of many
// files costs little more than their names.
struct Match {
    uint32_t name_at = 0;
    uint8_t name_size = 0;
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
};

struct Snapshot {
    std::string names;
    std::vector<Match> matches;

    std::string name(const Match& m) const { return names.substr(m.name_at, m.name_size); }
};

struct Search {
    uint32_t generation = 0;      // 0: the slot is free
    std::string parent;           // the Linux directory searched
    bool lends_spelling = false;  // a search of files, not of a device
    Snapshot snapshot;
    size_t next = 0;
};

// A search the program abandons is never closed, so slots are reused, the
// oldest first; a find-next on a reused slot ends with "no more files".
constexpr size_t kSearchSlots = 16;
// The find-data area's reserved bytes name the search: a mark that this host
// filled them, the slot, and the slot's generation (32-bit) when it was taken.
constexpr uint8_t kMagic = 0x56;
constexpr size_t kMarkAt = 0;
constexpr size_t kSlotAt = 1;
constexpr size_t kGenerationAt = 2;
Search searches[kSearchSlots];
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
          const Match& match) {
    std::memset(area->reserved, 0, sizeof area->reserved);
    area->reserved[kMarkAt] = kMagic;
    area->reserved[kSlotAt] = static_cast<uint8_t>(slot);
    put32(area->reserved + kGenerationAt, generation);
    area->attributes = match.attributes;
    put16(area->time, match.time);
    put16(area->date, match.date);
    put32(area->size, match.size);
    std::memset(area->name, 0, sizeof area->name);
    std::memcpy(area->name, snapshot.names.data() + match.name_at, match.name_size);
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

// Adds the entry's name to `snapshot`'s names and describes it in `match`;
// the caller takes the match or drops it.
bool entry_of(const std::string& dir, const std::string& name, Snapshot* snapshot, Match* match,
              Special special = Special::skipped) {
    // Names that would not fit the area whole are not offered at all.
    if (name.size() >= FIND_NAME_SIZE) return false;
    struct stat st {};
    const std::string path = join(dir, name);
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && special == Special::skipped) return false;
    set_name(snapshot, name, match);
    match->attributes = attributes_of(path, name, st);
    dos_stamp(st.st_mtim.tv_sec, &match->time, &match->date);
    match->size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    return true;
}

// Every admitted entry of `dir` that `pattern` matches; errno on failure.
int gather(const std::string& dir, const std::string& pattern, uint16_t search_attributes,
           Snapshot* snapshot) {
    DIR* handle = ::opendir(directory_path(dir));
    if (handle == nullptr) return errno;
    while (const struct dirent* entry = ::readdir(handle)) {
        if (hostshared::is_dot_entry(entry->d_name)) continue;
        if (!hostshared::wildcard_match(pattern.c_str(), entry->d_name)) continue;
        // A directory's names run to gigabytes only beyond what offsets reach.
        if (snapshot->names.size() > 0xFFFFFF00u) break;
        const size_t names = snapshot->names.size();
        Match match;
        if (entry_of(dir, entry->d_name, snapshot, &match) &&
            hostshared::search_admits(match.attributes, search_attributes)) {
            snapshot->matches.push_back(match);
        } else {
            snapshot->names.resize(names);
        }
    }
    ::closedir(handle);
    return 0;
}

unsigned char capital(char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// DOS names are kept in capitals, so the snapshot takes their order: '_'
// sorts after the letters, as it does among capitals. Spellings alike in
// capitals go in byte order.
bool before(const Snapshot& s, const Match& a, const Match& b) {
    const std::string_view x(s.names.data() + a.name_at, a.name_size);
    const std::string_view y(s.names.data() + b.name_at, b.name_size);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (capital(x[i]) != capital(y[i])) return capital(x[i]) < capital(y[i]);
    }
    return x.size() != y.size() ? x.size() < y.size() : x < y;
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

size_t take_slot() {
    size_t chosen = 0;
    for (size_t i = 0; i < kSearchSlots; ++i) {
        if (searches[i].generation == 0) return i;
        if (searches[i].generation < searches[chosen].generation) chosen = i;
    }
    return chosen;
}

}  // namespace

bool current_match(const std::string& spelled, CurrentMatch* match) {
    const Search* newest = nullptr;
    for (const Search& search : searches) {
        if (search.generation == 0 || !search.lends_spelling || search.next == 0) continue;
        if (newest != nullptr && search.generation < newest->generation) continue;
        const Match& m = search.snapshot.matches[search.next - 1];
        if (m.name_size != spelled.size()) continue;
        const char* name = search.snapshot.names.data() + m.name_at;
        size_t i = 0;
        while (i < spelled.size() && lower_letter(name[i]) == lower_letter(spelled[i])) ++i;
        if (i == spelled.size()) newest = &search;
    }
    if (newest == nullptr) return false;
    match->dir = &newest->parent;
    match->name = newest->snapshot.name(newest->snapshot.matches[newest->next - 1]);
    return true;
}

bool searches_directory(const std::string& dir) {
    for (const Search& search : searches) {
        if (search.generation != 0 && search.lends_spelling && search.parent == dir) return true;
    }
    return false;
}

bool walk_on_a_file() {
    for (const Search& search : searches) {
        if (search.generation != 0 && search.lends_spelling && search.next > 0) return true;
    }
    return false;
}

}  // namespace posix

namespace host {

Answer find_first(const char* pattern, uint16_t attributes, FindData* area) {
    using posix::Match;
    // The search the area held ends here, as its find-data is replaced: it
    // lends its spelling no longer.
    if (posix::Search* earlier = posix::search_of(area)) *earlier = posix::Search{};
    posix::walk_moved();
    const posix::Resolved r = posix::resolve_pattern(pattern);
    posix::Snapshot snapshot;
    std::vector<Match>& matches = snapshot.matches;
    if (r.device != hostshared::Device::none) {
        // A bare device name is one match of that name.
        std::string name = pattern;
        if (!name.empty() && name.back() == ':') name.pop_back();
        if (name.size() >= FIND_NAME_SIZE) return {0, kFileNotFound};
        Match match;
        posix::set_name(&snapshot, name, &match);
        posix::dos_stamp(std::time(nullptr), &match.time, &match.date);
        matches.push_back(match);
    } else {
        if (r.error != 0) return {0, r.error};
        if (r.leaf.empty()) return {0, kFileNotFound};
        if (!has_wildcard(r.leaf.c_str())) {
            // One name: the file it reaches, found as open would find it.
            const posix::Resolved file = posix::resolve(pattern, posix::Intent::search);
            if (file.error != 0) return {0, file.error};
            Match match;
            if (file.exists &&
                posix::entry_of(file.parent, file.leaf, &snapshot, &match, posix::Special::found) &&
                hostshared::search_admits(match.attributes, attributes)) {
                matches.push_back(match);
            }
        } else {
            int error = posix::gather(r.parent, r.leaf, attributes, &snapshot);
            // A ';' part is a password unless the whole pattern matches.
            const size_t password = r.leaf.find(';');
            if (error == 0 && matches.empty() && password != std::string::npos) {
                error = posix::gather(r.parent, r.leaf.substr(0, password), attributes, &snapshot);
            }
            if (error != 0)
                return {0, error == ENOENT ? uint8_t{kPathNotFound} : posix::dos_error(error)};
        }
    }
    if (matches.empty()) return {0, kFileNotFound};
    std::sort(matches.begin(), matches.end(),
              [&](const Match& a, const Match& b) { return posix::before(snapshot, a, b); });
    const size_t slot = posix::take_slot();
    posix::Search& search = posix::searches[slot];
    search.generation = ++posix::last_generation;
    search.parent = r.device == hostshared::Device::none ? r.parent : std::string();
    search.lends_spelling = r.device == hostshared::Device::none;
    search.snapshot = std::move(snapshot);
    search.next = 1;
    const posix::Snapshot& kept = search.snapshot;
    posix::fill(area, slot, search.generation, kept, kept.matches[0]);
    return {0, 0};
}

Answer find_next(FindData* area) {
    posix::Search* search = posix::search_of(area);
    const bool ended = search != nullptr && search->next >= search->snapshot.matches.size();
    if (ended) *search = posix::Search{};
    posix::walk_moved();
    if (search == nullptr || ended) return {0, kNoMoreFiles};
    const posix::Match& match = search->snapshot.matches[search->next++];
    posix::fill(area, static_cast<size_t>(search - posix::searches), search->generation,
                search->snapshot, match);
    return {0, 0};
}

}  // namespace host
