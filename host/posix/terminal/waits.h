// The waits on standard input and output and on the devices, which a break
// ends.
#pragma once

namespace posix {

enum class Wait { ready, timeout, broken, resumed };

// Waits until `fd` is ready for `events` (poll flags), `timeout_ms` passes
// (negative: no limit) or the break key is noted. A break that arrives just
// before the wait still ends it: SIGINT is blocked until the wait begins.
// With `ends_on_resume`, a stop and continue in the console's mode ends it
// too (terminal_resumed).
Wait wait_for(int fd, short events, int timeout_ms, bool ends_on_resume = false);

}  // namespace posix
