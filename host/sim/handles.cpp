// Handles and the sharing rules between openings of one file.
#include "shared/sharing.h"
#include "sim/machine.h"

namespace sim {
namespace detail {

// Keeps the machine's fixed table of handle slots and decides which openings of one file may stand
// together. Openings by the program sit in machine.handles and those set up by hold_open sit in
// machine.holds, so the checks on a node walk both lists and compare nodes by address.
// fresh_handle fills a slot found by free_handle, handle_of finds it again by number, and
// release_handle stamps a written file and empties the slot.
bool is_open(const Node* node) {
    for (const Handle& handle : machine.handles) {
        if (handle.kind == HandleKind::file && handle.node.get() == node) return true;
    }
    for (const Hold& hold : machine.holds) {
        if (hold.node.get() == node) return true;
    }
    return false;
}

// --- Sharing -----------------------------------------------------------------

bool reads(uint8_t access) {
    return access == kAccessRead || access == kAccessReadWrite;
}
bool writes(uint8_t access) {
    return access == kAccessWrite || access == kAccessReadWrite;
}

namespace {

hostshared::OpenMode open_mode(uint8_t access, uint8_t share) {
    return {access, static_cast<DosSharing>(share >> OPEN_SHARING_SHIFT)};
}

// Calls `each(mode, same_process)` for every open of `node`: the program's
// handles, then what other processes hold; true as soon as a call is.
template <typename Each>
bool any_open(const Node* node, Each each) {
    for (const Handle& handle : machine.handles) {
        if (handle.kind == HandleKind::file && handle.node.get() == node &&
            each(open_mode(handle.access, handle.share), true))
            return true;
    }
    for (const Hold& hold : machine.holds) {
        if (hold.node.get() == node && each(open_mode(hold.access, hold.share), false)) return true;
    }
    return false;
}

}  // namespace

bool sharing_refuses(const Node* node, uint8_t access, uint8_t share) {
    const hostshared::OpenMode wanted = open_mode(access, share);
    return any_open(node, [wanted](hostshared::OpenMode held, bool same_process) {
        return !hostshared::opens_share(held, wanted, same_process);
    });
}

// A create opens the file for writing in compatibility mode, and besides
// what the sharing rules refuse, the program's own open file is never
// truncated under it, even one it reads in compatibility mode.
bool truncation_refused(const Node* node) {
    return any_open(node, [](hostshared::OpenMode held, bool same_process) {
        return same_process || !hostshared::opens_share(held, hostshared::kCreateMode, false);
    });
}

// --- Handles -----------------------------------------------------------------

Handle* handle_of(uint16_t number) {
    // The range test comes before the indexing, since a caller may pass a 16-bit number far past
    // the table.
    if (number >= kHandleSlots) return nullptr;
    Handle& handle = machine.handles[number];
    if (handle.kind == HandleKind::closed) return nullptr;
    return &handle;
}

int free_handle() {
    // The search starts after the predefined slots, so a closed standard handle is not handed out
    // again; the lowest free slot wins.
    for (int i = kFirstHandle; i < kHandleSlots; ++i) {
        if (machine.handles[i].kind == HandleKind::closed) return i;
    }
    return -1;
}

Handle& fresh_handle(int number, HandleKind kind, const std::string& name, uint8_t access,
                     uint8_t share) {
    Handle& handle = machine.handles[static_cast<size_t>(number)];
    // Resetting the whole slot drops the position, written flag and node of an earlier opening
    // before the new values go in.
    handle = Handle{};
    handle.kind = kind;
    handle.name = name;
    handle.access = access;
    handle.share = share;
    return handle;
}

std::string handle_name(uint16_t number) {
    if (number < kHandleSlots && machine.handles[number].kind != HandleKind::closed)
        return machine.handles[number].name;
    return "";
}

void set_predefined_handles() {
    const std::pair<Device, const char*> predefined[kFirstHandle] = {
        {kDevCon, "CON"}, {kDevCon, "CON"}, {kDevCon, "CON"}, {kDevAux, "AUX"}, {kDevPrn, "PRN"}};
    for (int i = 0; i < kFirstHandle; ++i) {
        fresh_handle(i, HandleKind::device, predefined[i].second, kAccessReadWrite, kShareDenyNone)
            .device = predefined[i].first;
    }
}

// A file written through this handle takes the clock's stamp, unless the
// stamp was set after the last write.
void release_handle(Handle& handle) {
    // The stamp has to be taken before the slot is cleared, because clearing drops the reference
    // to the node.
    if (handle.kind == HandleKind::file && handle.written && !handle.stamped_after_write) {
        handle.node->date = clock_date();
        handle.node->time = clock_time();
    }
    handle = Handle{};
}

int handles_open_now() {
    int open = 0;
    for (int i = kFirstHandle; i < kHandleSlots; ++i) {
        if (machine.handles[i].kind != HandleKind::closed) ++open;
    }
    return open;
}

}  // namespace detail

void hold_open(const std::string& path, Share share, bool write_access) {
    Resolved at = resolve(path);
    if (at.error != 0 || !at.node || at.node->directory) fail_setup("no file to hold: " + path);
    // The hold shares ownership of the node and takes no slot, so open_handles does not count it.
    machine.holds.push_back(
        Hold{at.node, write_access ? kAccessReadWrite : kAccessRead, mode_sharing(share)});
}

void release_holds() {
    machine.holds.clear();
}

int open_handles() {
    // After a run ended by end_run the slots counted here are closed, and left_open carries the
    // count taken just before they were released.
    return handles_open_now() + machine.left_open;
}

}  // namespace sim
