// The progress line of a long transfer, on a terminal's standard error.
#pragma once

#include <cstdint>
#include <string>

namespace posix {

// The source read through `handle` (a regular file, `fd`) gave `count` more
// bytes; once its transfer has run for a second the line is drawn.
void progress_read(uint16_t handle, int fd, const std::string& path, uint64_t count);
// A write of the transfer: the line is redrawn when it is due.
void progress_tick();
// The handle is closed: its line, if any, is erased.
void progress_close(uint16_t handle);
// Erases the line before anything else reaches the screen.
void progress_erase();

}  // namespace posix
