// The handle table as the rest of the host reaches it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "posix/files/verify.h"

namespace posix {

// The descriptor of a file handle open for reading (or writing), or -1 for a
// device, the console or a handle not open that way.
int file_descriptor(uint16_t handle, bool writing);
// What a handle has written and not yet checked while writes are verified,
// for the host's own writes through its descriptor to add to; else null.
WrittenRange* written_range(uint16_t handle);
// The kernel moved `count` bytes out of the handle's file, as reads would
// have: the progress line follows.
void note_moved(uint16_t handle, size_t count);
// The file `st` describes may have moved by this program's hand (a handle
// able to write came or went, or its attributes were set): what the handles
// reading it learnt at their open no longer stands for it.
void note_file_change(const struct stat& st);
// The descriptor of a file handle open on the file `st` describes, or -1;
// `opened`, when given, receives the file's stat as that open found it.
int descriptor_of(const struct stat& st, const struct stat** opened = nullptr);

}  // namespace posix
