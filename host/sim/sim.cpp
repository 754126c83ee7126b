// The simulated machine: the host calls answered from drives, handles,
// devices, a console and a clock kept in memory, with fault injection and a
// record of every call.
#include "sim/sim.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "frame/break.h"
#include "frame/startup.h"
#include "loop/copy_main.h"
#include "shared/wildcard.h"
#include "sys/host.h"
#include "sys/sys.h"

namespace sim {
namespace {

using hostshared::Device;

// Answers a DOS program's host calls from one in-memory Machine, so tests can script input, inject
// faults and inspect results. Tests call reset, set up drives, files and scripts, then start the
// program through run, run_routine or enter_program. A host call is recorded by begin_call, which
// may hand it an injected fault, then works on nodes and handles; those that return an Answer
// finish through success or failure. host::exit leads to end_run, which closes handles and jumps
// back to the setjmp of the run in progress. The state is global, so runs cannot be nested.
constexpr int kFirstHandle = 5;
constexpr int kMaxOpen = 20;
constexpr int kHandleSlots = kFirstHandle + kMaxOpen;
constexpr size_t kLineTaken = 125;
constexpr int kLinkDepth = 16;
constexpr uint64_t kDiskBytes = 64u << 20;  // the most one file may hold

// A file, directory or link in the tree. The parent's children map owns it through a shared
// pointer, and handles and holds share that ownership; the raw parent pointer is just the way up.
// An entry counts as a link when link is not empty.
struct Node {
    bool directory = false;
    std::string name;  // as stored; empty for a root
    char drive = 'C';
    uint8_t attributes = 0x20;
    uint16_t date = 0;
    uint16_t time = 0;
    std::string bytes;
    std::string link;  // the absolute target path when this entry is a link
    Node* parent = nullptr;
    std::map<std::string, std::shared_ptr<Node>> children;  // keyed by upper-case name
    // A read reaching this offset fails.
    bool read_fault = false;
    // Counted in bytes from the start of the file; reads that begin before it are cut short there.
    uint32_t fault_offset = 0;
    uint8_t fault_error = 0;
};

// root owns the tree and current points into it. Both must be set together, since resolve starts
// from them without a null test.
struct Drive {
    std::shared_ptr<Node> root;
    Node* current = nullptr;
};

enum class HandleKind : uint8_t { closed, file, device };

// One slot of the handle table. node is used when kind is file and device when kind is device.
// position is the next byte to read or write and can lie beyond the end of the file after a seek.
struct Handle {
    HandleKind kind = HandleKind::closed;
    std::shared_ptr<Node> node;
    Device device = Device::none;
    std::string name;  // as opened
    uint32_t position = 0;
    uint8_t access = 0;  // 0 read, 1 write, 2 read/write
    // The sharing code as it stands in bits 4 to 6 of an open mode, so 0x40 is deny-none and 0 is
    // compatibility.
    uint8_t share = 0;
    // These two flags decide at close whether the file gets the clock's stamp: a write sets the
    // first and clears the second, and setting the file's time sets the second.
    bool written = false;
    bool stamped_after_write = false;
};

// An opening of a file from outside the program. It takes part in the sharing checks but takes no
// handle slot.
struct Hold {
    std::shared_ptr<Node> node;
    uint8_t access;
    uint8_t share;
};

struct Fault {
    Call call;
    // Counts down on calls of this kind; the call that brings it to 0 fails and the fault is
    // removed.
    int remaining;
    uint8_t error;
};

struct FoundEntry {
    std::string name;
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
};

struct Search {
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

// The whole state of one simulated machine. Assigning Machine{} puts everything in it back to the
// defaults, so new state that must not carry over from test to test belongs here.
struct Machine {
    std::map<char, Drive> drives;
    char current_drive = 'C';
    char switch_char = '/';
    uint16_t release = 0x1460;
    bool release_supported = true;
    bool verify = false;
    bool refuse_memory = false;
    bool break_checking = false;
    bool vector_installed = false;
    uint16_t year = 2001;
    uint8_t month = 3, day = 7, hour = 13, minute = 45, second = 59, hundredths = 0;

    std::array<Handle, kHandleSlots> handles;
    std::vector<Hold> holds;
    // Grows with a successful find_first and is not trimmed, because the slot number stored in a
    // FindData refers to a place in it.
    std::vector<Search> searches;

    std::vector<std::string> lines;
    // The scripts are kept whole and read through an index beside them; an index at the end means
    // the script has run out.
    size_t next_line = 0;
    std::string keys;
    size_t next_key = 0;
    std::string console_input;
    size_t console_input_at = 0;
    std::string aux_input;
    size_t aux_input_at = 0;
    bool aux_one_byte = false;
    std::string console_output;
    int console_column = 0;
    std::string printer_output;
    std::string aux_output;

    std::vector<Fault> faults;
    std::map<char, uint32_t> disk_room;  // drives that fill, and the bytes left
    int break_countdown = 0;
    bool break_at_key = false;
    bool break_at_line = false;

    std::vector<CallRecord> calls;

    uint16_t current_process = 0;
    uint16_t memory_top = 0x9FFF;
    bool grown = false;
    int left_open = 0;  // handles the last run left open at its end
};

Machine machine;
std::array<uint8_t, PSP_SIZE> psp_bytes;
// The memory above the stack while the block is grown.
alignas(16) uint8_t transfer_memory[TRANSFER_BUFFER_BYTES];

// The run in progress, if any: host::exit returns here.
std::jmp_buf* exit_point = nullptr;
int exit_code = 0;

// Throws, so a mistake in a test's setup stops the test right there. Host calls do not use it;
// they report DOS errors instead.
[[noreturn]] void fail_setup(const std::string& message) {
    throw std::invalid_argument("simulated machine: " + message);
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper_string(std::string text) {
    for (char& c : text) c = upper(c);
    return text;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// A root has no name and a null parent, and the null parent is what marks it as a root for resolve
// and canonical.
std::shared_ptr<Node> new_root(char drive) {
    auto root = std::make_shared<Node>();
    root->directory = true;
    root->attributes = 0x10;
    root->drive = drive;
    return root;
}

// Packs years since 1980 in the top 7 bits, then 4 bits of month and 5 of day: 7 March 2001 gives
// 21 << 9 | 3 << 5 | 7 = 0x2A67. Years outside 1980 to 2107 do not fit.
uint16_t clock_date() {
    return static_cast<uint16_t>(((machine.year - 1980) << 9) | (machine.month << 5) | machine.day);
}
// Seconds are stored in steps of two, so an odd second is rounded down: 13:45:59 packs 29, which
// stands for 58.
uint16_t clock_time() {
    return static_cast<uint16_t>((machine.hour << 11) | (machine.minute << 5) |
                                 (machine.second / 2));
}

// --- The record, faults and the break key ------------------------------------

// Every host call starts here: it is recorded, counts towards a break at the
// nth call, and takes a fault injected for its kind (returned, 0 for none).
uint8_t begin_call(Call call, const std::string& name, uint32_t argument) {
    // The record goes in before anything else, because finish and several calls write to
    // calls.back() and rely on it being this call.
    machine.calls.push_back(CallRecord{call, name, argument, 0});
    // The countdown runs over calls of all kinds; once it has reached 0, the first test keeps it
    // from firing again.
    if (machine.break_countdown > 0 && --machine.break_countdown == 0) note_break();
    uint8_t error = 0;
    for (auto it = machine.faults.begin(); it != machine.faults.end();) {
        if (it->call == call && --it->remaining == 0) {
            // If two faults fall due on the same call, the one added first decides the error and
            // both are used up.
            if (error == 0) error = it->error;
            it = machine.faults.erase(it);
            continue;
        }
        ++it;
    }
    return error;
}

// Completes the entry that begin_call made, so no other host call may be recorded between the two.
host::Answer finish(host::Answer answer) {
    machine.calls.back().error = answer.error;
    return answer;
}

host::Answer failure(uint8_t error) {
    return finish({0, error});
}
host::Answer success(uint16_t value) {
    return finish({value, 0});
}

// --- Names -------------------------------------------------------------------

struct Resolved {
    uint8_t error = 0;          // 15, 3, or 0
    Node* directory = nullptr;  // the directory that holds (or would hold) the entry
    std::string component;  // the last component, trailing '.' dropped; empty for a directory path
    std::shared_ptr<Node> node;  // the entry reached, links followed; null when missing
};

Resolved resolve(const std::string& path, int depth = 0);

// Finds the owning pointer for a raw node: the drive's root for a node without a parent, otherwise
// the parent's map entry, which works because the key is the upper-case name.
std::shared_ptr<Node> shared_of(Node* node) {
    if (node->parent == nullptr) return machine.drives[node->drive].root;
    return node->parent->children[upper_string(node->name)];
}

// Follows a link entry to what it reaches; null when the target is missing.
std::shared_ptr<Node> follow(std::shared_ptr<Node> node, int depth) {
    if (!node || node->link.empty()) return node;
    // The depth grows by one for a link, so 16 links in a row are followed and a circle ends in
    // null, which callers see as missing.
    if (depth >= kLinkDepth) return nullptr;
    Resolved target = resolve(node->link, depth + 1);
    if (target.error != 0) return nullptr;
    return target.node;
}

std::string strip_trailing_dots(const std::string& component) {
    // "." and ".." have a meaning of their own and would become empty without this test. Other
    // names lose their dots, so "NAME." finds "NAME".
    if (component == "." || component == "..") return component;
    std::string result = component;
    while (!result.empty() && result.back() == '.') result.pop_back();
    return result;
}

// Walks path from a drive's root or current directory. error tells of a missing drive or a missing
// directory on the way. A missing last entry leaves error at 0 and node null, with directory and
// component filled, which is what a caller needs to create it. depth counts the links followed so
// far.
Resolved resolve(const std::string& path, int depth) {
    Resolved out;
    size_t at = 0;
    char letter = machine.current_drive;
    if (path.size() >= 2 && path[1] == ':') {
        letter = upper(path[0]);
        at = 2;
    }
    auto drive = machine.drives.find(letter);
    if (drive == machine.drives.end()) {
        out.error = kInvalidDrive;
        return out;
    }
    Node* directory = drive->second.current;
    if (at < path.size() && is_separator(path[at])) {
        directory = drive->second.root.get();
        while (at < path.size() && is_separator(path[at])) ++at;
    }

    std::vector<std::string> components;
    std::string piece;
    for (; at < path.size(); ++at) {
        if (is_separator(path[at])) {
            components.push_back(piece);
            piece.clear();
            continue;
        }
        piece += path[at];
    }
    // Pushed even when empty, so there is a last component in every case: "" and "C:" give one
    // empty piece, "A\B" gives "A" and "B".
    components.push_back(piece);

    for (size_t i = 0; i + 1 < components.size(); ++i) {
        const std::string part = strip_trailing_dots(components[i]);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // directory may have been reached through a link, in which case ".." leads to the
            // parent of the link's target. At a root it has no effect.
            if (directory->parent != nullptr) directory = directory->parent;
            continue;
        }
        auto child = directory->children.find(upper_string(part));
        if (child == directory->children.end()) {
            out.error = kPathNotFound;
            return out;
        }
        std::shared_ptr<Node> next = follow(child->second, depth);
        // A file in the middle of a path and a link with a missing target both count as a path not
        // found.
        if (!next || !next->directory) {
            out.error = kPathNotFound;
            return out;
        }
        directory = next.get();
    }

    // A password part (";secret") travels with the name; every password opens.
    std::string named = components.back();
    if (size_t semicolon = named.find(';'); semicolon != std::string::npos) named.resize(semicolon);
    const std::string last = strip_trailing_dots(named);
    // A path such as "C:\", "DIR\" or "." names the directory walked to, so component stays empty
    // and callers that need a name can refuse it.
    if (last.empty() || last == ".") {
        out.directory = directory;
        out.node = shared_of(directory);
        return out;
    }
    if (last == "..") {
        Node* up = directory->parent != nullptr ? directory->parent : directory;
        out.directory = up;
        out.node = shared_of(up);
        return out;
    }
    out.directory = directory;
    out.component = last;
    auto child = directory->children.find(upper_string(last));
    if (child != directory->children.end()) out.node = follow(child->second, depth);
    return out;
}

// The canonical spelling of a node: "C:\DIR\FILE.TXT".
std::string canonical(const Node* node) {
    std::vector<std::string> parts;
    // The names are gathered from the node up to, but not including, the root and then joined in
    // reverse; a root alone gives "C:\" with its separator.
    for (const Node* n = node; n->parent != nullptr; n = n->parent)
        parts.push_back(upper_string(n->name));
    std::string result = std::string(1, node->drive) + ":";
    if (parts.empty()) return result + "\\";
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) result += "\\" + *it;
    return result;
}

// Compares addresses, so it finds an opening of the node whatever name or link it was opened
// through.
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
    return access == 0 || access == 2;
}
bool writes(uint8_t access) {
    return access == 1 || access == 2;
}

// Whether an opening with these sharing rules refuses a user with this access.
// Compatibility opens live with each other; against the sharing modes one
// reading acts as deny-write and one writing as deny-all.
bool denies(uint8_t share, uint8_t access_of_holder, uint8_t other_access) {
    // A compatibility holder is turned into the mode it acts as: 0x10 for one that writes, 0x20
    // for one that reads.
    if (share == 0x00) share = writes(access_of_holder) ? 0x10 : 0x20;
    switch (share) {
        case 0x10:
            return true;
        case 0x20:
            return writes(other_access);
        case 0x30:
            return reads(other_access);
        default:
            return false;
    }
}

// Both sides' rules are applied to the other's access. An existing 0x40 writer and a new 0x20
// reader conflict, because the newcomer refuses writers.
bool conflicts(uint8_t share_a, uint8_t access_a, uint8_t share_b, uint8_t access_b) {
    if (share_a == 0x00 && share_b == 0x00) return false;
    return denies(share_a, access_a, access_b) || denies(share_b, access_b, access_a);
}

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
    for (const Handle& handle : machine.handles) {
        if (handle.kind == HandleKind::file && handle.node.get() == node &&
            (handle.share == 0x10 || handle.share == 0x20))
            return true;
    }
    for (const Hold& hold : machine.holds) {
        if (hold.node.get() == node && (hold.share == 0x10 || hold.share == 0x20)) return true;
    }
    return false;
}

// --- Handles -----------------------------------------------------------------

Handle* handle_of(uint16_t number) {
    if (number >= kHandleSlots) return nullptr;
    Handle& handle = machine.handles[number];
    if (handle.kind == HandleKind::closed) return nullptr;
    return &handle;
}

int free_handle() {
    int open = 0;
    // The five predefined slots are left out of the count and the search, so the lowest number
    // given is 5, even when a predefined handle was closed.
    for (int i = kFirstHandle; i < kHandleSlots; ++i) {
        if (machine.handles[i].kind != HandleKind::closed) ++open;
    }
    if (open >= kMaxOpen) return -1;
    for (int i = kFirstHandle; i < kHandleSlots; ++i) {
        if (machine.handles[i].kind == HandleKind::closed) return i;
    }
    return -1;
}

// Gives begin_call a name to record. It is asked before the handle is checked, so a bad number
// must yield an empty name and not fail.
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
        Handle& handle = machine.handles[i];
        handle = Handle{};
        handle.kind = HandleKind::device;
        handle.device = predefined[i].first;
        handle.name = predefined[i].second;
        handle.access = 2;
        handle.share = 0x40;
    }
}

// --- Console -----------------------------------------------------------------

void console_put(const std::string& bytes) {
    for (char c : bytes) {
        if (c == '\r') {
            machine.console_column = 0;
        } else if (c == '\n') {
            // A line feed moves down and keeps the column.
        } else if (c == '\b') {
            if (machine.console_column > 0) --machine.console_column;
        } else if (c == '\t') {
            // From column 10 the next stop is (10 / 8 + 1) * 8 = 16; from column 8, already a
            // stop, it is 16 too.
            machine.console_column = (machine.console_column / 8 + 1) * 8;
        } else {
            ++machine.console_column;
        }
    }
    machine.console_output += bytes;
}

// A typed character as the console shows it: a tab as blanks to the next
// stop, another control character as '^' and its letter.
void echo_typed(char c) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '\t') {
        // At column 10 this makes 8 - 2 = 6 blanks, and at a stop a full 8.
        std::string blanks(static_cast<size_t>(8 - machine.console_column % 8), ' ');
        console_put(blanks);
        return;
    }
    if (byte < 0x20 || byte == 0x7F) {
        // Flipping bit 6 gives the letter: 0x03 becomes 'C' and 0x7F becomes '?'.
        console_put(std::string{'^', static_cast<char>(byte ^ 0x40)});
        return;
    }
    console_put(std::string(1, c));
}

uint16_t device_read(Device device, uint8_t* buffer, uint16_t count) {
    std::string* source = nullptr;
    size_t* at = nullptr;
    size_t limit = count;
    if (device == Device::con) {
        source = &machine.console_input;
        at = &machine.console_input_at;
        // The console gives at most one line a read.
        size_t lf = source->find('\n', *at);
        // The line feed is included: "AB\n" at index 0 limits the read to 3 bytes. With no line
        // feed ahead, the rest of the script may go in one read.
        if (lf != std::string::npos) limit = std::min(limit, lf + 1 - *at);
    } else if (device == Device::aux || device == Device::com1) {
        source = &machine.aux_input;
        at = &machine.aux_input_at;
        if (machine.aux_one_byte) limit = std::min<size_t>(limit, 1);
    } else {
        return 0;
    }
    size_t n = std::min(limit, source->size() - *at);
    std::memcpy(buffer, source->data() + *at, n);
    *at += n;
    return static_cast<uint16_t>(n);
}

void device_write(Device device, const uint8_t* buffer, uint16_t count) {
    std::string bytes(reinterpret_cast<const char*>(buffer), count);
    switch (device) {
        case Device::con:
            console_put(bytes);
            break;
        case Device::prn:
        case Device::lpt1:
            machine.printer_output += bytes;
            break;
        case Device::aux:
        case Device::com1:
            machine.aux_output += bytes;
            break;
        // Output to the remaining devices is dropped; host::write still reports the full count.
        default:
            break;
    }
}

host::Answer open_device(Device device, const std::string& name, uint8_t access) {
    int number = free_handle();
    if (number < 0) return failure(kTooManyOpenFiles);
    Handle& handle = machine.handles[number];
    handle = Handle{};
    handle.kind = HandleKind::device;
    handle.device = device;
    handle.name = name;
    handle.access = access;
    handle.share = 0x40;
    return success(static_cast<uint16_t>(number));
}

void unpack_clock_into(DateRecord* date) {
    date->year = machine.year;
    date->month = machine.month;
    date->day = machine.day;
    // Zeller's rule shifted so that 0 is Sunday.
    int y = machine.year, m = machine.month;
    // The rule takes January and February as months 13 and 14 of the year before, so that the leap
    // day falls at the year's end.
    if (m < 3) {
        m += 12;
        --y;
    }
    // The divisions drop their remainders. For 7 March 2001 the sum is 7 + 10 + 2001 + 500 - 20 +
    // 5 = 2503, and 2503 % 7 is 4; the next line turns that into 3, a Wednesday.
    const int h = (machine.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;
    date->day_of_week = static_cast<uint8_t>((h + 6) % 7);
}

// Returns the directory at this path, creating it and its missing parents. The recursion shortens
// the path by one component a level and ends at a directory that exists, at the latest the root or
// the current directory.
Node* make_directories(const std::string& given) {
    std::string path = given;
    while (path.size() > 1 && is_separator(path.back()) && path[path.size() - 2] != ':')
        path.pop_back();
    Resolved at = resolve(path);
    if (at.error == kInvalidDrive) fail_setup("no drive for " + path);
    if (at.error == 0 && at.node) {
        if (!at.node->directory) fail_setup("a file stands where a directory goes: " + path);
        return at.node.get();
    }
    // Make the parents first, then this one.
    size_t cut = path.find_last_of("\\/");
    std::string parent = cut == std::string::npos
                             ? path.substr(0, path.size() >= 2 && path[1] == ':' ? 2 : 0)
                             : path.substr(0, cut + 1);
    Node* directory =
        parent.empty() ? machine.drives[machine.current_drive].current : make_directories(parent);
    // The parent exists by now, so this lookup gives the component that the first one may not have
    // reached.
    Resolved again = resolve(path);
    if (again.node) return again.node.get();
    auto node = std::make_shared<Node>();
    node->directory = true;
    node->name = again.component;
    node->drive = directory->drive;
    node->attributes = 0x10;
    node->date = 0x2A67;
    node->time = 0x6DBD;
    node->parent = directory;
    directory->children[upper_string(again.component)] = node;
    return node.get();
}

// Gives the directory that is to hold path's last component and creates it when needed. The
// separator stays in the cut, so "C:\F" yields "C:\" and not "C:".
Node* parent_for_setup(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) {
        Resolved at = resolve(path);
        if (at.error != 0) fail_setup("no drive for " + path);
        return at.directory;
    }
    return make_directories(path.substr(0, cut + 1));
}

// A file written through this handle takes the clock's stamp, unless the
// stamp was set after the last write.
void release_handle(Handle& handle) {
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

// A break still pending when a process ends goes with it, and one left by an
// earlier test must not reach the next. The handler lets a break go while
// another process is current, so it is polled away under another process,
// leaving no trace in the record or the countdowns.
void drop_pending_break() {
    // These are saved because polling may make host calls, which would add records, run down the
    // break count and use up faults.
    const uint16_t saved_process = machine.current_process;
    const size_t recorded = machine.calls.size();
    const int countdown = machine.break_countdown;
    const std::vector<Fault> faults = machine.faults;
    // The number just has to differ from the program's own segment, so the second value is used
    // when the first happens to be that segment.
    machine.current_process = startup_record.psp_segment == 0x2222 ? 0x3333 : 0x2222;
    poll_break();
    machine.current_process = saved_process;
    // Cut back by index, since an iterator taken before the poll could have been invalidated when
    // the list grew.
    machine.calls.erase(machine.calls.begin() + static_cast<std::ptrdiff_t>(recorded),
                        machine.calls.end());
    machine.break_countdown = countdown;
    machine.faults = faults;
}

[[noreturn]] void end_run(int code) {
    if (exit_point == nullptr) {
        std::fprintf(stderr, "simulated machine: the program ended (exit code %d) outside a run\n",
                     code);
        std::abort();
    }
    exit_code = code;
    // The end of the process closes what the program left open, as DOS does;
    // the count stays visible to the test.
    machine.left_open = handles_open_now();
    // Released and not just cleared, so that written files still get their stamp.
    for (int i = kFirstHandle; i < kHandleSlots; ++i) release_handle(machine.handles[i]);
    set_predefined_handles();
    drop_pending_break();
    // Does not return: setjmp in the run yields 1, which keeps the frame from being started a
    // second time.
    std::longjmp(*exit_point, 1);
}

void set_startup_record() {
    startup_record.psp_segment = kPspSegment;
    // Both sizes count paragraphs from the PSP: the distance to the data segment plus the top of
    // the stack, or plus the whole segment when grown.
    startup_record.resident_paragraphs =
        static_cast<uint16_t>(kDataSegment - kPspSegment + STACK_TOP_PARAGRAPHS);
    startup_record.grown_paragraphs =
        static_cast<uint16_t>(kDataSegment - kPspSegment + SEGMENT_PARAGRAPHS);
}

void (*routine_to_run)() = nullptr;

// The frame of a routine run as a command: it stays active while the routine
// runs, so the resume point recorded in it is valid.
void routine_frame() {
    clear_program_data();
    set_startup_record();
    initialise_program();
    // A nonzero answer means control came back through the resume point, so the routine is not run
    // again and the run ends with exit code 1.
    if (save_context(&resume_point) != 0) sys_exit(1);
    routine_to_run();
    sys_exit(0);
}

}  // namespace

// --- Settings ------------------------------------------------------------------

void reset() {
    // Done while the old machine still stands, because it saves and restores the calls and faults
    // that the next line clears.
    drop_pending_break();
    machine = Machine{};
    machine.drives['C'].root = new_root('C');
    machine.drives['C'].current = machine.drives['C'].root.get();
    set_predefined_handles();
    psp_bytes.fill(0);
    exit_code = 0;
}

void set_switch_char(char ch) {
    machine.switch_char = ch;
}
void set_release(uint16_t word) {
    machine.release = word;
    machine.release_supported = true;
}
void set_release_unsupported() {
    machine.release_supported = false;
}
void set_current_drive(char letter) {
    const char drive = upper(letter);
    if (machine.drives.find(drive) == machine.drives.end())
        fail_setup(std::string("no drive ") + drive);
    machine.current_drive = drive;
}
void set_verify_flag(bool on) {
    machine.verify = on;
}
bool verify_flag() {
    return machine.verify;
}
void refuse_memory(bool refuse) {
    machine.refuse_memory = refuse;
}
void set_clock(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
               uint8_t second, uint8_t hundredths) {
    machine.year = year;
    machine.month = month;
    machine.day = day;
    machine.hour = hour;
    machine.minute = minute;
    machine.second = second;
    machine.hundredths = hundredths;
}

// --- Drives, directories and files ----------------------------------------------

void add_drive(char letter) {
    const char drive = upper(letter);
    // A drive that is already there keeps its files and its current directory.
    if (machine.drives.count(drive) != 0) return;
    machine.drives[drive].root = new_root(drive);
    machine.drives[drive].current = machine.drives[drive].root.get();
}

void set_current_directory(char drive, const std::string& path) {
    const char letter = upper(drive);
    if (machine.drives.count(letter) == 0) fail_setup(std::string("no drive ") + letter);
    std::string full = std::string(1, letter) + ":" + path;
    if (path.empty() || !is_separator(path[0])) full = std::string(1, letter) + ":\\" + path;
    Resolved at = resolve(full);
    if (at.error != 0 || !at.node || !at.node->directory) fail_setup("no directory " + full);
    machine.drives[letter].current = at.node.get();
}

void make_dir(const std::string& path, uint8_t attributes) {
    Node* node = make_directories(path);
    node->attributes = static_cast<uint8_t>(attributes | 0x10);
}

void put_file(const std::string& path, const std::string& bytes, uint8_t attributes, uint16_t date,
              uint16_t time) {
    Node* directory = parent_for_setup(path);
    Resolved at = resolve(path);
    if (at.error != 0 || at.component.empty()) fail_setup("cannot put a file at " + path);
    // The limit leaves room for the terminating zero in FindData's name field; a longer name would
    // come out of a search cut short.
    if (at.component.size() >= FIND_NAME_SIZE) fail_setup("name too long: " + path);
    if (at.node && at.node->directory) fail_setup("a directory stands at " + path);
    std::shared_ptr<Node> node = at.node;
    if (!node) {
        node = std::make_shared<Node>();
        node->name = at.component;
        node->drive = directory->drive;
        node->parent = directory;
        directory->children[upper_string(at.component)] = node;
    }
    // The stamp comes from the caller and not from the clock. A fault set by read_fails_at on an
    // existing node stays, whereas host::create clears it.
    node->bytes = bytes;
    node->attributes = static_cast<uint8_t>(attributes & ~0x10);
    node->date = date;
    node->time = time;
}

// Gives a copy, so later writes do not show in it; nullopt covers a missing path, a link with no
// target and a directory alike.
std::optional<File> file(const std::string& path) {
    Resolved at = resolve(path);
    if (at.error != 0 || !at.node || at.node->directory) return std::nullopt;
    return File{at.node->bytes, at.node->attributes, at.node->date, at.node->time};
}

bool exists(const std::string& path) {
    Resolved at = resolve(path);
    return at.error == 0 && at.node != nullptr;
}

std::vector<std::string> list_dir(const std::string& path) {
    Resolved at = resolve(path);
    std::vector<std::string> names;
    if (at.error != 0 || !at.node || !at.node->directory) return names;
    // The order is that of the upper-case keys, while the names come back as stored.
    for (const auto& [key, child] : at.node->children) names.push_back(child->name);
    return names;
}

void hold_open(const std::string& path, Share share, bool write_access) {
    Resolved at = resolve(path);
    if (at.error != 0 || !at.node || at.node->directory) fail_setup("no file to hold: " + path);
    // The hold keeps the node alive and takes part in the sharing checks until release_holds or
    // reset.
    machine.holds.push_back(
        Hold{at.node, static_cast<uint8_t>(write_access ? 2 : 0), static_cast<uint8_t>(share)});
}

void release_holds() {
    machine.holds.clear();
}

void add_link(const std::string& link, const std::string& target) {
    std::string absolute = target;
    // "\X" takes the current drive, giving "C:\X". "X" is appended to the current directory with
    // one separator, so "C:\" gives "C:\X" and "C:\DIR" gives "C:\DIR\X".
    if (absolute.size() < 2 || absolute[1] != ':') {
        const std::string here = canonical(machine.drives[machine.current_drive].current);
        if (!absolute.empty() && is_separator(absolute[0]))
            absolute = here.substr(0, 2) + absolute;
        else
            absolute = here + (here.back() == '\\' ? "" : "\\") + absolute;
    }
    Node* directory = parent_for_setup(link);
    Resolved at = resolve(link);
    if (at.error != 0 || at.component.empty()) fail_setup("cannot put a link at " + link);
    auto node = std::make_shared<Node>();
    node->name = at.component;
    node->drive = directory->drive;
    node->parent = directory;
    node->link = absolute;
    directory->children[upper_string(at.component)] = node;
}

// --- Console and devices ----------------------------------------------------------

void script_lines(const std::vector<std::string>& lines) {
    // Replaces what was left of an earlier script, hence the index starts over.
    machine.lines = lines;
    machine.next_line = 0;
}
void script_keys(const std::string& keys) {
    machine.keys = keys;
    machine.next_key = 0;
}
void script_console_input(const std::string& bytes) {
    machine.console_input = bytes;
    machine.console_input_at = 0;
}
void script_aux_input(const std::string& bytes, bool one_byte) {
    machine.aux_input = bytes;
    machine.aux_input_at = 0;
    machine.aux_one_byte = one_byte;
}
std::string console_output() {
    return machine.console_output;
}
std::string printer_output() {
    return machine.printer_output;
}
std::string aux_output() {
    return machine.aux_output;
}

// --- Faults --------------------------------------------------------------------------

void fail_call(Call call, int nth, uint8_t dos_error) {
    // Counting starts at the next call after this one. A count of 0 would step to -1 and not meet
    // the test for 0 in begin_call.
    if (nth < 1) fail_setup("fail_call counts from 1");
    machine.faults.push_back(Fault{call, nth, dos_error});
}
void disk_fills_after(char drive, uint32_t bytes) {
    // A later call for the same drive replaces the limit, and host::write takes from it as bytes
    // go out.
    machine.disk_room[upper(drive)] = bytes;
}
// Tied to the node and not to a handle, so it holds for every handle on the file until
// host::create clears it.
void read_fails_at(const std::string& path, uint32_t offset, uint8_t dos_error) {
    Resolved at = resolve(path);
    if (at.error != 0 || !at.node || at.node->directory) fail_setup("no file to fail: " + path);
    at.node->read_fault = true;
    at.node->fault_offset = offset;
    at.node->fault_error = dos_error;
}
void break_at_call(int nth) {
    // Counts from the next host call: 1 breaks at that call, and 0 turns the countdown off.
    machine.break_countdown = nth;
}
void break_at_next_key() {
    machine.break_at_key = true;
}
void break_at_next_line() {
    machine.break_at_line = true;
}

// --- Record ------------------------------------------------------------------------------

const std::vector<CallRecord>& calls() {
    // A live reference: later host calls may move the records and reset empties the list, so copy
    // an entry to keep it.
    return machine.calls;
}
int count_calls(Call call) {
    return static_cast<int>(std::count_if(machine.calls.begin(), machine.calls.end(),
                                          [call](const CallRecord& r) { return r.call == call; }));
}
int open_handles() {
    // end_run closes the program's handles but notes their number in left_open first, so a leak
    // still shows after the run.
    return handles_open_now() + machine.left_open;
}

const char* call_name(Call call) {
    // There is no default label, so a compiler can warn when a new Call lacks a case; a value
    // outside the list falls through to "?".
    switch (call) {
        case Call::get_drive:
            return "get_drive";
        case Call::create:
            return "create";
        case Call::open:
            return "open";
        case Call::close:
            return "close";
        case Call::read:
            return "read";
        case Call::write:
            return "write";
        case Call::remove:
            return "remove";
        case Call::seek:
            return "seek";
        case Call::attributes:
            return "attributes";
        case Call::find_first:
            return "find_first";
        case Call::find_next:
            return "find_next";
        case Call::file_time:
            return "file_time";
        case Call::true_name:
            return "true_name";
        case Call::get_date:
            return "get_date";
        case Call::get_time:
            return "get_time";
        case Call::get_switch_char:
            return "get_switch_char";
        case Call::set_verify:
            return "set_verify";
        case Call::get_verify:
            return "get_verify";
        case Call::set_break_checking:
            return "set_break_checking";
        case Call::line_input:
            return "line_input";
        case Call::key_input:
            return "key_input";
        case Call::host_release:
            return "host_release";
        case Call::exit:
            return "exit";
        case Call::resize_block:
            return "resize_block";
        case Call::current_process:
            return "current_process";
        case Call::install_break_vector:
            return "install_break_vector";
    }
    return "?";
}

// --- Added settings and views ---------------------------------------------------------

void set_current_process(uint16_t psp_segment) {
    machine.current_process = psp_segment;
}
void set_memory_top(uint16_t paragraph) {
    machine.memory_top = paragraph;
}
const uint8_t* psp() {
    return psp_bytes.data();
}
bool memory_grown() {
    return machine.grown;
}
bool break_checking() {
    return machine.break_checking;
}
bool break_vector_installed() {
    return machine.vector_installed;
}

// --- Running the program -----------------------------------------------------------------

Run run(const std::string& tail) {
    // A second run would overwrite exit_point and leave the outer one without its way back.
    if (exit_point != nullptr) fail_setup("a run is already in progress");
    psp_bytes.fill(0);
    psp_bytes[0] = 0xCD;  // INT 20h, as DOS lays it
    psp_bytes[1] = 0x20;
    // Low byte first: a memory top of 0x9FFF is stored as FF 9F.
    psp_bytes[PSP_MEMORY_TOP] = static_cast<uint8_t>(machine.memory_top & 0xFF);
    psp_bytes[PSP_MEMORY_TOP + 1] = static_cast<uint8_t>(machine.memory_top >> 8);
    // A DOS command line holds at most 127 characters of tail.
    const size_t length = std::min<size_t>(tail.size(), PSP_SIZE - PSP_TAIL);
    psp_bytes[PSP_TAIL_LENGTH] = static_cast<uint8_t>(length);
    std::memcpy(psp_bytes.data() + PSP_TAIL, tail.data(), length);
    // A tail that fills the area leaves no room for the carriage return, so it is left out then.
    if (PSP_TAIL + length < PSP_SIZE) psp_bytes[PSP_TAIL + length] = '\r';

    // Console output adds up over runs, so this marks where the new run's part begins. Set before
    // setjmp and left unchanged, it still holds its value after the jump.
    const size_t output_start = machine.console_output.size();
    machine.left_open = 0;
    std::jmp_buf point;
    // point lives in this function's frame, so exit_point must be cleared before the function
    // returns, or a later exit would jump into a dead frame.
    exit_point = &point;
    if (setjmp(point) == 0) program_entry(psp_bytes.data(), kPspSegment, kDataSegment);
    exit_point = nullptr;
    return Run{machine.console_output.substr(output_start), exit_code};
}

// Starts a single routine through routine_frame in the same way as run, but leaves the PSP bytes
// as they are.
Run run_routine(void (*routine)()) {
    if (exit_point != nullptr) fail_setup("a run is already in progress");
    routine_to_run = routine;
    const size_t output_start = machine.console_output.size();
    machine.left_open = 0;
    std::jmp_buf point;
    exit_point = &point;
    if (setjmp(point) == 0) routine_frame();
    exit_point = nullptr;
    return Run{machine.console_output.substr(output_start), exit_code};
}

// Sets the program up without starting it. No exit point is set here, so a host::exit outside a
// run ends in the abort of end_run.
void enter_program() {
    machine.left_open = 0;
    clear_program_data();
    set_startup_record();
    initialise_program();
}

std::string escaped(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            // Doubled, so that a real backslash cannot be mistaken for the start of an escape.
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace sim

// --- The host calls -------------------------------------------------------------------------

namespace host {

using sim::Call;
using namespace sim;

uint8_t get_drive() {
    (void)begin_call(Call::get_drive, "", 0);
    // Drives count from 0 here, so 'C' gives 2. The answer goes into the record afterwards in
    // place of the 0 passed above.
    const auto drive = static_cast<uint8_t>(machine.current_drive - 'A');
    machine.calls.back().argument = drive;
    return drive;
}

Answer create(const char* name, uint16_t attributes) {
    if (uint8_t fault = begin_call(Call::create, name, attributes)) return failure(fault);
    if (Device device = hostshared::device_of(name); device != Device::none)
        return open_device(device, name, 2);
    Resolved at = resolve(name);
    if (at.error != 0) return failure(at.error);
    if (at.component.empty() || (at.node && at.node->directory)) return failure(kAccessDenied);
    if (hostshared::has_wildcard(at.component.c_str())) return failure(kPathNotFound);
    if (at.component.size() >= FIND_NAME_SIZE) return failure(kPathNotFound);
    std::shared_ptr<Node> node = at.node;
    if (node) {
        // Both refusals come before anything changes, since create empties an existing file.
        if (node->attributes & kAttrReadOnly) return failure(kAccessDenied);
        if (truncation_refused(node.get())) return failure(kSharingViolation);
    }
    // The slot is found before the file is made or emptied, so running out of handles leaves the
    // tree as it was.
    const int number = free_handle();
    if (number < 0) return failure(kTooManyOpenFiles);
    if (!node) {
        node = std::make_shared<Node>();
        node->name = at.component;
        node->drive = at.directory->drive;
        node->parent = at.directory;
        at.directory->children[upper_string(at.component)] = node;
    }
    node->bytes.clear();
    node->read_fault = false;
    // The low three bits of the request are kept, the rest are dropped and the archive bit is
    // added.
    node->attributes = static_cast<uint8_t>((attributes & 0x07) | kAttrArchive);
    node->date = clock_date();
    node->time = clock_time();

    Handle& handle = machine.handles[number];
    handle = Handle{};
    handle.kind = HandleKind::file;
    handle.node = node;
    handle.name = name;
    handle.access = 2;
    // A compatibility writer acts as deny-all, so while this handle stands the file can be opened
    // again in compatibility mode but in no other.
    handle.share = 0x00;
    return success(static_cast<uint16_t>(number));
}

Answer open(const char* name, uint8_t mode) {
    if (uint8_t fault = begin_call(Call::open, name, mode)) return failure(fault);
    // Mode 0x42 splits into access 2 and share 0x40. The remaining bits are not looked at.
    const uint8_t access = mode & 0x07;
    const uint8_t share = mode & 0x70;
    if (access > 2 || share > 0x40) return failure(kInvalidAccessCode);
    if (Device device = hostshared::device_of(name); device != Device::none)
        return open_device(device, name, access);
    Resolved at = resolve(name);
    if (at.error != 0) return failure(at.error);
    if (hostshared::has_wildcard(at.component.c_str())) return failure(kFileNotFound);
    if (!at.node) return failure(kFileNotFound);
    if (at.node->directory) return failure(kAccessDenied);
    if (writes(access) && (at.node->attributes & kAttrReadOnly)) return failure(kAccessDenied);
    // Checked before the slot is filled, so the new opening is weighed against the others and not
    // against itself.
    if (sharing_refuses(at.node.get(), access, share)) return failure(kSharingViolation);
    const int number = free_handle();
    if (number < 0) return failure(kTooManyOpenFiles);
    Handle& handle = machine.handles[number];
    handle = Handle{};
    handle.kind = HandleKind::file;
    // For a link this is the target. The handle shares ownership, so the node lives at least as
    // long as the handle.
    handle.node = at.node;
    handle.name = name;
    handle.access = access;
    handle.share = share;
    return success(static_cast<uint16_t>(number));
}

Answer close(uint16_t number) {
    // The name is read for the record before release_handle clears it. An injected fault leaves
    // the handle open.
    if (uint8_t fault = begin_call(Call::close, handle_name(number), number)) return failure(fault);
    Handle* handle = handle_of(number);
    if (handle == nullptr) return failure(kInvalidHandle);
    release_handle(*handle);
    return success(0);
}

Answer read(uint16_t number, void* buffer, uint16_t count) {
    if (uint8_t fault = begin_call(Call::read, handle_name(number), count)) return failure(fault);
    Handle* handle = handle_of(number);
    if (handle == nullptr) return failure(kInvalidHandle);
    if (!reads(handle->access)) return failure(kAccessDenied);
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (handle->kind == HandleKind::device)
        return success(device_read(handle->device, bytes, count));
    Node& node = *handle->node;
    const uint32_t size = static_cast<uint32_t>(node.bytes.size());
    // A position at or past the end makes end equal to it, and the read gives 0 bytes. With size
    // 10, position 8 and count 5, end is 10.
    uint32_t end = handle->position >= size ? handle->position
                                            : std::min<uint32_t>(size, handle->position + count);
    if (node.read_fault) {
        if (handle->position >= node.fault_offset) return failure(node.fault_error);
        // The read stops short of the fault and succeeds; the next one starts at the fault and
        // fails. With the fault at 9 and position 8, one byte comes first.
        end = std::min(end, node.fault_offset);
    }
    const uint32_t n = end - std::min(end, handle->position);
    if (n > 0) std::memcpy(bytes, node.bytes.data() + handle->position, n);
    handle->position += n;
    return success(static_cast<uint16_t>(n));
}

Answer write(uint16_t number, const void* buffer, uint16_t count) {
    if (uint8_t fault = begin_call(Call::write, handle_name(number), count)) return failure(fault);
    Handle* handle = handle_of(number);
    if (handle == nullptr) return failure(kInvalidHandle);
    if (!writes(handle->access)) return failure(kAccessDenied);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (handle->kind == HandleKind::device) {
        device_write(handle->device, bytes, count);
        return success(count);
    }
    Node& node = *handle->node;
    // Set before the bytes go out, so a write of nothing, or one cut to 0 bytes, still gets the
    // file stamped at close.
    handle->written = true;
    handle->stamped_after_write = false;
    if (count == 0) {
        // A write of nothing sets the file's size to the position.
        node.bytes.resize(handle->position);
        return success(0);
    }
    uint16_t n = count;
    auto room = machine.disk_room.find(node.drive);
    if (room != machine.disk_room.end()) {
        // A full disk is reported as success with a short count, not as an error: with 100 bytes
        // left a write of 150 gives 100, and the next one 0. Bytes written over old ones use up
        // room too.
        n = static_cast<uint16_t>(std::min<uint32_t>(n, room->second));
        room->second -= n;
    }
    // A write far beyond any file this disk could hold finds it full.
    const uint64_t end = static_cast<uint64_t>(handle->position) + n;
    if (end > kDiskBytes)
        n = static_cast<uint16_t>(kDiskBytes - std::min<uint64_t>(kDiskBytes, handle->position));
    // Leaves before the resize, so a full disk does not stretch a file whose position lies past
    // its end.
    if (n == 0) return success(0);
    // A gap left by a seek past the end is filled with zero bytes.
    if (node.bytes.size() < handle->position + n) node.bytes.resize(handle->position + n, '\0');
    std::memcpy(node.bytes.data() + handle->position, bytes, n);
    handle->position += n;
    return success(n);
}

Answer remove(const char* name) {
    if (uint8_t fault = begin_call(Call::remove, name, 0)) return failure(fault);
    if (hostshared::device_of(name) != Device::none) return failure(kAccessDenied);
    Resolved at = resolve(name);
    if (at.error != 0) return failure(at.error);
    if (at.component.empty()) return failure(kAccessDenied);
    if (hostshared::has_wildcard(at.component.c_str())) return failure(kFileNotFound);
    // resolve has already followed links in at.node, so the entry itself is looked up by its key.
    auto entry = at.directory->children.find(upper_string(at.component));
    if (entry == at.directory->children.end()) return failure(kFileNotFound);
    // A link goes, not what it reaches.
    std::shared_ptr<Node> node = entry->second;
    if (node->link.empty()) {
        if (node->directory) return failure(kAccessDenied);
        if (node->attributes & kAttrReadOnly) return failure(kAccessDenied);
        if (is_open(node.get())) return failure(kSharingViolation);
    }
    at.directory->children.erase(entry);
    return success(0);
}

Answer seek(uint16_t number, uint32_t offset, uint8_t method, uint32_t* position) {
    if (uint8_t fault = begin_call(Call::seek, handle_name(number), offset)) return failure(fault);
    Handle* handle = handle_of(number);
    if (handle == nullptr) return failure(kInvalidHandle);
    if (method > 2) return failure(kInvalidFunction);
    if (handle->kind == HandleKind::device) {
        *position = 0;
        return success(0);
    }
    uint32_t base = 0;
    // Method 0 counts from the start, 1 from the position and 2 from the end.
    if (method == 1) base = handle->position;
    if (method == 2) base = static_cast<uint32_t>(handle->node->bytes.size());
    // A negative offset arrives as its two's complement: base 10 plus 0xFFFFFFFE wraps to 8. The
    // result is not held against the file's size.
    handle->position = base + offset;  // 32-bit arithmetic, as DOS keeps it
    *position = handle->position;
    // The Answer's value has 16 bits, so the full position goes out through the pointer.
    return success(static_cast<uint16_t>(handle->position & 0xFFFF));
}

Answer attributes(const char* name, uint16_t attributes, uint8_t function) {
    // The record packs the function above the attributes, so setting 0x20 shows as 0x10020.
    if (uint8_t fault = begin_call(Call::attributes, name, (function << 16) | attributes))
        return failure(fault);
    if (function > 1) return failure(kInvalidFunction);
    if (hostshared::device_of(name) != Device::none) return success(0);
    Resolved at = resolve(name);
    if (at.error != 0) return failure(at.error);
    if (hostshared::has_wildcard(at.component.c_str())) return failure(kFileNotFound);
    if (!at.node) return failure(kFileNotFound);
    Node& node = *at.node;
    if (function == 0)
        return success(node.directory ? static_cast<uint16_t>(node.attributes | 0x10)
                                      : node.attributes);
    // The volume bit is refused for both kinds and the directory bit for files, so a file cannot
    // turn into a directory. A directory may be given its own bit again.
    if (attributes & (kAttrVolume | (node.directory ? 0 : kAttrDirectory)))
        return failure(kAccessDenied);
    // A directory keeps its directory bit.
    node.attributes = static_cast<uint8_t>((attributes & 0x27) | (node.directory ? 0x10 : 0));
    return success(0);
}

namespace {

// Fills the area with the next entry of its search.
Answer find_next_entry(FindData* area) {
    uint32_t slot = 0;
    std::memcpy(&slot, area->reserved, sizeof slot);
    // Slots count from 1, so a zeroed area holds no search, and the upper bound keeps a number
    // from before a reset from indexing past the list.
    if (slot == 0 || slot > machine.searches.size()) return failure(kNoMoreFiles);
    Search& search = machine.searches[slot - 1];
    if (search.next >= search.entries.size()) return failure(kNoMoreFiles);
    // The index moves on here, so the next call on the same area gets the next match.
    const FoundEntry& entry = search.entries[search.next++];
    area->attributes = entry.attributes;
    // The area keeps its numbers low byte first in byte arrays, so they are split by hand: 0x2A67
    // becomes 67 2A.
    area->time[0] = static_cast<uint8_t>(entry.time & 0xFF);
    area->time[1] = static_cast<uint8_t>(entry.time >> 8);
    area->date[0] = static_cast<uint8_t>(entry.date & 0xFF);
    area->date[1] = static_cast<uint8_t>(entry.date >> 8);
    for (int i = 0; i < 4; ++i) area->size[i] = static_cast<uint8_t>(entry.size >> (8 * i));
    const size_t n = std::min<size_t>(entry.name.size(), FIND_NAME_SIZE - 1);
    std::memcpy(area->name, entry.name.data(), n);
    area->name[n] = '\0';
    return success(0);
}

}  // namespace

Answer find_first(const char* pattern, uint16_t attributes, FindData* area) {
    if (uint8_t fault = begin_call(Call::find_first, pattern, attributes)) return failure(fault);
    Search search;
    if (Device device = hostshared::device_of(pattern); device != Device::none) {
        search.entries.push_back(
            FoundEntry{hostshared::device_name(device), 0, clock_time(), clock_date(), 0});
    } else {
        Resolved at = resolve(pattern);
        if (at.error != 0) return failure(at.error);
        if (at.component.empty()) return failure(kFileNotFound);
        // The matches are copied now, so files made or removed during the search do not change it.
        // They come in the order of the upper-case names.
        for (const auto& [key, child] : at.directory->children) {
            if (!hostshared::wildcard_match(at.component.c_str(), child->name.c_str())) continue;
            // A link shows under its own name with the attributes, stamp and size of what it
            // reaches; one with a missing target is left out.
            std::shared_ptr<Node> target = follow(child, 0);
            if (!target) continue;
            const uint8_t attrs = target->directory
                                      ? static_cast<uint8_t>(target->attributes | 0x10)
                                      : target->attributes;
            if (!hostshared::search_admits(attrs, attributes)) continue;
            search.entries.push_back(FoundEntry{child->name, attrs, target->time, target->date,
                                                static_cast<uint32_t>(target->bytes.size())});
        }
    }
    // An empty search is not stored, so it uses up no slot and leaves the area untouched.
    if (search.entries.empty()) return failure(kFileNotFound);
    machine.searches.push_back(std::move(search));
    // Taken after the push, so the first search gets slot 1.
    const uint32_t slot = static_cast<uint32_t>(machine.searches.size());
    std::memset(area->reserved, 0, sizeof area->reserved);
    std::memcpy(area->reserved, &slot, sizeof slot);
    return find_next_entry(area);
}

Answer find_next(FindData* area) {
    if (uint8_t fault = begin_call(Call::find_next, "", 0)) return failure(fault);
    return find_next_entry(area);
}

Answer file_time(uint8_t function, uint16_t number, uint16_t* time, uint16_t* date) {
    if (uint8_t fault = begin_call(Call::file_time, handle_name(number), (function << 16) | number))
        return failure(fault);
    Handle* handle = handle_of(number);
    if (handle == nullptr) return failure(kInvalidHandle);
    if (function > 1) return failure(kInvalidFunction);
    // A device gives the clock's time for a query and accepts a setting without effect.
    if (handle->kind == HandleKind::device) {
        if (function == 0) {
            *time = clock_time();
            *date = clock_date();
        }
        return success(0);
    }
    if (function == 0) {
        *time = handle->node->time;
        *date = handle->node->date;
        return success(0);
    }
    handle->node->time = *time;
    handle->node->date = *date;
    // Keeps release_handle from replacing this stamp; a later write clears the flag and the clock
    // applies again.
    handle->stamped_after_write = true;
    return success(0);
}

// Spells name in full, with links followed, and adds the result to the record. A missing last
// component is no error, so a file yet to be made has a true name as well.
Answer true_name(const char* name, char* out) {
    if (uint8_t fault = begin_call(Call::true_name, name, 0)) return failure(fault);
    std::string result;
    if (Device device = hostshared::device_of(name); device != Device::none) {
        // A device reads as the current drive, '/' and its name.
        result = std::string(1, machine.current_drive) + ":/" + hostshared::device_name(device);
    } else {
        Resolved at = resolve(name);
        if (at.error != 0) return failure(at.error);
        if (at.node) {
            result = canonical(at.node.get());
        } else {
            result = canonical(at.directory);
            // canonical ends in a separator for a root alone, so "C:\" is left as it is and
            // "C:\DIR" gets one.
            if (result.back() != '\\') result += '\\';
            result += upper_string(at.component);
        }
    }
    // The terminating zero has to fit as well; when it does not, out is left untouched.
    if (result.size() >= TRUE_NAME_SIZE) return failure(kPathNotFound);
    std::memcpy(out, result.c_str(), result.size() + 1);
    machine.calls.back().name += " -> " + result;
    return success(0);
}

// There is no way to report an error here, so an injected fault is used up without effect.
void get_date(DateRecord* date) {
    (void)begin_call(Call::get_date, "", 0);
    unpack_clock_into(date);
}

void get_time(TimeRecord* time) {
    (void)begin_call(Call::get_time, "", 0);
    time->hour = machine.hour;
    time->minute = machine.minute;
    time->second = machine.second;
    time->hundredths = machine.hundredths;
}

uint8_t get_switch_char() {
    (void)begin_call(Call::get_switch_char, "", static_cast<uint8_t>(machine.switch_char));
    return static_cast<uint8_t>(machine.switch_char);
}

void set_verify(uint8_t on) {
    (void)begin_call(Call::set_verify, "", on);
    machine.verify = on != 0;
}

uint8_t get_verify() {
    (void)begin_call(Call::get_verify, "", machine.verify ? 1 : 0);
    return machine.verify ? 1 : 0;
}

void set_break_checking(uint8_t on) {
    (void)begin_call(Call::set_break_checking, "", on);
    machine.break_checking = on != 0;
}

namespace {

// buffer[0] holds the room for text and closing carriage return, buffer[1] takes the length and
// the text starts at buffer[2]. A script that has run out gives an empty line, and a break uses up
// no scripted line.
uint16_t line_input(uint8_t* buffer) {
    const uint8_t capacity = buffer[0];
    std::string line;
    // The break key ends the input: nothing typed, nothing echoed.
    const bool broken = machine.break_at_line;
    if (broken) {
        machine.break_at_line = false;
        note_break();
    } else if (machine.next_line < machine.lines.size()) {
        line = machine.lines[machine.next_line++];
    }
    const size_t room = capacity == 0 ? 0 : capacity - 1u;
    // With a capacity of 10 at most 9 characters are taken, so the carriage return lands at index
    // 11 at the latest. Larger capacities stop at kLineTaken.
    if (line.size() > std::min(room, kLineTaken)) line.resize(std::min(room, kLineTaken));
    machine.calls.back().name = line;
    // There is no room even for a carriage return, so nothing is written to the buffer.
    if (capacity == 0) return 0x0A00;
    buffer[1] = static_cast<uint8_t>(line.size());
    std::memcpy(buffer + 2, line.data(), line.size());
    buffer[2 + line.size()] = '\r';
    if (broken) return 0x0A00;
    for (char c : line) echo_typed(c);
    // The console shows the return without a line feed, which puts the column back to 0.
    console_put("\r");
    return 0x0A00;
}

uint16_t key_input() {
    // When the keys run out the answer is a carriage return, so a program that waits for a key
    // goes on.
    uint8_t key = 13;
    if (machine.break_at_key) {
        machine.break_at_key = false;
        note_break();
        key = 0;
    } else if (machine.next_key < machine.keys.size()) {
        key = static_cast<uint8_t>(machine.keys[machine.next_key++]);
    }
    machine.calls.back().name = std::string(1, static_cast<char>(key));
    // The function number goes in the high byte and the key in the low one: 'Y', 0x59, gives
    // 0x0859.
    return static_cast<uint16_t>(0x0800 | key);
}

}  // namespace

uint16_t call(uint8_t function, void* argument) {
    if (function == 0x0A) {
        (void)begin_call(Call::line_input, "", function);
        return line_input(static_cast<uint8_t*>(argument));
    }
    if (function == 0x08) {
        (void)begin_call(Call::key_input, "", function);
        return key_input();
    }
    // Other function numbers give 0 and are not recorded.
    return 0;
}

Answer get_host_release() {
    if (uint8_t fault = begin_call(Call::host_release, "", 0)) return failure(fault);
    if (!machine.release_supported) return failure(kInvalidFunction);
    return success(machine.release);
}

void exit(uint8_t code) {
    (void)begin_call(Call::exit, "", code);
    // Does not return. drop_pending_break removes the records it adds, so the exit stays the last
    // record of the run.
    end_run(code);
}

Answer resize_block(uint16_t block, uint16_t paragraphs, uint16_t resident_paragraphs,
                    uint8_t** above_stack) {
    if (uint8_t fault = begin_call(Call::resize_block, "", paragraphs)) return failure(fault);
    (void)block;
    // Giving memory back succeeds even while refuse_memory is set, and above_stack is not written.
    if (paragraphs <= resident_paragraphs) {
        machine.grown = false;
        return success(0);
    }
    // A paragraph is 16 bytes, so 0x100 paragraphs beyond the resident ones ask for 0x1000 bytes.
    const uint32_t wanted = static_cast<uint32_t>(paragraphs - resident_paragraphs) * 16u;
    if (machine.refuse_memory || wanted > sizeof transfer_memory)
        return failure(kInsufficientMemory);
    // Fresh memory is never what an earlier command left there.
    std::memset(transfer_memory, 0xCC, sizeof transfer_memory);
    machine.grown = true;
    *above_stack = transfer_memory;
    return success(0);
}

uint16_t current_process() {
    // A setting of 0 stands for the program itself. The answer is worked out first because the
    // record takes it as its argument.
    const uint16_t process = machine.current_process != 0 ? machine.current_process : kPspSegment;
    (void)begin_call(Call::current_process, "", process);
    return process;
}

void install_break_vector() {
    (void)begin_call(Call::install_break_vector, "", 0x23);
    // Sets a flag for break_vector_installed to show; no handler is stored here.
    machine.vector_installed = true;
}

}  // namespace host
