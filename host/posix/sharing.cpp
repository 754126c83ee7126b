// The sharing modes of the multi-user system between every running instance
// of the program: each open announces itself with shared open-file-description
// locks on bytes far beyond any data, one byte per fact ("opened for read",
// "opened in compatibility mode", "denies write", ...), and an open that
// meets a fact it cannot live with is refused. An open that shares with no
// one takes every fact's byte with one exclusive lock instead.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "posix/files.h"

namespace posix {
namespace {

constexpr off_t kBase = static_cast<off_t>(1) << 62;

// The order is chosen so that what each of the program's own opens
// announces, and what it looks for, lies in one run of adjacent bytes: a
// source takes one lock and one test, a new destination one lock. These
// calls are made for every file copied, so each run costs one fcntl.
enum Fact : uint8_t {
    kDeniesWrite = 0,
    kOpenedRead = 1,
    kOpenedWrite = 2,
    kCompat = 3,
    kDeniesRead = 4,
    kFactCount = 5
};
using Facts = uint8_t;  // a bit per Fact

constexpr Facts bit(Fact fact) {
    return static_cast<Facts>(1u << fact);
}

// Calls `each(first, count)` for every run of adjacent facts in `facts`;
// stops and answers false as soon as a call does.
template <typename Each>
bool for_each_run(Facts facts, Each each) {
    for (uint8_t first = 0; first < kFactCount;) {
        if ((facts & (1u << first)) == 0) {
            ++first;
            continue;
        }
        uint8_t end = first;
        while (end < kFactCount && (facts & (1u << end)) != 0) ++end;
        if (!each(first, static_cast<uint8_t>(end - first))) return false;
        first = end;
    }
    return true;
}

struct flock fact_lock(short type, uint8_t first, uint8_t count) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kBase + first;
    lock.l_len = count;
    return lock;
}

void announce(int fd, Facts facts) {
    for_each_run(facts, [fd](uint8_t first, uint8_t count) {
        struct flock lock = fact_lock(F_RDLCK, first, count);
        // A filesystem without locks keeps no announcements; nothing to do.
        (void)::fcntl(fd, F_OFD_SETLK, &lock);
        return true;
    });
}

// Whether another open file description holds any of the facts. A
// filesystem without locks holds none.
bool held_elsewhere(int fd, Facts facts) {
    return !for_each_run(facts, [fd](uint8_t first, uint8_t count) {
        struct flock lock = fact_lock(F_WRLCK, first, count);
        if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
        return lock.l_type == F_UNLCK;
    });
}

}  // namespace

bool share_open(int fd, Access access, Sharing sharing) {
    // Reading in compatibility mode lets other readers in, as a read-only
    // file opened so does on DOS; the program's own reads deny writing.
    if (sharing == Sharing::compat && access == Access::read) sharing = Sharing::deny_write;
    const bool reads = access != Access::write;
    const bool writes = access != Access::read;
    const bool compat = sharing == Sharing::compat;
    const bool denies_read = sharing == Sharing::deny_all || sharing == Sharing::deny_read;
    const bool denies_write = sharing == Sharing::deny_all || sharing == Sharing::deny_write;

    Facts held = 0;
    if (reads) held |= bit(kOpenedRead);
    if (writes) held |= bit(kOpenedWrite);
    if (compat) held |= bit(kCompat);
    if (denies_read) held |= bit(kDeniesRead);
    if (denies_write) held |= bit(kDeniesWrite);

    Facts conflicts = 0;
    if (reads) conflicts |= bit(kDeniesRead);
    if (writes) conflicts |= bit(kDeniesWrite);
    if (denies_read) conflicts |= bit(kOpenedRead);
    if (denies_write) conflicts |= bit(kOpenedWrite);
    // A file one instance holds in compatibility mode is another instance's
    // to open in no mode at all, and the other way round: two writers never
    // share a file.
    if (compat) conflicts |= bit(kOpenedRead) | bit(kOpenedWrite);
    conflicts |= bit(kCompat);

    // An open in compatibility mode, or one that denies all, meets every
    // other open either way round, and every open holds one of the facts. A
    // writing one (whose fd can hold a write lock) then takes all the facts
    // with a write lock: one call that fails if anyone holds any, and that
    // every later open's look meets, since each looks for compatibility mode.
    if ((compat || sharing == Sharing::deny_all) && writes) {
        struct flock lock = fact_lock(F_WRLCK, 0, kFactCount);
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        // A filesystem without locks holds none.
        return errno != EAGAIN && errno != EACCES;
    }

    // Announce first, then look: of two opens racing, each sees the other.
    announce(fd, held);
    return !held_elsewhere(fd, conflicts);
}

bool share_in_use(int fd) {
    return held_elsewhere(fd, bit(kOpenedRead) | bit(kOpenedWrite));
}

}  // namespace posix
