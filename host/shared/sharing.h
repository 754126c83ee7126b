// The DOS sharing rules between two opens of one file, which every host
// decides by: whether an open may join one already held.
#pragma once

#include <cstdint>

#include "sys/dos.h"

namespace hostshared {

// What an open asks for: the access code of its mode (0 read, 1 write, 2
// read/write) and its sharing code. A create opens in compatibility mode for
// reading and writing.
struct OpenMode {
    uint8_t access;
    DosSharing sharing;
};

constexpr OpenMode kCreateMode{2, DosSharing::kCompat};

namespace detail {

constexpr bool reads(uint8_t access) {
    return access != 1;
}
constexpr bool writes(uint8_t access) {
    return access != 0;
}

// What an open denies everyone else, as a sharing mode. Toward another
// process an open in compatibility mode denies writing when it only reads
// (as a read-only file so opened does) and everything when it writes.
constexpr DosSharing denied_by(OpenMode open) {
    if (open.sharing != DosSharing::kCompat) return open.sharing;
    return writes(open.access) ? DosSharing::kDenyAll : DosSharing::kDenyWrite;
}

constexpr bool denies(DosSharing sharing, uint8_t other_access) {
    switch (sharing) {
        case DosSharing::kDenyAll:
            return true;
        case DosSharing::kDenyWrite:
            return writes(other_access);
        case DosSharing::kDenyRead:
            return reads(other_access);
        default:
            return false;
    }
}

}  // namespace detail

// Whether `wanted` may open a file that `held` has open; `same_process` when
// one process made both. Compatibility mode is a process's own: its opens so
// made live with each other, and against anyone else's a writing one shares
// with no one. Between the sharing modes each open must allow the other's
// access. The answer does not depend on which of the two came first, so two
// opens racing on the same file cannot both get in.
[[nodiscard]] constexpr bool opens_share(OpenMode held, OpenMode wanted, bool same_process) {
    if (held.sharing == DosSharing::kCompat && wanted.sharing == DosSharing::kCompat &&
        same_process)
        return true;
    return !detail::denies(detail::denied_by(held), wanted.access) &&
           !detail::denies(detail::denied_by(wanted), held.access);
}

}  // namespace hostshared
