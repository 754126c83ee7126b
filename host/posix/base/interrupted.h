// The one loop around a Linux call that a signal can interrupt.
#pragma once

#include <cerrno>

#include "posix/base/break_key.h"

namespace posix {

// Makes `call` (a Linux call answering -1 with errno on failure) again for
// as long as a signal interrupts it, and answers what it gives in the
// host's own form: the value, or minus errno. Once the break key is noted
// the call is not made again: the interruption is answered (-EINTR), so
// that the caller stops and the program takes the break at the end of its
// system call.
template <typename Call>
auto interrupted_call(Call call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (result >= 0) return result;
        if (errno != EINTR || break_noted()) return -errno;
    }
}

}  // namespace posix
