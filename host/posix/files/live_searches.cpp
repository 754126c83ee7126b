// The live searches: their slots, what each saw of its names, and the match
// each is on, whose record a call about that very file may take.
#include "posix/files/live_searches.h"

#include <algorithm>

namespace posix {

Search searches[kSearchSlots];

namespace {

// The slots from here on have never been taken, so are free.
size_t slots_used = 0;

}  // namespace

std::span<Search> used_slots() {
    return {searches, slots_used};
}

size_t take_slot() {
    size_t chosen = 0;
    for (size_t i = 0; i < kSearchSlots; ++i) {
        if (searches[i].generation == 0) {
            chosen = i;
            break;
        }
        if (searches[i].generation < searches[chosen].generation) chosen = i;
    }
    slots_used = std::max(slots_used, chosen + 1);
    return chosen;
}

bool current_match(const std::string& spelled, CurrentMatch* match) {
    const Search* newest = nullptr;
    for (const Search& search : used_slots()) {
        if (search.generation == 0 || !search.of_files || search.next == 0) continue;
        if (newest != nullptr && search.generation < newest->generation) continue;
        const Match& m = search.snapshot.matches[search.next - 1];
        const std::string_view name(search.snapshot.names.data() + m.name_at, m.name_size);
        if (name == spelled) newest = &search;
    }
    if (newest == nullptr) return false;
    match->dir = &newest->parent;
    const Match& current = newest->snapshot.matches[newest->next - 1];
    match->name =
        std::string_view(newest->snapshot.names.data() + current.name_at, current.name_size);
    match->st = newest->looked_at() ? &newest->current.st : nullptr;
    const bool holds = newest->looked_at() && newest->current.record_holds;
    match->record = holds ? &newest->current.record : nullptr;
    return true;
}

void forget_looks_at(const struct stat& st) {
    for (Search& search : used_slots()) {
        if (search.current.st.st_dev == st.st_dev && search.current.st.st_ino == st.st_ino)
            search.looked_in = 0;
    }
}

bool searches_directory(const std::string& dir) {
    for (const Search& search : used_slots()) {
        if (search.generation != 0 && search.of_files && search.parent == dir) return true;
    }
    return false;
}

}  // namespace posix
