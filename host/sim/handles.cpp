// Handles and the sharing rules between openings of one file.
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

// Whether an opening with these sharing rules refuses a user with this access.
// Compatibility opens live with each other; against the sharing modes one
// reading acts as deny-write and one writing as deny-all.
bool denies(uint8_t share, uint8_t access_of_holder, uint8_t other_access) {
    // Compatibility is mapped first to the rule it amounts to: a compatibility reader then refuses
    // a deny-none writer but lets a deny-none reader in.
    if (share == kShareCompat) share = writes(access_of_holder) ? kShareDenyAll : kShareDenyWrite;
    switch (share) {
        case kShareDenyAll:
            return true;
        case kShareDenyWrite:
            return writes(other_access);
        case kShareDenyRead:
            return reads(other_access);
        default:
            return false;
    }
}

bool conflicts(uint8_t share_a, uint8_t access_a, uint8_t share_b, uint8_t access_b) {
    if (share_a == kShareCompat && share_b == kShareCompat) return false;
    // Both directions count: a new reader asking for deny-write is refused when an existing holder
    // writes, even if that holder denies nothing.
    return denies(share_a, access_a, access_b) || denies(share_b, access_b, access_a);
}

bool denies_writing(uint8_t share) {
    return share == kShareDenyAll || share == kShareDenyWrite;
}

}  // namespace

bool sharing_refuses(const Node* node, uint8_t access, uint8_t share) {
    for (const Handle& handle : machine.handles) {
        if (handle.kind == HandleKind::file && handle.node.get() == node &&
            conflicts(handle.share, handle.access, share, access))
            return true;
    }
    for (const Hold& hold : machine.holds) {
        if (hold.node.get() == node && conflicts(hold.share, hold.access, share, access))
            return true;
    }
    return false;
}

// A file open deny-write or deny-all anywhere may not be truncated.
bool truncation_refused(const Node* node) {
    // Compatibility, deny-read and deny-none openings do not stand in the way.
    for (const Handle& handle : machine.handles) {
        if (handle.kind == HandleKind::file && handle.node.get() == node &&
            denies_writing(handle.share))
            return true;
    }
    for (const Hold& hold : machine.holds) {
        if (hold.node.get() == node && denies_writing(hold.share)) return true;
    }
    return false;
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
    const std::pair<Device, const char*> predefined[kFirstHandle] = {{Device::con, "CON"},
                                                                     {Device::con, "CON"},
                                                                     {Device::con, "CON"},
                                                                     {Device::aux, "AUX"},
                                                                     {Device::prn, "PRN"}};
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
