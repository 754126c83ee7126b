// The host calls, answered by the simulated machine.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "shared/dos_rules.h"
#include "sim/machine.h"
#include "sys/dos_text.h"
#include "sys/host.h"
#include "sys/sys.h"

// --- The host calls -------------------------------------------------------------------------

namespace host {

using sim::Call;
using namespace sim;

namespace {

// The attributes the program may set on a file, and those a new file takes
// from its creator.
constexpr uint8_t kAttrSettable = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
// The archive bit is left out because create adds it whatever the caller asks for; directory and
// volume bits are dropped without an error.
constexpr uint8_t kAttrCreatable = kAttrReadOnly | kAttrHidden | kAttrSystem;

// The attributes an entry shows: a directory always has its directory bit.
uint8_t attributes_seen(const Node& node) {
    return node.directory ? static_cast<uint8_t>(node.attributes | kAttrDirectory)
                          : node.attributes;
}

}  // namespace

uint8_t get_drive() {
    (void)begin_call(Call::get_drive, "", 0);
    // Drives count from zero, so 'A' gives 0 and 'C' gives 2.
    const auto drive = static_cast<uint8_t>(machine.current_drive - 'A');
    // The call was recorded before its answer was known, so the record's argument is overwritten
    // with the drive returned.
    machine.calls.back().argument = drive;
    return drive;
}

// Makes a new node or empties the one already there. Every refusal comes before the first change,
// so a create that fails leaves an existing file with its bytes, attributes and times.
Answer create(const char* name, uint16_t attributes) {
    // A nonzero value from begin_call is an error code that ends the call at once, before any
    // state of the machine is looked at. The calls that have no way to report an error discard it.
    if (uint8_t fault = begin_call(Call::create, name, attributes)) return failure(fault);
    if (Device device = device_of(name); device != kNoDevice) return open_device(device, name, 2);
    Resolved at = resolve(name);
    if (at.error != 0) return failure(at.error);
    if (at.component.empty() || (at.node && at.node->directory)) return failure(kAccessDenied);
    if (has_wildcard(at.component.c_str())) return failure(kPathNotFound);
    // FIND_NAME_SIZE counts the ending zero. A longer name would be cut when find_next_entry
    // copies it, and the search would then report a name that opens nothing.
    if (at.component.size() >= FIND_NAME_SIZE) return failure(kPathNotFound);
    std::shared_ptr<Node> node = at.node;
    if (node) {
        if (node->attributes & kAttrReadOnly) return failure(kAccessDenied);
        if (truncation_refused(node.get())) return failure(kSharingViolation);
    }
    // The handle is found before the node is made or emptied; the other way round, running out of
    // handles would cost the old file its contents.
    const int number = free_handle();
    if (number < 0) return failure(kTooManyOpenFiles);
    if (!node) {
        node = std::make_shared<Node>();
        node->name = at.component;
        node->drive = at.directory->drive;
        node->parent = at.directory;
        // Children are keyed by the upper-case name, while the node keeps the spelling it was
        // created with. Lookups must go through upper_string to find it.
        at.directory->children[upper_string(at.component)] = node;
    }
    // An existing node is reused, not replaced, so its name, its parent and the other references
    // to it stay valid.
    node->bytes.clear();
    // A read fault belongs to the old contents and goes with them; read looks at the fault's
    // offset and error only while this flag is set.
    node->read_fault = false;
    // Asking for 12h (hidden and directory) keeps 02h and adds the archive bit 20h, giving 22h.
    node->attributes = static_cast<uint8_t>((attributes & kAttrCreatable) | kAttrArchive);
    node->date = clock_date();
    node->time = clock_time();

    // The handle can write even when the new file is read-only: that attribute is tested when a
    // file is opened or created over, not on each write. A copy can so fill a read-only
    // destination.
    fresh_handle(number, HandleKind::file, name, kAccessReadWrite, kShareCompat).node = node;
    return success(static_cast<uint16_t>(number));
}

// The mode byte carries the access code and the sharing code in separate bits. Both are checked
// before the name is looked at, so a bad mode fails the same way for devices, files and missing
// names.
Answer open(const char* name, uint8_t mode) {
    if (uint8_t fault = begin_call(Call::open, name, mode)) return failure(fault);
    const uint8_t access = mode & kModeAccess;
    const uint8_t share = mode & kModeShare;
    if (access > kAccessReadWrite || share > kShareDenyNone) return failure(kInvalidAccessCode);
    if (Device device = device_of(name); device != kNoDevice)
        return open_device(device, name, access);
    Resolved at = resolve(name);
    if (at.error != 0) return failure(at.error);
    // A pattern fails here as a missing file, while create reports it as a bad path; callers that
    // tell the two errors apart see the difference.
    if (has_wildcard(at.component.c_str())) return failure(kFileNotFound);
    if (!at.node) return failure(kFileNotFound);
    if (at.node->directory) return failure(kAccessDenied);
    if (writes(access) && (at.node->attributes & kAttrReadOnly)) return failure(kAccessDenied);
    // Sharing is judged on the node and not on the name, so two spellings of one file still meet
    // each other's restrictions.
    if (sharing_refuses(at.node.get(), access, share)) return failure(kSharingViolation);
    const int number = free_handle();
    if (number < 0) return failure(kTooManyOpenFiles);
    fresh_handle(number, HandleKind::file, name, access, share).node = at.node;
    return success(static_cast<uint16_t>(number));
}

Answer close(uint16_t number) {
    if (uint8_t fault = begin_call(Call::close, handle_name(number), number)) return failure(fault);
    Handle* handle = handle_of(number);
    if (handle == nullptr) return failure(kInvalidHandle);
    release_handle(*handle);
    return success(0);
}

Answer commit(uint16_t number) {
    if (uint8_t fault = begin_call(Call::commit, handle_name(number), number))
        return failure(fault);
    // Writes go straight into the node's bytes, so there is nothing to flush and only the handle
    // is checked.
    if (handle_of(number) == nullptr) return failure(kInvalidHandle);
    return success(0);
}

// Returns how many bytes were read, which may be fewer than asked for; 0 at the end of a file is a
// success and not an error.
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
    // A seek may have left the position past the end; the end is then the position itself and
    // nothing is read. Otherwise, with 100 bytes, position 90 and a count of 32, the end is 100
    // and 10 bytes are read.
    uint32_t end = handle->position >= size ? handle->position
                                            : std::min<uint32_t>(size, handle->position + count);
    // The bytes before the fault are still delivered. With the fault at 95 and the position at 90,
    // this read returns 5 bytes, and the next one, starting at 95, fails.
    if (node.read_fault) {
        if (handle->position >= node.fault_offset) return failure(node.fault_error);
        end = std::min(end, node.fault_offset);
    }
    const uint32_t n = end - std::min(end, handle->position);
    // Skipped when nothing is read, since the position may then lie outside the node's bytes.
    if (n > 0) std::memcpy(bytes, node.bytes.data() + handle->position, n);
    handle->position += n;
    return success(static_cast<uint16_t>(n));
}

// A full disk is no error here: the call succeeds with a smaller count, possibly 0, and the caller
// must compare it with what it asked for.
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
    // Both flags change before the room is checked, so a write that stores nothing still counts as
    // one. A time set earlier no longer counts as set after the last write.
    handle->written = true;
    handle->stamped_after_write = false;
    if (count == 0) {
        // A write of nothing sets the file's size to the position.
        node.bytes.resize(handle->position);
        return success(0);
    }
    uint16_t n = count;
    // A drive without an entry has no limit of its own. With 100 bytes of room, a write of 512
    // stores 100 and leaves 0, and the next one returns 0.
    auto room = machine.disk_room.find(node.drive);
    if (room != machine.disk_room.end()) {
        n = static_cast<uint16_t>(std::min<uint32_t>(n, room->second));
        room->second -= n;
    }
    // A write far beyond any file this disk could hold finds it full.
    const uint64_t end = static_cast<uint64_t>(handle->position) + n;
    // The end is summed in 64 bits because a position near the top of 32 bits would wrap round to
    // a small number and pass this test.
    if (end > kDiskBytes)
        n = static_cast<uint16_t>(kDiskBytes - std::min<uint64_t>(kDiskBytes, handle->position));
    if (n == 0) return success(0);
    // The node only grows here: a gap left by a seek past the end fills with zeroes, and a write
    // inside the file keeps the bytes after it.
    if (node.bytes.size() < handle->position + n) node.bytes.resize(handle->position + n, '\0');
    std::memcpy(node.bytes.data() + handle->position, bytes, n);
    handle->position += n;
    return success(n);
}

Answer remove(const char* name) {
    if (uint8_t fault = begin_call(Call::remove, name, 0)) return failure(fault);
    if (device_of(name) != kNoDevice) return failure(kAccessDenied);
    Resolved at = resolve(name);
    if (at.error != 0) return failure(at.error);
    if (at.component.empty()) return failure(kAccessDenied);
    if (has_wildcard(at.component.c_str())) return failure(kFileNotFound);
    // The directory's own entry is looked up, because a link must be seen as itself to be removed.
    auto entry = at.directory->children.find(upper_string(at.component));
    if (entry == at.directory->children.end()) return failure(kFileNotFound);
    // A link goes, not what it reaches.
    std::shared_ptr<Node> node = entry->second;
    // The refusals for directories, read-only files and open files apply to an entry that is no
    // link; a link goes whatever the state of its target.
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
    // An unknown method fails before the position is touched, so the handle stays where it was.
    if (method > 2) return failure(kInvalidFunction);
    if (handle->kind == HandleKind::device) {
        *position = 0;
        return success(0);
    }
    // Method 0 counts from the start, 1 from the current position and 2 from the end of the file.
    uint32_t base = 0;
    if (method == 1) base = handle->position;
    if (method == 2) base = static_cast<uint32_t>(handle->node->bytes.size());
    // A negative offset arrives as its two's complement: with method 2, a size of 100 and
    // FFFFFFF6h (-10), the sum wraps to 90. The result is not held to the file's size; read
    // returns 0 bytes past the end, and write fills the gap.
    handle->position = base + offset;  // 32-bit arithmetic, as DOS keeps it
    *position = handle->position;
    // The answer's value has only the low word, so 12345h comes back as 2345h; the whole position
    // is in the output argument.
    return success(static_cast<uint16_t>(handle->position & 0xFFFF));
}

Answer attributes(const char* name, uint16_t attributes, uint8_t function) {
    // The function goes in the high word of the recorded argument: setting 21h is recorded as
    // 10021h and reading as the bare attributes.
    if (uint8_t fault = begin_call(Call::attributes, name, (function << 16) | attributes))
        return failure(fault);
    if (function > 1) return failure(kInvalidFunction);
    // Devices have no stored attributes: reading gives 0, and setting succeeds without effect.
    if (device_of(name) != kNoDevice) return success(0);
    Resolved at = resolve(name);
    if (at.error != 0) return failure(at.error);
    if (has_wildcard(at.component.c_str())) return failure(kFileNotFound);
    if (!at.node) return failure(kFileNotFound);
    Node& node = *at.node;
    if (function == 0) return success(attributes_seen(node));
    // The volume bit is refused for any entry, and the directory bit for a plain file; a directory
    // may be given its own bit back.
    if (attributes & (kAttrVolume | (node.directory ? 0 : kAttrDirectory)))
        return failure(kAccessDenied);
    // A directory keeps its directory bit.
    node.attributes =
        static_cast<uint8_t>((attributes & kAttrSettable) | (node.directory ? kAttrDirectory : 0));
    return success(0);
}

namespace {

// Fills the area with the next entry of its search.
Answer find_next_entry(FindData* area) {
    // The area's reserved bytes hold the search's place in machine.searches, counted from 1, so a
    // zeroed area stands for no search. A caller must keep these bytes unchanged between
    // find_first and find_next.
    uint32_t slot = 0;
    std::memcpy(&slot, area->reserved, sizeof slot);
    if (slot == 0 || slot > machine.searches.size()) return failure(kNoMoreFiles);
    Search& search = machine.searches[slot - 1];
    FoundEntry* reached = nullptr;
    while (reached == nullptr && search.next < search.entries.size()) {
        // The search moves on before the entry is tested, so one that is skipped is not tried
        // again.
        FoundEntry& candidate = search.entries[search.next++];
        // A search without a directory is one for a device, whose entry find_first has already
        // filled in whole.
        if (search.directory == nullptr) {
            reached = &candidate;
            continue;
        }
        // The list holds only the names seen by find_first, and each is looked up again when its
        // turn comes. A file removed meanwhile is passed over, and one rewritten meanwhile reports
        // its present size and time.
        const auto child = search.directory->children.find(upper_string(candidate.name));
        if (child == search.directory->children.end()) continue;
        // A link is reported under its own name with its target's attributes, times and size; one
        // that leads nowhere is skipped.
        const std::shared_ptr<Node> target = follow(child->second, 0);
        if (!target) continue;
        const uint8_t attrs = attributes_seen(*target);
        if (!hostshared::search_admits(attrs, search.attributes)) continue;
        candidate = FoundEntry{child->second->name, attrs, target->time, target->date,
                               static_cast<uint32_t>(target->bytes.size())};
        reached = &candidate;
    }
    if (reached == nullptr) return failure(kNoMoreFiles);
    const FoundEntry& entry = *reached;
    area->attributes = entry.attributes;
    // Words are stored low byte first, so 1234h becomes 34h, 12h; the size follows the same order
    // over four bytes.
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

// Works in two steps: the names that match are listed once here, then find_next_entry tests their
// attributes and fills the area one entry at a time.
Answer find_first(const char* pattern, uint16_t attributes, FindData* area) {
    if (uint8_t fault = begin_call(Call::find_first, pattern, attributes)) return failure(fault);
    Search search;
    if (Device device = device_of(pattern); device != kNoDevice) {
        search.entries.push_back(
            FoundEntry{hostshared::device_name(device), 0, clock_time(), clock_date(), 0});
    } else {
        Resolved at = resolve(pattern);
        if (at.error != 0) return failure(at.error);
        if (at.component.empty()) return failure(kFileNotFound);
        search.directory = at.directory;
        search.attributes = attributes;
        for (const auto& [key, child] : at.directory->children) {
            if (!hostshared::wildcard_match(at.component.c_str(), child->name.c_str())) continue;
            // Only the name counts at this point; the zeroes are replaced when the entry is
            // reached.
            search.entries.push_back(FoundEntry{child->name, 0, 0, 0, 0});
        }
    }
    // Failing before the search is stored leaves the caller's area as it was.
    if (search.entries.empty()) return failure(kFileNotFound);
    machine.searches.push_back(std::move(search));
    // Taken after the search is added, so the first search has slot 1 and 0 stays free to mean
    // none.
    const uint32_t slot = static_cast<uint32_t>(machine.searches.size());
    std::memset(area->reserved, 0, sizeof area->reserved);
    std::memcpy(area->reserved, &slot, sizeof slot);
    const Answer first = find_next_entry(area);
    // Names may have matched while their attributes kept them all out. A first search then reports
    // a missing file, since "no more files" would suggest that some had been found.
    return first.error == kNoMoreFiles ? failure(kFileNotFound) : first;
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
    if (handle->kind == HandleKind::device) {
        // Reading a device's time gives the machine's clock; setting it succeeds and stores
        // nothing.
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
    // The next write through this handle clears the flag, so it stays set only while the stamp is
    // newer than the handle's last write.
    handle->stamped_after_write = true;
    return success(0);
}

Answer true_name(const char* name, char* out) {
    if (uint8_t fault = begin_call(Call::true_name, name, 0)) return failure(fault);
    std::string result;
    if (Device device = device_of(name); device != kNoDevice) {
        // A device reads as the current drive, '/' and its name.
        result = std::string(1, machine.current_drive) + ":/" + hostshared::device_name(device);
    } else {
        Resolved at = resolve(name);
        if (at.error != 0) return failure(at.error);
        // An existing file is named from its node and not from the spelling given, which lets a
        // caller compare two names to see whether they mean one file.
        if (at.node) {
            result = canonical(at.node.get());
        } else {
            result = canonical(at.directory);
            // A parent whose name already ends in a backslash gets no second one.
            if (result.back() != '\\') result += '\\';
            // Upper case makes different spellings of a name that does not exist yet come out
            // equal.
            result += upper_string(at.component);
        }
    }
    // TRUE_NAME_SIZE includes the ending zero, which the copy below writes too, so a result of
    // exactly that many characters is already too long.
    if (result.size() >= TRUE_NAME_SIZE) return failure(kPathNotFound);
    std::memcpy(out, result.c_str(), result.size() + 1);
    // The record gains the answer after the name asked for, on success only.
    machine.calls.back().name += " -> " + result;
    return success(0);
}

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

// A setting of the machine, read without a call of its own being recorded.
uint8_t get_status_setting() {
    return machine.status_setting ? 1 : 0;
}

void set_verify(uint8_t on) {
    (void)begin_call(Call::set_verify, "", on);
    machine.verify = on != 0;
}

uint8_t get_verify() {
    (void)begin_call(Call::get_verify, "", machine.verify ? 1 : 0);
    return machine.verify ? 1 : 0;
}

bool passes_chunks() {
    return machine.passes_chunks;
}

// Copies whole chunks until one read or write is not full and clean, then returns the last pair of
// answers. When `wrote` is false, the buffer holds bytes that were read but not written, and the
// caller must deal with them. With chunks of 512, a file of 1200 bytes has two chunks written and
// the last 176 bytes returned unwritten.
Passed pass_chunks(uint16_t from, uint16_t to, void* buffer, uint16_t size, int16_t stop) {
    // Counts the passes begun, not the chunks moved by them.
    ++machine.chunk_passes;
    for (;;) {
        // Built anew for each chunk, so a pass that ends on a read does not report the previous
        // chunk's write. The read and write are the host calls above, recorded and open to faults
        // like the program's own.
        Passed last{read(from, buffer, size), {0, 0}, false};
        if (last.read.error != 0 || last.read.value != size || machine.break_pending) return last;
        // The one byte that stops a pass is the end of a text.
        if (stop != kNoStopByte && eof_offset(static_cast<const uint8_t*>(buffer), size) != size)
            return last;
        last.written = write(to, buffer, size);
        last.wrote = true;
        // A break noted during the write ends the pass too, though the chunk is complete, so that
        // the program regains control and the break can be delivered.
        if (last.written.error != 0 || last.written.value != size || machine.break_pending)
            return last;
    }
}

// The machine's files have attributes alone, which the program gives by its
// own calls: nothing to know beyond them, and no call of the system made.
void copies_from(uint16_t source, Making making) {
    (void)source;
    (void)making;
}

// A failed file's delete removes the name the program gives it, which no
// other program here can have taken.
void discards(uint16_t handle) {
    (void)handle;
}

void closes_between_chunks(uint16_t handle) {
    (void)handle;
}

// The machine keeps nothing of a name between calls.
void walk_on_file(uint8_t on) {
    (void)on;
}

void set_break_checking(uint8_t on) {
    (void)begin_call(Call::set_break_checking, "", on);
    machine.break_checking = on != 0;
}

namespace {

// AX as the line input leaves it: the function in AH.
constexpr uint16_t kLineInputDone = SYS_LINE_INPUT << 8;

// The buffer's first byte gives its capacity, the second receives the length, and the text starts
// at the third with a CR after it. A script with no lines left gives an empty line.
uint16_t line_input(uint8_t* buffer) {
    const uint8_t capacity = buffer[0];
    std::string line;
    // The break key ends the input: nothing typed, nothing echoed.
    const bool broken = machine.break_at_line;
    if (broken) {
        machine.break_at_line = false;
        press_break();
    } else if (machine.next_line < machine.lines.size()) {
        line = machine.lines[machine.next_line++];
    }
    // The capacity counts the CR, so a capacity of 5 leaves room for 4 characters: "hello" is
    // stored as "hell" with length 4, unless kLineTaken cuts it shorter.
    const size_t room = capacity == 0 ? 0 : capacity - 1u;
    if (line.size() > std::min(room, kLineTaken)) line.resize(std::min(room, kLineTaken));
    // Recorded after the cut, so the log shows what the program received and not what the script
    // held.
    machine.calls.back().name = line;
    // With no capacity even the CR has no place, so the buffer is left untouched.
    if (capacity == 0) return kLineInputDone;
    buffer[1] = static_cast<uint8_t>(line.size());
    std::memcpy(buffer + 2, line.data(), line.size());
    buffer[2 + line.size()] = '\r';
    if (broken) return kLineInputDone;
    for (char c : line) echo_typed(c);
    console_put("\r");
    return kLineInputDone;
}

uint16_t key_input() {
    uint8_t key = '\r';  // Enter, once the script has run out
    // The flag is cleared when used, so one planned break ends one key wait, and the script's next
    // key stays unread for the following call.
    if (machine.break_at_key) {
        machine.break_at_key = false;
        press_break();
        key = 0;
    } else if (machine.next_key < machine.keys.size()) {
        key = static_cast<uint8_t>(machine.keys[machine.next_key++]);
    }
    machine.calls.back().name = std::string(1, static_cast<char>(key));
    // The function goes in the high byte and the key in the low one. The key is unsigned, so a
    // byte above 7Fh cannot spill its sign into the function.
    return static_cast<uint16_t>((SYS_KEY_INPUT << 8) | key);
}

}  // namespace

// Only the line and key inputs are answered; any other function returns 0 and leaves no record.
uint16_t call(uint8_t function, void* argument) {
    if (function == SYS_LINE_INPUT) {
        (void)begin_call(Call::line_input, "", function);
        return line_input(static_cast<uint8_t*>(argument));
    }
    if (function == SYS_KEY_INPUT) {
        (void)begin_call(Call::key_input, "", function);
        return key_input();
    }
    return 0;
}

Answer get_host_release() {
    if (uint8_t fault = begin_call(Call::host_release, "", 0)) return failure(fault);
    if (!machine.release_supported) return failure(kInvalidFunction);
    return success(machine.release);
}

void exit(uint8_t code) {
    (void)begin_call(Call::exit, "", code);
    end_run(code);
}

Answer resize_block(uint16_t block, uint16_t paragraphs, uint16_t resident_paragraphs,
                    uint8_t** above_stack) {
    if (uint8_t fault = begin_call(Call::resize_block, "", paragraphs)) return failure(fault);
    (void)block;
    // A size within the resident part gives the extra memory back. The caller's pointer is not
    // changed, so it must not be used after this.
    if (paragraphs <= resident_paragraphs) {
        machine.grown = false;
        return success(0);
    }
    // A paragraph is 16 bytes: 1800h asked for with 1000h resident wants 800h paragraphs, or 32768
    // bytes. The test above keeps the subtraction positive.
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
    // Zero means that no process was set, and the program's own PSP segment stands in.
    const uint16_t process = machine.current_process != 0 ? machine.current_process : kPspSegment;
    (void)begin_call(Call::current_process, "", process);
    return process;
}

void install_break_vector(void (*handler)()) {
    (void)begin_call(Call::install_break_vector, "", 0x23);
    machine.vector_installed = true;
    machine.break_handler = handler;
}

// The key is pressed between calls in the simulation, so its break waits for
// the program's next call, as the Linux host's signal does.
void deliver_pending_break() {
    // Without a handler the break stays pending, and it is delivered once one has been installed.
    if (!machine.break_pending || machine.break_handler == nullptr) return;
    // Cleared before the handler runs, so that host calls made inside it do not deliver the same
    // break again.
    machine.break_pending = false;
    machine.break_handler();
}

// A call knows nothing beyond itself here.
void call_begins() {
    deliver_pending_break();
}

uint8_t psp_byte(uint16_t offset) {
    // An offset outside the area reads as 0, and set_psp_byte drops a write there, so neither
    // reaches past psp_bytes.
    return offset < PSP_AREA_SIZE ? psp_bytes[offset] : 0;
}

void set_psp_byte(uint16_t offset, uint8_t value) {
    if (offset < PSP_AREA_SIZE) psp_bytes[offset] = value;
}

}  // namespace host
