// The attribute call (43h): a file's attribute word got from what the host
// already knows of it where it can, and set as the DOS attributes map onto
// Linux.
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "posix/base/errors.h"
#include "posix/calls/handles.h"
#include "posix/files/attribute_store.h"
#include "posix/files/live_searches.h"
#include "posix/files/names.h"
#include "posix/files/no_memory.h"
#include "sys/dos.h"
#include "sys/host.h"

namespace posix {
namespace {

// The record the search read when it reached the file `r` names, while
// the handle open on it, whose open found it as `opened`, shows that file
// unchanged since: a change of its record or mode moves its ctime.
bool record_seen(const Resolved& r, const struct stat& opened, uint8_t* recorded) {
    CurrentMatch match;
    if (!current_match(r.leaf, &match) || match.record == nullptr || *match.dir != r.parent) {
        return false;
    }
    const struct stat& seen = *match.st;
    if (seen.st_dev != opened.st_dev || seen.st_ino != opened.st_ino ||
        seen.st_ctim.tv_sec != opened.st_ctim.tv_sec ||
        seen.st_ctim.tv_nsec != opened.st_ctim.tv_nsec) {
        return false;
    }
    *recorded = *match.record;
    return true;
}

}  // namespace
}  // namespace posix

namespace host {

Answer attributes(const char* name, uint16_t attributes, uint8_t function) try {
    if (function > 1) return {0, kInvalidFunction};
    const posix::Resolved& r =
        posix::resolve(name, function == 1 ? posix::Intent::set : posix::Intent::reach);
    // A device answers as a plain file, so the program takes it for a file name.
    if (r.device != kNoDevice) return {0, 0};
    if (r.error != 0) return {0, r.error};
    if (!r.exists) return {0, kFileNotFound};
    const bool special = !S_ISDIR(r.st.st_mode) && !S_ISREG(r.st.st_mode);
    // A FIFO, socket or device answers as a file, so the program takes it
    // for one and its open says why it cannot be read or written, rather
    // than search it as a directory.
    if (special && function == 0) return {kAttrArchive, 0};
    if (special) return {0, kAccessDenied};
    // The source a copy has just opened is asked for next: the record its
    // search read stands while the open finds the file unchanged, and else
    // the open handle reads it without walking the path again.
    if (function == 0) {
        const struct stat* opened = nullptr;
        const int fd = posix::descriptor_of(r.st, &opened);
        uint8_t recorded = 0;
        if (fd >= 0 && !S_ISDIR(r.st.st_mode) && posix::record_seen(r, *opened, &recorded))
            return {posix::attributes_from(recorded, r.leaf, r.st), 0};
        return {posix::attributes_of(r.path, r.leaf, r.st, fd), 0};
    }
    if (S_ISDIR(r.st.st_mode) || (attributes & (kAttrVolume | kAttrDirectory)) != 0) {
        return {0, kAccessDenied};
    }
    // What is known of the file is of it as it stood before the set; `r`
    // itself stays as it is for this call.
    posix::note_file_change(r.st);
    posix::forget_looks_at(r.st);
    posix::own_file_set(r.path);
    const bool want_read_only = (attributes & kAttrReadOnly) != 0;
    const mode_t mode = r.st.st_mode & ALLPERMS;
    // Made writable before the record is written and read-only after it, as
    // writing the record needs write permission.
    if (!want_read_only && posix::is_read_only(r.st)) {
        if (::chmod(r.path.c_str(), mode | S_IWUSR) != 0) return {0, posix::dos_error(errno)};
    }
    if ((attributes & (kAttrHidden | kAttrSystem)) == 0 && (attributes & kAttrArchive) != 0) {
        // The plain state needs no record: a file without one answers archive.
        posix::clear_dos_attributes(r.path, r.st);
    } else {
        posix::write_dos_attributes(r.path, static_cast<uint8_t>(attributes));
    }
    if (want_read_only && !posix::is_read_only(r.st)) {
        if (::chmod(r.path.c_str(), mode & ~posix::kAnyWrite) != 0)
            return {0, posix::dos_error(errno)};
    }
    return {0, 0};
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

}  // namespace host
