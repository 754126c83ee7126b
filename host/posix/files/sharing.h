// The sharing between two opens of a file, across processes, by locks on
// the file itself.
#pragma once

#include <cstdint>

#include "sys/dos.h"

namespace posix {

enum class Access : uint8_t { read = 0, write = 1, read_write = 2 };
using Sharing = DosSharing;
// Announces this open on the file and checks it against every other open
// (of any process); false on a sharing conflict, as hostshared::opens_share
// decides between processes: the host's locks cannot tell its own opens
// apart, so every pair is taken as between processes (a compatibility
// reader as deny-write, a compatibility writer as deny-all). Closing the fd
// takes the announcement back.
bool share_open(int fd, Access access, Sharing sharing);
// Whether anyone holds the file open at all.
bool share_in_use(int fd);

}  // namespace posix
