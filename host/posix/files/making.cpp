// A file the program makes: the permissions it is made with, those it is
// narrowed to while it is written, and those it is given at its last close.
#include "posix/files/making.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/files/directories.h"
#include "posix/files/dos_attributes.h"
#include "posix/files/errors.h"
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
    const mode_t wanted = carries ? copied_mode(made_of.mode) : kNewFileBits & ~process_umask();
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
// copy all the same. `st` follows.
void narrow_replaced(int fd, struct stat* st) {
    if (!next_made_of.whole || !next_made_of.known) return;
    const mode_t ends = copied_mode(next_made_of.mode);
    constexpr mode_t kOthersAndIds = ALLPERMS & ~S_IRWXU;
    if ((st->st_mode & kOthersAndIds & ~ends) == 0) return;
    const mode_t narrowed = (st->st_mode & S_IRWXU) | (st->st_mode & ends & (S_IRWXG | S_IRWXO));
    if (::fchmod(fd, narrowed) == 0) st->st_mode = (st->st_mode & S_IFMT) | narrowed;
}

// Opens the file a create names: made anew when it is missing, so that
// `created` says whether this call made it, even when another instance
// makes the same name at the same moment; otherwise the existing file, not
// yet cut. Answers the fd, or minus a DOS error.
int open_for_create(const Resolved& r, const struct stat* dir_st, bool* created, struct stat* st) {
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    if (!r.exists) {
        const int dir_fd = dir_st != nullptr ? directory_fd(r.parent, *dir_st) : -1;
        fd = dir_fd >= 0
                 ? ::openat(dir_fd, r.leaf.c_str(), kFlags | O_CREAT | O_EXCL, making_mode())
                 : ::open(r.path.c_str(), kFlags | O_CREAT | O_EXCL, making_mode());
        if (fd < 0 && errno != EEXIST) return -posix::dos_error(errno);
        *created = fd >= 0;
    }
    if (fd < 0) fd = ::open(r.path.c_str(), kFlags);
    // Neither made nor there: a dangling link, which would make a file
    // somewhere the name does not say.
    if (fd < 0 && errno == ENOENT && !r.exists) return -kAccessDenied;
    if (fd < 0) return -posix::dos_error(errno);
    // O_NONBLOCK only keeps the open from waiting on a FIFO; a regular file,
    // the only kind kept, reads and writes the same with it.
    // Made by someone else since the name was looked up, it is judged as
    // any existing file is.
    const bool refused =
        ::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || (!*created && is_read_only(*st));
    if (refused) {
        ::close(fd);
        return -kAccessDenied;
    }
    // A umask that withholds the owner's write would leave the program
    // unable to open its own file again between chunks: the owner writes
    // while the program does, and the last close gives the umask its due.
    if (*created && (st->st_mode & S_IWUSR) == 0 && ::fchmod(fd, st->st_mode | S_IWUSR) == 0) {
        st->st_mode |= S_IWUSR;
    }
    return fd;
}

}  // namespace posix
