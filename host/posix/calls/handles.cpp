// The handle table of the Linux host and the calls on handles: create, open,
// close, read, write, seek, delete, and the file's date and time.
// Handles 0 to 2 are the console; files and devices take 5 to 24.
#include "posix/calls/handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "posix/base/errors.h"
#include "posix/base/interrupted.h"
#include "posix/calls/devices.h"
#include "posix/files/attribute_store.h"
#include "posix/files/dates.h"
#include "posix/files/directories.h"
#include "posix/files/knowledge.h"
#include "posix/files/making.h"
#include "posix/files/names.h"
#include "posix/files/no_memory.h"
#include "posix/files/sharing.h"
#include "posix/files/verify.h"
#include "posix/terminal/progress.h"
#include "posix/terminal/screen.h"
#include "sys/host.h"

namespace posix {
namespace {

constexpr uint16_t kFirstHandle = 5;
constexpr uint16_t kMaxHandles = 20;
constexpr uint16_t kConsoleHandles = 3;

// The last file position a DOS call can give: 4 GB - 1.
constexpr uint32_t kLastPosition = 0xFFFFFFFFu;

// An open mode holds the access in bits 0-2 and the sharing in bits 4-6.
constexpr uint8_t kModeFieldMask = 0x07;

struct Handle {
    bool in_use = false;
    Device device = kNoDevice;  // none for a file
    int fd = -1;
    Access access = Access::read;
    std::string path;
    bool make_read_only = false;  // created with the read-only attribute
    bool stamp_pending = false;   // a date and time set, given at close
    WrittenRange written;         // not yet checked, while writes are verified
    uint16_t time = 0;
    uint16_t date = 0;
    // Made by create (or the reopening of it between chunks), whose
    // permissions are settled at its last close: the source's for a whole
    // copy, else those of any new file, or an existing file's own. Until
    // then a new file has the permissions making_mode gave it.
    bool created = false;
    bool made_new = false;
    MadeOf made_of;
    // The program's name for it, and where it lies, for the delete of a
    // failed one and the reopen between chunks.
    std::string made_as;
    MadeAt made_at;
    // Closed next between two chunks: the file is not finished.
    bool pausing = false;
    // Closed next as a failed file, which the delete of its name removes.
    bool discarding = false;
    // The file as it stood when opened or made: for a read handle the date
    // a copy asks for next, at no further call, while `opened_known` stands
    // (the program's own change of the file ends it); for a made one the
    // permissions it was given.
    bool opened_known = false;
    struct stat opened {};
    // Where a read handle's own reads have brought it, while nothing else
    // has moved it: a read that stops at the end the open saw has ended.
    bool offset_known = false;
    off_t offset = 0;
};

// The file closed between two chunks, until it is opened again (or another
// is created): that open takes it up where its create left it.
struct Paused {
    std::string name;  // as the program names it; empty: none
    std::string path;
    bool made_new = false;
    MadeOf made_of;
    MadeAt made_at;
};
Paused paused;

// The failed file just closed, until the delete of its name removes it (or
// another file is created).
struct Discarded {
    std::string name;  // empty: none
    MadeAt made_at;
};
Discarded discarded;

void forget_paused() {
    forget_made(&paused.made_at);
    paused.name.clear();
    paused.path.clear();
}

void forget_discarded() {
    forget_made(&discarded.made_at);
    discarded.name.clear();
}

Handle handles[kMaxHandles];

}  // namespace

void note_file_change(const struct stat& st) {
    for (Handle& entry : handles) {
        if (entry.in_use && entry.opened.st_dev == st.st_dev && entry.opened.st_ino == st.st_ino)
            entry.opened_known = false;
    }
}

namespace {

bool writer_open() {
    for (const Handle& other : handles) {
        if (other.in_use && other.device == kNoDevice && other.access != Access::read) return true;
    }
    return false;
}

Handle* handle_of(uint16_t handle) {
    if (handle < kFirstHandle || handle >= kFirstHandle + kMaxHandles) return nullptr;
    Handle& entry = handles[handle - kFirstHandle];
    return entry.in_use ? &entry : nullptr;
}

int free_slot() {
    for (uint16_t i = 0; i < kMaxHandles; ++i) {
        if (!handles[i].in_use) return i;
    }
    return -1;
}

// Puts a handle in its slot; the file's path is given apart, so that the
// slot's path keeps its buffer from one handle to the next.
host::Answer install(int slot, Handle&& entry, const std::string& path = std::string()) {
    if (entry.access != Access::read) note_file_change(entry.opened);
    entry.in_use = true;
    std::string kept = std::move(handles[slot].path);
    handles[slot] = std::move(entry);
    handles[slot].path = std::move(kept);
    handles[slot].path.assign(path);
    return {static_cast<uint16_t>(kFirstHandle + slot), 0};
}

host::Answer refuse(uint8_t error) {
    return {0, error};
}

host::Answer open_device_handle(int slot, Device device, Access access) {
    const int fd = has_descriptor(device) ? open_device(device) : -1;
    if (fd < 0 && has_descriptor(device)) return refuse(dos_error(-fd));
    Handle entry;
    entry.device = device;
    entry.fd = fd;
    entry.access = access;
    return install(slot, std::move(entry));
}

// Writes all of `count` or as much as fits; minus errno when nothing could be.
ssize_t write_all(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t put =
            interrupted_call([&] { return ::write(fd, bytes + done, count - done); });
        if (put == 0) break;
        if (put < 0) {
            if (done > 0 || is_disk_full(static_cast<int>(-put))) break;
            return put;
        }
        done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(done);
}

// Gives a file the date set on its handle: for a whole copy, when that is
// its source's date as a DOS record has it, the source's own date, to the
// nanosecond and outside the years a record holds.
void give_date(const Handle& entry) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    bool own = false;
    if (entry.created && entry.made_of.whole && entry.made_of.known) {
        uint16_t time = 0;
        uint16_t date = 0;
        dos_stamp(entry.made_of.date.tv_sec, &time, &date);
        own = time == entry.time && date == entry.date;
    }
    time_t when = 0;
    if (own) {
        times[1] = entry.made_of.date;
    } else if (unix_time(entry.time, entry.date, &when)) {
        times[1] = {when, 0};
    } else {
        return;
    }
    (void)::futimens(entry.fd, times);
}

}  // namespace

void note_moved(uint16_t handle, size_t count) {
    const Handle* entry = handle_of(handle);
    if (entry != nullptr) progress_read(handle, entry->fd, entry->path, count);
}

int file_descriptor(uint16_t handle, bool writing) {
    Handle* entry = handle_of(handle);
    if (entry == nullptr || entry->device != kNoDevice) return -1;
    if (entry->access == (writing ? Access::read : Access::write)) return -1;
    // Whoever has the descriptor may move it.
    entry->offset_known = false;
    return entry->fd;
}

WrittenRange* written_range(uint16_t handle) {
    Handle* entry = handle_of(handle);
    return entry != nullptr && verifying_writes() ? &entry->written : nullptr;
}

int descriptor_of(const struct stat& st, const struct stat** opened) {
    for (const Handle& entry : handles) {
        if (entry.in_use && entry.device == kNoDevice && entry.opened.st_ino == st.st_ino &&
            entry.opened.st_dev == st.st_dev) {
            if (opened != nullptr) *opened = &entry.opened;
            return entry.fd;
        }
    }
    return -1;
}

namespace {

// The file paused between chunks, taken up again: the file itself, where it
// was made, or none when another has taken its name or it has gone.
host::Answer take_up_paused(int slot, Access access, Sharing sharing) {
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    handles[slot].path.reserve(paused.path.size());
    struct stat opened {};
    const int fd = reopen_made(paused.made_at, paused.path, kFlags, &opened);
    if (fd < 0) return refuse(posix::dos_error(-fd));
    // Made read-only meanwhile, or grown past the last DOS position, as any
    // file opened for writing.
    uint8_t error = 0;
    if (is_read_only(opened) || opened.st_size > static_cast<off_t>(kLastPosition)) {
        error = kAccessDenied;
    } else if (!share_open(fd, access, sharing)) {
        error = kSharingViolation;
    }
    if (error != 0) {
        ::close(fd);
        return refuse(error);
    }
    Handle entry;
    entry.fd = fd;
    entry.access = access;
    entry.opened = opened;
    entry.created = true;
    entry.made_new = paused.made_new;
    entry.made_of = paused.made_of;
    entry.made_as = std::move(paused.name);
    entry.made_at = std::move(paused.made_at);
    paused.made_at.dir_fd = -1;
    paused.made_at.pin = -1;
    const std::string path = std::move(paused.path);
    forget_paused();
    return install(slot, std::move(entry), path);
}

}  // namespace

}  // namespace posix

namespace host {

using posix::Access;
using posix::Handle;
using posix::Sharing;

Answer create(const char* name, uint16_t attributes) try {
    const int slot = posix::free_slot();
    if (slot < 0) return posix::refuse(kTooManyOpenFiles);
    const posix::Resolved& r = posix::resolve(name, posix::Intent::create);
    if (r.device != kNoDevice) return posix::open_device_handle(slot, r.device, Access::read_write);
    if (r.error != 0) return posix::refuse(r.error);
    if (r.exists && !S_ISREG(r.st.st_mode)) return posix::refuse(kAccessDenied);
    if (r.exists && posix::is_read_only(r.st)) return posix::refuse(kAccessDenied);
    // What the handle needs is taken before the file is touched.
    posix::handles[slot].path.reserve(r.path.size());
    Handle entry;
    entry.made_as.assign(name);
    entry.made_at.leaf.assign(r.leaf);
    // A file made now is the one a delete of a failed file's name would
    // have met: that name is this one's, or it names no file of ours.
    posix::forget_discarded();
    posix::forget_paused();
    const struct stat* dir_st = posix::about_to_change(r);
    bool created = false;
    struct stat st {};
    const int fd = posix::open_for_create(r, dir_st, &created, &st, &entry.made_at);
    if (fd < 0) return posix::refuse(posix::dos_error(-fd));
    const auto give_up = [&](uint8_t error) {
        posix::forget_made(&entry.made_at);
        ::close(fd);
        return posix::refuse(error);
    };
    posix::note_create(st, created);
    // The file the program now handles: the answer for its name follows it.
    posix::own_file_made(r.path, st);
    // Nothing is truncated while another open holds the file. A file just
    // made is left in place all the same: whoever holds it came in between,
    // and it is theirs now.
    if (!posix::share_open(fd, Access::read_write, Sharing::kCompat))
        return give_up(kSharingViolation);
    if (!created) {
        // Left open to those its mode admits, the copy would be theirs to
        // read: refused before a byte is cut or written.
        if (!posix::narrow_replaced(fd, &st)) return give_up(kAccessDenied);
        if (::ftruncate(fd, 0) != 0) return give_up(posix::dos_error(errno));
        st.st_size = 0;
        posix::clear_dos_attributes(r.path, st);
    } else {
        // A listing that cannot take the name keeps its old stamp, which the
        // directory no longer shows: it is read again when next asked for.
        try {
            posix::note_created(r.parent, r.leaf);
        } catch (const std::bad_alloc&) {
        }
    }
    if ((attributes & (kAttrHidden | kAttrSystem)) != 0) {
        posix::write_dos_attributes(r.path, static_cast<uint8_t>(attributes | kAttrArchive));
    }
    entry.fd = fd;
    entry.access = Access::read_write;
    entry.make_read_only = (attributes & kAttrReadOnly) != 0;
    entry.opened = st;
    entry.created = true;
    entry.made_new = created;
    entry.made_of = posix::next_made_of;
    posix::next_made_of = {};
    return posix::install(slot, std::move(entry), r.path);
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

Answer open(const char* name, uint8_t mode) try {
    const uint8_t access_code = mode & posix::kModeFieldMask;
    const uint8_t sharing_code = (mode >> OPEN_SHARING_SHIFT) & posix::kModeFieldMask;
    if (access_code > static_cast<uint8_t>(Access::read_write) ||
        sharing_code > static_cast<uint8_t>(Sharing::kDenyNone)) {
        return posix::refuse(kInvalidAccessCode);
    }
    const auto access = static_cast<Access>(access_code);
    const auto sharing = static_cast<Sharing>(sharing_code);
    const int slot = posix::free_slot();
    if (slot < 0) return posix::refuse(kTooManyOpenFiles);
    const bool writes = access != Access::read;
    if (writes && !posix::paused.name.empty() && posix::paused.name == name)
        return posix::take_up_paused(slot, access, sharing);
    const posix::Resolved& r = posix::resolve(name);
    if (r.device != kNoDevice) return posix::open_device_handle(slot, r.device, access);
    if (r.error != 0) return posix::refuse(r.error);
    if (!r.exists) return posix::refuse(kFileNotFound);
    if (!S_ISREG(r.st.st_mode)) return posix::refuse(kAccessDenied);
    // Root ignores permissions; a read-only file refuses writing all the same.
    if (writes && posix::is_read_only(r.st)) return posix::refuse(kAccessDenied);
    // Appending to or reopening a file whose end lies past the last DOS
    // position would need a position that has no DOS form: refused before
    // anything is written.
    if (writes && r.st.st_size > static_cast<off_t>(posix::kLastPosition)) {
        return posix::refuse(kAccessDenied);
    }
    posix::handles[slot].path.reserve(r.path.size());
    const int flags = (writes ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    struct stat opened {};
    int fd = posix::open_in_directory(r.parent, r.leaf, flags, r.st, &opened);
    if (fd < 0) {
        fd = ::open(r.path.c_str(), flags);
        if (fd < 0) return posix::refuse(posix::dos_error(errno));
        if (::fstat(fd, &opened) != 0) opened = {};
    }
    // Kept only when regular, which O_NONBLOCK leaves as it is.
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return posix::refuse(kAccessDenied);
    }
    if (!posix::share_open(fd, access, sharing)) {
        ::close(fd);
        return posix::refuse(kSharingViolation);
    }
    Handle entry;
    entry.fd = fd;
    entry.access = access;
    entry.opened_known = !writes;
    entry.opened = opened;
    // A writer on a file the program did not make: what is known of
    // other files may hang on it.
    if (writes) posix::note_own_change();
    entry.offset_known = !writes;
    return posix::install(slot, std::move(entry), r.path);
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

Answer close(uint16_t handle) try {
    if (handle < posix::kConsoleHandles) return {0, 0};
    Handle* entry = posix::handle_of(handle);
    if (entry == nullptr) return posix::refuse(kInvalidHandle);
    posix::progress_close(handle);
    const bool writer = entry->access != Access::read;
    if (writer) posix::note_file_change(entry->opened);
    // The file as the handle knows it at the end, with the permissions this
    // close gives it: the set of attributes that follows takes it so.
    struct stat known = entry->opened;
    bool knows = writer && entry->device == kNoDevice;
    if (entry->device == kNoDevice) {
        // The date is given last, so no write of this handle can renew it.
        if (entry->stamp_pending) posix::give_date(*entry);
        if (entry->created && entry->pausing) {
            posix::forget_paused();
            posix::paused.name = std::move(entry->made_as);
            posix::paused.path.assign(entry->path);
            posix::paused.made_new = entry->made_new;
            posix::paused.made_of = entry->made_of;
            posix::paused.made_at = posix::hand_over_made(entry->fd, &entry->made_at);
        } else if (entry->created && entry->discarding) {
            posix::forget_discarded();
            posix::discarded.name = std::move(entry->made_as);
            posix::discarded.made_at = posix::hand_over_made(entry->fd, &entry->made_at);
        } else if (entry->created &&
                   !posix::settle_permissions(entry->fd, entry->made_of, entry->made_new,
                                              entry->opened.st_mode, &known.st_mode)) {
            knows = false;
        }
        if (entry->make_read_only) {
            struct stat st {};
            if (::fstat(entry->fd, &st) == 0 && ::fchmod(entry->fd, st.st_mode & 07555) == 0) {
                known.st_mode = (st.st_mode & S_IFMT) | (st.st_mode & 07555);
            } else {
                knows = false;
            }
        }
    }
    uint8_t error = 0;
    // Verified writes not yet checked by a commit are checked now.
    if (entry->written.length > 0)
        error = posix::dos_error_of(posix::check_written(entry->fd, &entry->written));
    if (entry->fd >= 0 && ::close(entry->fd) != 0 && errno != EINTR && error == 0)
        error = posix::dos_error(errno);
    if (writer && entry->device == kNoDevice) {
        // The file the program made is the one it is handling: the answer
        // for its name follows it. Any other file written moves everything on.
        if (entry->created && knows && error == 0) {
            posix::own_file_closed(entry->path, known);
        } else if (entry->created) {
            posix::own_file_set(entry->path);
        } else {
            posix::note_own_change();
        }
    }
    posix::forget_made(&entry->made_at);
    // The slot's path keeps its buffer for the next handle.
    std::string kept = std::move(entry->path);
    kept.clear();
    *entry = Handle{};
    entry->path = std::move(kept);
    return {0, error};
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

Answer commit(uint16_t handle) try {
    if (handle < posix::kConsoleHandles) return {0, 0};
    Handle* entry = posix::handle_of(handle);
    if (entry == nullptr) return posix::refuse(kInvalidHandle);
    if (entry->device != kNoDevice) return {0, 0};
    if (entry->written.length > 0)
        return {0, posix::dos_error_of(posix::check_written(entry->fd, &entry->written))};
    if (::fdatasync(entry->fd) != 0) return posix::refuse(posix::dos_error(errno));
    return {0, 0};
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

Answer read(uint16_t handle, void* buffer, uint16_t count) try {
    Handle* entry = posix::handle_of(handle);
    if (handle >= posix::kConsoleHandles) {
        if (entry == nullptr) return posix::refuse(kInvalidHandle);
        if (entry->access == Access::write) return posix::refuse(kAccessDenied);
    }
    if (entry == nullptr || entry->device != kNoDevice) {
        const int32_t got = entry == nullptr
                                ? posix::device_read(kDevCon, -1, buffer, count)
                                : posix::device_read(entry->device, entry->fd, buffer, count);
        if (got < 0) return posix::refuse(posix::dos_error(-got));
        return {static_cast<uint16_t>(got), 0};
    }
    // A file read past its first chunk is a long copy: its name is shown.
    if (entry->offset != 0) posix::flush_console();
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint16_t done = 0;
    while (done < count) {
        // A break ends the wait; the system call then takes it.
        const ssize_t got =
            posix::interrupted_call([&] { return ::read(entry->fd, bytes + done, count - done); });
        if (got < 0) {
            if (done > 0) break;
            return posix::refuse(posix::dos_error(static_cast<int>(-got)));
        }
        if (got == 0) break;
        done = static_cast<uint16_t>(done + got);
        // A short read that reached the end the open saw needs no second
        // read to learn that the file ends there.
        if (entry->offset_known && entry->offset + done == entry->opened.st_size) break;
    }
    entry->offset += done;
    posix::progress_read(handle, entry->fd, entry->path, done);
    return {done, 0};
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

Answer write(uint16_t handle, const void* buffer, uint16_t count) try {
    if (handle < posix::kConsoleHandles) {
        posix::progress_erase();
        // Echoed and confirmed names show their bytes as the file has them.
        posix::console_write_shown(buffer, count);
        return {count, 0};
    }
    Handle* entry = posix::handle_of(handle);
    if (entry == nullptr) return posix::refuse(kInvalidHandle);
    if (entry->access == Access::read) return posix::refuse(kAccessDenied);
    // Data for the screen goes on a line of its own; any other write may
    // redraw the line.
    if (entry->device == kDevCon) {
        posix::progress_erase();
    } else {
        posix::progress_tick();
    }
    if (entry->device != kNoDevice) {
        const int32_t put = posix::device_write(entry->device, entry->fd, buffer, count);
        if (put < 0) return posix::refuse(posix::dos_error(-put));
        return {static_cast<uint16_t>(put), 0};
    }
    // A write of nothing sets the file's end at the position, as on every
    // host: an ASCII append of an empty source ends at the old 0x1A.
    if (count == 0) {
        const off_t position = ::lseek(entry->fd, 0, SEEK_CUR);
        if (position < 0 || ::ftruncate(entry->fd, position) != 0) {
            return posix::refuse(posix::dos_error(errno));
        }
        return {0, 0};
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const bool verify = posix::verifying_writes();
    const off_t start = verify ? ::lseek(entry->fd, 0, SEEK_CUR) : 0;
    if (verify && start >= 0) {
        const int checked = posix::check_unless_following(entry->fd, &entry->written, start);
        if (checked < 0) return posix::refuse(posix::dos_error(-checked));
    }
    const ssize_t put = posix::write_all(entry->fd, bytes, count);
    if (put < 0) return posix::refuse(posix::dos_error(static_cast<int>(-put)));
    if (verify && put > 0 && start >= 0) {
        posix::note_written(&entry->written, start, bytes, static_cast<size_t>(put));
    }
    return {static_cast<uint16_t>(put), 0};
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

Answer seek(uint16_t handle, uint32_t offset, uint8_t method, uint32_t* position) {
    if (method > 2) return posix::refuse(kInvalidFunction);
    if (handle < posix::kConsoleHandles) {
        *position = 0;
        return {0, 0};
    }
    Handle* entry = posix::handle_of(handle);
    if (entry == nullptr) return posix::refuse(kInvalidHandle);
    if (entry->device != kNoDevice) {
        *position = 0;
        return {0, 0};
    }
    // From the start the offset is unsigned; from here or the end, signed.
    const off_t distance =
        method == 0 ? static_cast<off_t>(offset) : static_cast<off_t>(static_cast<int32_t>(offset));
    const int whence = method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : SEEK_END;
    const off_t result = ::lseek(entry->fd, distance, whence);
    if (result < 0) return posix::refuse(posix::dos_error(errno));
    entry->offset = result;
    entry->offset_known = entry->access == Access::read;
    // A position beyond 4 GB has no DOS form.
    if (result > static_cast<off_t>(posix::kLastPosition)) return posix::refuse(kInvalidFunction);
    *position = static_cast<uint32_t>(result);
    return {0, 0};
}

Answer remove(const char* name) try {
    // This program's own unfinished or failed file goes from where it was
    // made, and only that file, whatever the name has come to name since:
    // a file still open to another program keeps what it opened.
    posix::MadeAt* own = nullptr;
    if (!posix::paused.name.empty() && posix::paused.name == name) own = &posix::paused.made_at;
    if (!posix::discarded.name.empty() && posix::discarded.name == name)
        own = &posix::discarded.made_at;
    if (own != nullptr) {
        const int removed = posix::remove_made(own);
        posix::forget_paused();
        posix::forget_discarded();
        posix::note_own_change();
        return {0, posix::dos_error_of(removed)};
    }
    const posix::Resolved& r = posix::resolve(name);
    if (r.device != kNoDevice) return posix::refuse(kAccessDenied);
    if (r.error != 0) return posix::refuse(r.error);
    if (!r.exists) return posix::refuse(kFileNotFound);
    if (!S_ISREG(r.st.st_mode) || posix::is_read_only(r.st)) return posix::refuse(kAccessDenied);
    // A file someone has open is not taken away from them.
    const int fd = ::open(r.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        const bool in_use = posix::share_in_use(fd);
        ::close(fd);
        if (in_use) return posix::refuse(kSharingViolation);
    }
    posix::about_to_change(r);
    if (::unlink(r.path.c_str()) != 0) return posix::refuse(posix::dos_error(errno));
    posix::note_removed(r.parent, r.leaf);
    return {0, 0};
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

Answer file_time(uint8_t function, uint16_t handle, uint16_t* time, uint16_t* date) {
    if (function > 1) return posix::refuse(kInvalidFunction);
    Handle* entry = posix::handle_of(handle);
    if (handle >= posix::kConsoleHandles && entry == nullptr) return posix::refuse(kInvalidHandle);
    // The console and the devices have no date of their own: now.
    if (entry == nullptr || entry->device != kNoDevice) {
        if (function == 0) posix::dos_stamp(std::time(nullptr), time, date);
        return {0, 0};
    }
    if (function == 1) {
        entry->stamp_pending = true;
        entry->time = *time;
        entry->date = *date;
        return {0, 0};
    }
    if (entry->stamp_pending) {
        *time = entry->time;
        *date = entry->date;
        return {0, 0};
    }
    struct stat st {};
    // Asked straight after the open, with nothing of this program's able to
    // have written since, the open's answer stands.
    if (entry->opened_known && !posix::writer_open()) {
        st = entry->opened;
    } else if (::fstat(entry->fd, &st) != 0) {
        return posix::refuse(posix::dos_error(errno));
    }
    entry->opened_known = false;
    posix::dos_stamp(st.st_mtim.tv_sec, time, date);
    return {0, 0};
}

void copies_from(uint16_t source, Making making) {
    const Handle* entry = posix::handle_of(source);
    // A device's data has no permissions to lend.
    const bool known = entry != nullptr && entry->device == kNoDevice;
    const mode_t mode = known ? entry->opened.st_mode : 0;
    if (making == Making::kJoinedNext) {
        for (Handle& made : posix::handles) {
            if (made.in_use && made.created && !made.made_of.whole) {
                posix::join_source(made.fd, made.made_new, known, mode, &made.opened,
                                   &made.made_of);
                return;
            }
        }
        if (!posix::paused.name.empty() && !posix::paused.made_of.whole)
            posix::join_source(-1, false, known, mode, nullptr, &posix::paused.made_of);
        return;
    }
    posix::next_made_of.whole = making == Making::kWholeCopy;
    posix::next_made_of.known = known;
    posix::next_made_of.mode = mode;
    posix::next_made_of.date = known ? entry->opened.st_mtim : timespec{};
}

void closes_between_chunks(uint16_t handle) {
    Handle* entry = posix::handle_of(handle);
    if (entry != nullptr) entry->pausing = true;
}

void discards(uint16_t handle) {
    Handle* entry = posix::handle_of(handle);
    if (entry != nullptr) entry->discarding = true;
}

}  // namespace host
