// The sharing modes of the multi-user system between every running instance
// of the program: each open announces itself with shared open-file-description
// locks on bytes far beyond any data, one byte per fact ("opened for read",
// "opened for write", "denies read", "denies write"), and an open that meets
// a fact it cannot live with is refused.
#include <fcntl.h>
#include <unistd.h>

#include "posix/files.h"

namespace posix {
namespace {

constexpr off_t kBase = static_cast<off_t>(1) << 62;
enum Fact : off_t { kOpenedRead = 0, kOpenedWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

// The one byte that stands for a fact.
struct flock fact_lock(short type, Fact fact) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kBase + fact;
    lock.l_len = 1;
    return lock;
}

bool announce(int fd, Fact fact) {
    struct flock lock = fact_lock(F_RDLCK, fact);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another open file description holds the fact. A filesystem without
// locks holds none.
bool held_elsewhere(int fd, Fact fact) {
    struct flock lock = fact_lock(F_WRLCK, fact);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

}  // namespace

bool share_open(int fd, Access access, Sharing sharing) {
    const bool reads = access != Access::write;
    const bool writes = access != Access::read;
    const bool denies_read = sharing == Sharing::deny_all || sharing == Sharing::deny_read;
    const bool denies_write = sharing == Sharing::deny_all || sharing == Sharing::deny_write;
    // Announce first, then look: of two opens racing, each sees the other.
    if (reads) announce(fd, kOpenedRead);
    if (writes) announce(fd, kOpenedWrite);
    if (denies_read) announce(fd, kDeniesRead);
    if (denies_write) announce(fd, kDeniesWrite);
    if (reads && held_elsewhere(fd, kDeniesRead)) return false;
    if (writes && held_elsewhere(fd, kDeniesWrite)) return false;
    if (denies_read && held_elsewhere(fd, kOpenedRead)) return false;
    if (denies_write && held_elsewhere(fd, kOpenedWrite)) return false;
    return true;
}

bool share_in_use(int fd) {
    return held_elsewhere(fd, kOpenedRead) || held_elsewhere(fd, kOpenedWrite);
}

}  // namespace posix
