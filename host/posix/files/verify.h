// Verified writes: what a handle has written, forced to the device and
// read back from it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace posix {

// Whether writes are verified (2Eh).
bool verifying_writes();
// What a handle has written since its last check, while writes are verified.
struct WrittenRange {
    off_t from = 0;
    uint64_t length = 0;
    uint32_t sum = 0;
    uint64_t sent = 0;  // the length already sent on its way to the device
};
// Before a write at `at`: one that does not follow on from the range checks
// the range so far first; one that does sends what the range holds on its
// way to the device meanwhile. 0, or minus errno.
int check_unless_following(int fd, WrittenRange* range, off_t at);
// Adds `count` bytes written at `at` to the range.
void note_written(WrittenRange* range, off_t at, const uint8_t* bytes, size_t count);
// Forces the range to the device, reads it back from there and compares it
// with what was written; the range is then empty. 0, or minus errno (EIO
// when it did not read back as written).
int check_written(int fd, WrittenRange* range);
// The checksum the comparison uses (CRC-32C), continued from `sum`.
uint32_t checksum(uint32_t sum, const uint8_t* bytes, size_t count);

}  // namespace posix
