// A failed allocation in the Linux host: the program's call that met it
// answers that memory is insufficient. The program is built without
// exceptions, so none may leave a host call.
#pragma once

#include <new>

#include "sys/host.h"

namespace posix {

inline host::Answer no_memory() {
    return {0, kInsufficientMemory};
}

}  // namespace posix
