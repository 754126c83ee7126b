// The sharing modes of the multi-user system between every running instance
// of the program: each open announces its mode with a shared
// open-file-description lock on that mode's byte, far beyond any data, and
// is refused when another open holds the byte of a mode it cannot live with.
// An open that shares with no one takes every mode's byte with one exclusive
// lock instead. Which modes live together is the DOS rule of
// hostshared::opens_share, taken between processes: each open of this host
// is its own user's, so its own opens never share a file in compatibility
// mode, and a create never truncates a file the program is reading.
#include "posix/files/sharing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shared/sharing.h"

namespace posix {
namespace {

constexpr off_t kBase = static_cast<off_t>(1) << 62;

using hostshared::OpenMode;

constexpr uint8_t kModeCount = 15;  // three accesses by five sharing modes
using Modes = uint16_t;             // a bit per mode's byte

// The byte of each mode, ordered so that the modes the program reads with
// (deny-write, and compatibility mode after it), and the one other that
// lives with them, come first: what they look for is then the one run of the
// bytes after, one fcntl.
constexpr OpenMode kModes[kModeCount] = {
    {0, DosSharing::kDenyWrite}, {0, DosSharing::kCompat},    {0, DosSharing::kDenyNone},
    {1, DosSharing::kDenyWrite}, {2, DosSharing::kDenyWrite}, {1, DosSharing::kDenyNone},
    {2, DosSharing::kDenyNone},  {0, DosSharing::kDenyRead},  {1, DosSharing::kDenyRead},
    {2, DosSharing::kDenyRead},  {0, DosSharing::kDenyAll},   {1, DosSharing::kDenyAll},
    {2, DosSharing::kDenyAll},   {1, DosSharing::kCompat},    {2, DosSharing::kCompat},
};
constexpr Modes kAllModes = static_cast<Modes>((1u << kModeCount) - 1);

constexpr uint8_t mode_byte(OpenMode open) {
    for (uint8_t i = 0; i < kModeCount; ++i) {
        if (kModes[i].access == open.access && kModes[i].sharing == open.sharing) return i;
    }
    return kModeCount;
}

// The bytes of the modes another process's open may not hold when `open`
// comes.
constexpr Modes conflicts_of(OpenMode open) {
    Modes modes = 0;
    for (uint8_t i = 0; i < kModeCount; ++i) {
        if (!hostshared::opens_share(kModes[i], open, false)) modes |= static_cast<Modes>(1u << i);
    }
    return modes;
}

// Calls `each(first, count)` for every run of adjacent bytes in `modes`;
// stops and answers false as soon as a call does.
template <typename Each>
bool for_each_run(Modes modes, Each each) {
    for (uint8_t first = 0; first < kModeCount;) {
        if ((modes & (1u << first)) == 0) {
            ++first;
            continue;
        }
        uint8_t end = first;
        while (end < kModeCount && (modes & (1u << end)) != 0) ++end;
        if (!each(first, static_cast<uint8_t>(end - first))) return false;
        first = end;
    }
    return true;
}

constexpr int runs(Modes modes) {
    int count = 0;
    for (uint8_t i = 0; i < kModeCount; ++i) {
        if ((modes & (1u << i)) != 0 && (i == 0 || (modes & (1u << (i - 1))) == 0)) ++count;
    }
    return count;
}
static_assert(runs(conflicts_of({0, DosSharing::kDenyWrite})) == 1);
static_assert(runs(conflicts_of({0, DosSharing::kCompat})) == 1);
static_assert(conflicts_of({2, DosSharing::kDenyAll}) == kAllModes);
static_assert(conflicts_of(hostshared::kCreateMode) == kAllModes);

struct flock mode_lock(short type, uint8_t first, uint8_t count) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kBase + first;
    lock.l_len = count;
    return lock;
}

// Whether another open file description holds any of the bytes. A
// filesystem without locks holds none.
bool held_elsewhere(int fd, Modes modes) {
    return !for_each_run(modes, [fd](uint8_t first, uint8_t count) {
        struct flock lock = mode_lock(F_WRLCK, first, count);
        if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
        return lock.l_type == F_UNLCK;
    });
}

}  // namespace

bool share_open(int fd, Access access, Sharing sharing) {
    const OpenMode open{static_cast<uint8_t>(access), sharing};
    const Modes conflicts = conflicts_of(open);
    // An open that lives with no other, writing (so that its fd can hold a
    // write lock), takes every byte with a write lock: one call that fails
    // if anyone holds any, and that every later open's look meets.
    if (conflicts == kAllModes && access != Access::read) {
        struct flock lock = mode_lock(F_WRLCK, 0, kModeCount);
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        // A filesystem without locks holds none.
        return errno != EAGAIN && errno != EACCES;
    }
    // Announce first, then look: of two opens racing, each sees the other.
    struct flock lock = mode_lock(F_RDLCK, mode_byte(open), 1);
    // A filesystem without locks keeps no announcements; nothing to do.
    (void)::fcntl(fd, F_OFD_SETLK, &lock);
    return !held_elsewhere(fd, conflicts);
}

bool share_in_use(int fd) {
    return held_elsewhere(fd, kAllModes);
}

}  // namespace posix
