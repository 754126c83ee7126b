// The verify setting and verified writes: what a handle wrote is summed as
// it goes, then forced to the device and read back from it, not from the
// page cache, and compared.
#include "posix/files/verify.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "posix/base/interrupted.h"
#include "sys/host.h"

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace posix {
namespace {

// CRC-32C, the checksum storage hardware uses, with the processor's own
// instruction where it has one.
constexpr uint32_t kCrcPolynomial = 0x82F63B78;

struct CrcTable {
    uint32_t entries[256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ ((c & 1) != 0 ? kCrcPolynomial : 0);
            entries[i] = c;
        }
    }
};

uint32_t crc_by_table(uint32_t crc, const uint8_t* bytes, size_t count) {
    static const CrcTable table;
    for (size_t i = 0; i < count; ++i) crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t crc_by_instruction(uint32_t crc, const uint8_t* bytes,
                                                              size_t count) {
    uint64_t c = crc;
    for (; count >= 8; bytes += 8, count -= 8) {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        c = _mm_crc32_u64(c, word);
    }
    for (; count > 0; ++bytes, --count) c = _mm_crc32_u8(static_cast<uint32_t>(c), *bytes);
    return static_cast<uint32_t>(c);
}
#endif

uint32_t crc32c(uint32_t sum, const uint8_t* bytes, size_t count) {
    const uint32_t crc = ~sum;
#if defined(__x86_64__)
    static const bool instruction = __builtin_cpu_supports("sse4.2");
    if (instruction) return ~crc_by_instruction(crc, bytes, count);
#endif
    return ~crc_by_table(crc, bytes, count);
}

// The read-back goes in large pieces so that the device streams.
constexpr size_t kReadBack = 256 * 1024;
// Written data is sent on to the device in steps of this much.
constexpr uint64_t kSendAhead = 8 << 20;

// Where the read-back goes: a large buffer, taken when writes are first
// verified (or at a later check, after a failed try), or while it cannot be
// had a small one held from the start, so that no check fails for room.
struct ReadBack {
    uint8_t* bytes;
    size_t size;
};
constexpr size_t kReadBackHeld = 16 * 1024;
uint8_t held_read_back[kReadBackHeld];

ReadBack read_back_buffer() {
    static std::unique_ptr<uint8_t[]> buffer;
    if (buffer == nullptr) buffer.reset(new (std::nothrow) uint8_t[kReadBack]);
    if (buffer == nullptr) return {held_read_back, kReadBackHeld};
    return {buffer.get(), kReadBack};
}

}  // namespace

uint32_t checksum(uint32_t sum, const uint8_t* bytes, size_t count) {
    return crc32c(sum, bytes, count);
}

int check_unless_following(int fd, WrittenRange* range, off_t at) {
    if (range->length == 0) return 0;
    if (at != range->from + static_cast<off_t>(range->length)) return check_written(fd, range);
    // The device writes what is there while more is copied, so that the
    // check at the end waits for little more than the last of it.
    if (range->length - range->sent >= kSendAhead) {
        (void)::sync_file_range(fd, range->from + static_cast<off_t>(range->sent),
                                static_cast<off_t>(range->length - range->sent),
                                SYNC_FILE_RANGE_WRITE);
        range->sent = range->length;
    }
    return 0;
}

void note_written(WrittenRange* range, off_t at, const uint8_t* bytes, size_t count) {
    if (range->length == 0) {
        range->from = at;
        range->sum = 0;
    }
    range->sum = crc32c(range->sum, bytes, count);
    range->length += count;
}

int check_written(int fd, WrittenRange* range) {
    const WrittenRange wanted = *range;
    *range = WrittenRange{};
    if (::fdatasync(fd) != 0) return -errno;
    // Clean pages are dropped, so the reads below reach the device. Where a
    // filesystem keeps its files only in memory they come from there.
    (void)::posix_fadvise(fd, wanted.from, static_cast<off_t>(wanted.length), POSIX_FADV_DONTNEED);
    const ReadBack back = read_back_buffer();
    uint32_t sum = 0;
    uint64_t done = 0;
    while (done < wanted.length) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(wanted.length - done, back.size));
        const ssize_t got = interrupted_call(
            [&] { return ::pread(fd, back.bytes, want, wanted.from + static_cast<off_t>(done)); });
        if (got < 0) return static_cast<int>(got);
        if (got == 0) return -EIO;
        sum = crc32c(sum, back.bytes, static_cast<size_t>(got));
        done += static_cast<uint64_t>(got);
    }
    return sum == wanted.sum ? 0 : -EIO;
}

namespace {
// The system's verify setting, which the program turns on for /v.
bool verify_writes = false;
}  // namespace

bool verifying_writes() {
    return verify_writes;
}

}  // namespace posix

namespace host {

void set_verify(uint8_t on) {
    posix::verify_writes = on != 0;
    if (on != 0) (void)posix::read_back_buffer();
}

uint8_t get_verify() {
    return posix::verify_writes ? 1 : 0;
}

}  // namespace host
