// The file side of the Linux host: what its drives, names, handles,
// attributes, sharing and devices modules share. Internal to host/posix.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/dos_rules.h"
#include "sys/dos.h"

namespace posix {

// --- errors.cpp ------------------------------------------------------------
// The DOS error code nearest to an errno.
uint8_t dos_error(int error);
// Whether a failed write ran out of room, which DOS answers as a short count.
bool is_disk_full(int error);

// --- drives.cpp ------------------------------------------------------------
struct Drive {
    std::string root;  // the Linux directory, resolved, without a trailing '/' ("" for '/')
    std::string cwd;   // the current directory below the root, "" or "/a/b"
    // The working directory could not be read back (removed, or deeper than
    // a path can say): a relative name has nothing to start from.
    bool cwd_lost = false;
};
// The drive of a letter ('a'..'z'), or null when the letter is not mapped.
const Drive* drive_of(char letter);
// With '/' as the switch character, '\' separates the components of a name.
bool backslash_separates();
// Reads VELTRIX_DRIVES, the switch character and the working directory again
// (tests change them).
void reload_drives();

// --- listings.cpp ----------------------------------------------------------
// A directory's names as the host last read them, found by folded spelling.
struct Listing;
// The listing of a directory, read again when another process changed it;
// null when the directory cannot be read.
const Listing* listing_of(const std::string& dir);
// The cached listing of a directory whose stat, just taken, shows it as the
// listing saw it last; null when there is none such.
const Listing* trusted_listing(const std::string& dir, const struct stat* dir_st);
// Whether the listing holds exactly this spelling.
bool listing_holds(const Listing& listing, std::string_view name);
// The spellings of a name but for case, in byte order.
std::vector<std::string> spellings(const Listing& listing, const std::string& spelled);
// The program made or removed a name in `dir`: a cached listing follows
// (false when there is none).
bool list_created(const std::string& dir, const std::string& leaf);
bool list_removed(const std::string& dir, const std::string& leaf);
// After the program's own change a cached listing that was in step with
// the directory just before (`before`) is known to be whole: it takes the
// directory's stat, given in *st. One that was not, or whose `before` is
// unknown, is dropped, as another process's change may lie behind the new
// stamp. False when no listing remains or there is no stat.
bool restamp_listing(const std::string& dir, const struct stat* before, struct stat* st);

// --- names.cpp -------------------------------------------------------------
// What the program's name stands for on Linux.
struct Resolved {
    uint8_t error = 0;  // DOS error: 15 unmapped drive, 3 a directory missing
    hostshared::Device device = hostshared::Device::none;
    std::string parent;  // the Linux directory the name lies in
    std::string leaf;    // the last component: its Linux spelling, or as typed when new
    std::string path;    // the whole Linux path
    bool exists = false;
    struct stat st {};
    // The parent as the walk to it found it, when the name spelled its way there.
    bool parent_known = false;
    struct stat parent_st {};
    // Which resolve took that stat: a kept answer's may be older than the call.
    uint32_t parent_taken = 0;
};
// What a name is resolved for. The program lower-cases the names a search
// finds, so a name that folds to the current match of a live search takes
// that match's spelling: in any directory it reaches a file of exactly that
// spelling first, and a new file is given it. Where the match has twins
// beside it (README and readme), another spelling is not reached: it is the
// copy of a twin. A search lends its spelling while the find-data area it
// filled still names it, until find-next answers that it has ended; it lends
// none to the find-first that starts it.
enum class Intent : uint8_t {
    reach,   // open, attributes, the canonical name, delete
    create,  // also passes over an existing file spelled unlike a twinned match
    search,  // a find-first of one name: the name as given, nothing lent
    // A set of attributes: as reach, and the file a writer has just closed,
    // with nothing called since, is taken as its handle knew it.
    set,
};
// Resolves a name case-insensitively, drops a password part and a trailing
// '.', and clamps '..' at the drive's root. A name that folds to several
// files (README and ReadMe) reaches only the one spelled as the user typed
// it, found in the line typed last; none spelled so, it reaches none, and a
// create makes the name as typed. The answer holds until the next resolve,
// which may reuse it.
const Resolved& resolve(const char* name, Intent intent = Intent::reach);
// The same for a search pattern: the directory is resolved, the last
// component is left as typed in `leaf` (a password part is dropped by the
// search, which can tell whether the whole pattern matches).
Resolved resolve_pattern(const char* name);
// What the host knows of names between calls (the answers of recent
// resolves, the directories reached, the file a writer has just closed, what
// a search saw of its match) is stamped with the generations below and is
// stale once they move on; the listings follow the directories' own stamps.
// No call drops any of it by hand.
struct Generations {
    uint64_t calls = 0;    // host calls begun (host::call_begins)
    uint64_t changes = 0;  // files this program changed, and the walk's moves
};
extern Generations generations;
// A writer handle has just closed on the file at `path`, which `st`
// describes as the handle knew it (its kind, mode, owner and identity; not
// its size or dates). A set of attributes that is the next call needs no
// stat of it.
void keep_closed(const std::string& path, const struct stat& st);
// A line was read at the prompt: its names are spelled as in `text`, which
// the program lower-cases in its own copy. Until one is, the command tail is.
void note_typed_line(const char* text, size_t count);
void forget_typed_line();
// The program changed a file or moved on to another: the answers `resolve`
// keeps for the file the walk is on, and what the searches saw of their
// matches, no longer hold.
void note_own_change();
// The walk moved on to another file, or the drives were read again: nothing
// kept for the file before holds any longer.
void walk_moved();
// The program is about to make or remove the name `r` in its directory:
// how that directory stands now, from the stat the resolve just took or a
// new one.
void about_to_change(const Resolved& r);
// The program changed a directory; the cached listing follows, if it was in
// step with the directory just before.
void note_created(const std::string& parent, const std::string& leaf);
void note_removed(const std::string& parent, const std::string& leaf);

// --- name_text.cpp ---------------------------------------------------------
std::string join(const std::string& dir, const std::string& leaf);
// The same into `out`, whose buffer is reused.
void join_into(std::string* out, const std::string& dir, std::string_view leaf);
// A directory as Linux names it: the root, held as "", is "/".
const char* directory_path(const std::string& dir);
// ASCII lower case, as the program folds names.
std::string folded(const std::string& name);
// A table, as every lookup of a name folds each of its bytes.
inline constexpr struct LowerLetters {
    char of[256];
    constexpr LowerLetters() : of() {
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            of[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
} kLowerLetters;
inline char lower_letter(char c) {
    return kLowerLetters.of[static_cast<unsigned char>(c)];
}
// Whether two spellings are alike but for case.
bool alike_but_case(std::string_view a, std::string_view b);
// 'a.' is 'a'; names made only of dots are left alone.
void drop_trailing_dots(std::string* s);
std::string without_trailing_dots(const std::string& s);
// Where the password part of a new name begins: at the first ';' followed
// only by what a typed password can hold. A ';' before a '.', a blank, '+' or
// ',' belongs to a name that a search found, which keeps it whole.
size_t password_start(const std::string& leaf);

// --- search.cpp ------------------------------------------------------------
// The current match of a live search, where it lends its spelling.
struct CurrentMatch {
    const std::string* dir = nullptr;  // the Linux directory searched
    // The match as the search delivered it, in the search's own copy, which
    // holds while the search stays on it.
    std::string_view name;
    // Its stat, taken when the search reached it: the walk is on it since.
    const struct stat* st = nullptr;
    // The hidden, system and archive bits its record gave then, where a
    // change of the record since would have moved the ctime in `st`; else null.
    const uint8_t* record = nullptr;
};
// The newest live search whose current match is `spelled` but for case, if any.
bool current_match(const std::string& spelled, CurrentMatch* match);
// Whether a live search is on a file: the walk of a command is.
bool walk_on_a_file();
// Whether a live search runs over this Linux directory.
bool searches_directory(const std::string& dir);

// --- attributes.cpp --------------------------------------------------------
bool is_read_only(const struct stat& st);
// The hidden, system and archive bits of a file's record, archive when it
// has none readable; `fd`, when not -1, is the file open, whose record is
// then read through it rather than by the path.
uint8_t recorded_bits(const std::string& path, int fd = -1);
// The attribute word of an existing entry whose record gave `recorded`.
uint8_t attributes_from(uint8_t recorded, std::string_view leaf, const struct stat& st);
// The attribute word of an existing entry, its record read as above.
uint8_t attributes_of(const std::string& path, const std::string& leaf, const struct stat& st,
                      int fd = -1);
// Writes the hidden, system and archive bits as the user.DOSATTRIB text;
// silently nothing where the filesystem keeps no user attributes.
void write_dos_attributes(const std::string& path, uint8_t attributes);
// Removes the record; `st` is the file's, which may be known to have none.
void clear_dos_attributes(const std::string& path, const struct stat& st);
// A create opened the file `st` describes: made new, with no record, or
// found there.
void note_create(const struct stat& st, bool made_new);
// Parses a user.DOSATTRIB value in either form; false when it cannot.
bool parse_dos_attributes(const uint8_t* value, size_t length, uint8_t* attributes);

// --- sharing.cpp -----------------------------------------------------------
enum class Access : uint8_t { read = 0, write = 1, read_write = 2 };
using Sharing = DosSharing;
// Announces this open on the file and checks it against every other open
// (of any process); false on a sharing conflict. Compatibility mode is
// taken across instances as DOS takes it across processes: it conflicts
// with any other open. Closing the fd takes the announcement back.
bool share_open(int fd, Access access, Sharing sharing);
// Whether anyone holds the file open at all.
bool share_in_use(int fd);

// --- devices.cpp -----------------------------------------------------------
// Opens the Linux side of a device: -1 for con and nul, which need none, an
// fd for prn and aux; fails with a DOS error when the device is not set up.
struct DeviceOpen {
    int fd;
    uint8_t error;
};
DeviceOpen open_device(hostshared::Device device);
// Reads and writes a device; the result is a count or minus a DOS error.
int32_t device_read(hostshared::Device device, int fd, void* buffer, uint16_t count);
int32_t device_write(hostshared::Device device, int fd, const void* buffer, uint16_t count);

// --- handles (handles.cpp) --------------------------------------------------
// The descriptor of a file handle open for reading (or writing), or -1 for a
// device, the console or a handle not open that way.
int file_descriptor(uint16_t handle, bool writing);
bool verifying_writes();
struct WrittenRange;
// What a handle has written and not yet checked while writes are verified,
// for the host's own writes through its descriptor to add to; else null.
WrittenRange* written_range(uint16_t handle);
// The kernel moved `count` bytes out of the handle's file, as reads would
// have: the progress line follows.
void note_moved(uint16_t handle, size_t count);
// A file's date or permissions may have moved by this program's hand: a
// handle able to write came or went, or attributes were set.
void note_file_change();
// The descriptor of a file handle open on the file `st` describes, or -1;
// `opened`, when given, receives the file's stat as that open found it.
int descriptor_of(const struct stat& st, const struct stat** opened = nullptr);

// --- verify.cpp ------------------------------------------------------------
// What a handle has written since its last check, while writes are verified.
struct WrittenRange {
    off_t from = 0;
    uint64_t length = 0;
    uint32_t sum = 0;
    uint64_t sent = 0;  // the length already sent on its way to the device
};
// Before a write at `at`: one that does not follow on from the range checks
// the range so far first; one that does sends what the range holds on its
// way to the device meanwhile. A DOS error or 0.
uint8_t check_unless_following(int fd, WrittenRange* range, off_t at);
// Adds `count` bytes written at `at` to the range.
void note_written(WrittenRange* range, off_t at, const uint8_t* bytes, size_t count);
// Forces the range to the device, reads it back from there and compares it
// with what was written; the range is then empty. A DOS error or 0.
uint8_t check_written(int fd, WrittenRange* range);
// The checksum the comparison uses (CRC-32C), continued from `sum`.
uint32_t checksum(uint32_t sum, const uint8_t* bytes, size_t count);

// --- dates.cpp -------------------------------------------------------------
// DOS packed local time, 2-second resolution; before 1980 reads as 1980-01-01.
void dos_stamp(time_t when, uint16_t* time, uint16_t* date);
// The Linux time of a DOS stamp; false when it names no time.
bool unix_time(uint16_t time, uint16_t date, time_t* when);

}  // namespace posix
