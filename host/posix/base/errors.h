// The errno a Linux call failed with, as the DOS error nearest to it.
//
// Inside the Linux host a routine that can fail answers a value that is
// never negative (a count, a descriptor, 0) or minus the errno it failed
// with; interrupted_call gives a Linux call that form. Where no errno says
// it exactly, the one whose DOS error is meant stands (EACCES for "Access
// denied", EBUSY for a sharing violation). Only the host's calls (host::)
// turn it into the DOS error the program gets, here.
#pragma once

#include <cstdint>

namespace posix {

// The DOS error code nearest to an errno.
uint8_t dos_error(int error);
// The DOS error of a result in the host's form: 0 when it is not negative,
// else that of minus it.
inline uint8_t dos_error_of(long result) {
    return result < 0 ? dos_error(static_cast<int>(-result)) : 0;
}
// Whether a failed write ran out of room, which DOS answers as a short count.
bool is_disk_full(int error);

}  // namespace posix
