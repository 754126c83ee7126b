// A file the program makes: the permissions it is made with, those it is
// narrowed to while it is written, and those it is given at its last close.
#include "posix/files/making.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "posix/files/attribute_store.h"
#include "posix/files/directories.h"
#include "posix/files/path_text.h"
#include "sys/dos.h"

namespace posix {

// What the file created next is made of, as the program last said.
MadeOf next_made_of;

namespace {

// What a new file's permissions keep: read, write and execute, not the
// set-id and sticky bits, which a copy has no business handing on.
constexpr mode_t kCopiedBits = 0777;
constexpr mode_t kNewFileBits = 0666;
constexpr mode_t kOwnerOnly = 0600;

mode_t process_umask() {
    static const mode_t mask = [] {
        const mode_t old = ::umask(0);
        ::umask(old);
        return old;
    }();
    return mask;
}

// The permissions a whole copy of a source of `mode` ends with.
mode_t copied_mode(mode_t mode) {
    return mode & kCopiedBits & ~process_umask();
}

// The permissions a new file is made with, the umask taken here so that a
// directory's default ACL cannot widen them: the read and write bits of the
// source it is made of, which a whole copy ends with and a joined file's
// 0666 covers, so that the file is never open to more users while it is
// written than when it is done, and the last close of a whole copy seldom
// has anything to change (execute bits wait for it); else the owner's alone.
mode_t making_mode() {
    const mode_t bits =
        next_made_of.known ? (next_made_of.mode & kNewFileBits) | kOwnerOnly : kOwnerOnly;
    return bits & ~process_umask();
}

}  // namespace

// Gives the file its permissions, which `mode` follows; false when they
// could not be given.
bool settle_permissions(int fd, const MadeOf& made_of, bool made_new, mode_t opened, mode_t* mode) {
    const bool carries = made_of.whole && made_of.known;
    // An existing file joined onto keeps its own.
    if (!carries && !made_new) return true;
    // A joined file admits no one that any of its sources leaves out; its
    // owner reads and writes it all the same, as a joined file takes no
    // source's attributes (read-only among them).
    const mode_t joined =
        made_of.known ? (made_of.mode & kNewFileBits & ~kOwnerOnly) | kOwnerOnly : kNewFileBits;
    const mode_t wanted = carries ? copied_mode(made_of.mode) : joined & ~process_umask();
    // Made with them already (the usual case for a whole copy), or holding
    // them still: nothing to change.
    if ((opened & ALLPERMS) == wanted) return true;
    if (::fchmod(fd, wanted) != 0) return false;
    *mode = (*mode & ~ALLPERMS) | wanted;
    return true;
}

// An existing file that a whole copy replaces admits, while it is written,
// no one whom the bits it ends with leave out: its group and other bits are
// narrowed to those, and its set-id bits dropped, before it is cut. Its
// owner's bits are left for the last close, since the owner may read the
// copy all the same. `st` follows. A file whose mode is not ours to change
// and that would let someone read the copy whom its bits leave out: false.
bool narrow_replaced(int fd, struct stat* st) {
    if (!next_made_of.whole || !next_made_of.known) return true;
    const mode_t ends = copied_mode(next_made_of.mode);
    constexpr mode_t kOthersAndIds = ALLPERMS & ~S_IRWXU;
    if ((st->st_mode & kOthersAndIds & ~ends) == 0) return true;
    const mode_t narrowed = (st->st_mode & S_IRWXU) | (st->st_mode & ends & (S_IRWXG | S_IRWXO));
    if (::fchmod(fd, narrowed) == 0) {
        st->st_mode = (st->st_mode & S_IFMT) | narrowed;
        return true;
    }
    return (st->st_mode & (S_IRGRP | S_IROTH) & ~ends) == 0;
}

void join_source(int fd, bool made_new, bool known, mode_t mode, struct stat* opened,
                 MadeOf* made_of) {
    // A device's data has no permissions to lend.
    if (!known) return;
    made_of->mode = made_of->known ? made_of->mode & mode : mode;
    made_of->known = true;
    if (!made_new) return;
    const mode_t narrowed = opened->st_mode & ((mode & kNewFileBits) | kOwnerOnly) & ALLPERMS;
    if (narrowed == (opened->st_mode & ALLPERMS)) return;
    // Our own file: its last close settles what this cannot.
    if (::fchmod(fd, narrowed) == 0) opened->st_mode = (opened->st_mode & S_IFMT) | narrowed;
}

namespace {

bool same_file(const struct stat& a, dev_t dev, ino_t ino) {
    return a.st_dev == dev && a.st_ino == ino;
}

// Where the file `st` describes, opened as the create's `r` names it, lies:
// the directory the create made it in (`made_in`, or -1), or the one its
// path names when the file is found there under its name. `at` holds the
// name already, taken before the file was touched.
void note_made_at(const Resolved& r, int made_in, const struct stat& st, MadeAt* at) {
    at->dev = st.st_dev;
    at->ino = st.st_ino;
    at->dir_fd = made_in >= 0 ? lend_directory(made_in)
                              : ::open(directory_path(r.parent), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at->dir_fd < 0 || made_in >= 0) return;
    struct stat there {};
    if (::fstatat(at->dir_fd, at->leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(there, st.st_dev, st.st_ino)) {
        forget_made(at);
    }
}

}  // namespace

// Opens the file a create names: made anew when it is missing, so that
// `created` says whether this call made it, even when another instance
// makes the same name at the same moment; otherwise the existing file, not
// yet cut. Answers the fd, or minus errno.
int open_for_create(const Resolved& r, const struct stat* dir_st, bool* created, struct stat* st,
                    MadeAt* at) {
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    int dir_fd = -1;
    if (!r.exists) {
        dir_fd = dir_st != nullptr ? directory_fd(r.parent, *dir_st) : -1;
        fd = dir_fd >= 0
                 ? ::openat(dir_fd, r.leaf.c_str(), kFlags | O_CREAT | O_EXCL, making_mode())
                 : ::open(r.path.c_str(), kFlags | O_CREAT | O_EXCL, making_mode());
        if (fd < 0 && errno != EEXIST) return -errno;
        *created = fd >= 0;
        // A name that appeared since the lookup is met as it is: a link
        // planted there is not followed, whatever it names.
        if (fd < 0) {
            fd = dir_fd >= 0 ? ::openat(dir_fd, r.leaf.c_str(), kFlags | O_NOFOLLOW)
                             : ::open(r.path.c_str(), kFlags | O_NOFOLLOW);
            if (fd < 0 && errno == ELOOP) return -EACCES;
            // Gone again: neither made nor there.
            if (fd < 0 && errno == ENOENT) return -EACCES;
        }
    } else {
        fd = ::open(r.path.c_str(), kFlags);
    }
    if (fd < 0) return -errno;
    // O_NONBLOCK only keeps the open from waiting on a FIFO; a regular file,
    // the only kind kept, reads and writes the same with it.
    // Made by someone else since the name was looked up, it is judged as
    // any existing file is.
    const bool refused =
        ::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || (!*created && is_read_only(*st));
    if (refused) {
        ::close(fd);
        return -EACCES;
    }
    // A umask that withholds the owner's write would leave the program
    // unable to open its own file again between chunks: the owner writes
    // while the program does, and the last close gives the umask its due.
    if (*created && (st->st_mode & S_IWUSR) == 0 && ::fchmod(fd, st->st_mode | S_IWUSR) == 0) {
        st->st_mode |= S_IWUSR;
    }
    note_made_at(r, *created && dir_fd >= 0 ? dir_fd : -1, *st, at);
    return fd;
}

int reopen_made(const MadeAt& at, const std::string& path, int flags, struct stat* st) {
    const int fd = at.dir_fd >= 0 ? ::openat(at.dir_fd, at.leaf.c_str(), flags | O_NOFOLLOW)
                                  : ::open(path.c_str(), flags);
    if (fd < 0 && errno == ELOOP) return -EBUSY;
    if (fd < 0) return -errno;
    // Another file in its place is not this copy's.
    if (::fstat(fd, st) != 0 || !same_file(*st, at.dev, at.ino)) {
        ::close(fd);
        return -EBUSY;
    }
    return fd;
}

int remove_made(MadeAt* at) {
    int error = -ENOENT;
    struct stat there {};
    if (at->dir_fd >= 0 &&
        ::fstatat(at->dir_fd, at->leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(there, at->dev, at->ino)) {
        // Made read-only meanwhile, it is kept as any read-only file is.
        if (is_read_only(there)) {
            error = -EACCES;
        } else {
            error = ::unlinkat(at->dir_fd, at->leaf.c_str(), 0) == 0 ? 0 : -errno;
        }
    }
    forget_made(at);
    return error;
}

MadeAt hand_over_made(int fd, MadeAt* at) {
    if (at->pin < 0) {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        at->pin = ::open(link, O_PATH | O_CLOEXEC);
        // Without it the identity could pass to another file once this one
        // goes: the directory is forgotten, and the file never removed.
        if (at->pin < 0 && at->dir_fd >= 0) {
            return_directory(at->dir_fd);
            at->dir_fd = -1;
        }
    }
    MadeAt held = *at;
    at->dir_fd = -1;
    at->pin = -1;
    return held;
}

void forget_made(MadeAt* at) {
    if (at->dir_fd >= 0) return_directory(at->dir_fd);
    if (at->pin >= 0) ::close(at->pin);
    at->dir_fd = -1;
    at->pin = -1;
}

}  // namespace posix
