// The program's allocator on Linux (allocation.cpp, linked into the program
// alone): a refused request is met as std::bad_alloc, never as an end.
#pragma once

namespace posix {

// Holds back the room a failed allocation needs to be reported: taken at
// start-up, and again by the first allocation that succeeds after a
// failure. False when there is no room for it.
bool hold_memory_reserve();

}  // namespace posix
