// A binary copy's chunks moved from file to file inside the kernel, with what
// the program sees kept as if it had read and written each chunk itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/files.h"
#include "posix/signals.h"
#include "sys/host.h"

namespace posix {
namespace {

// The page cache takes a copy in large pages only where the destination's
// offset and each piece's length are multiples of this; otherwise it falls
// back to small pages and the copy runs a third slower.
constexpr off_t kAlignment = off_t{2} << 20;
// The most one call moves, a tenth of a second or so, so that the progress
// line keeps moving: a multiple of the alignment.
constexpr size_t kPiece = size_t{128} << 20;

// The whole chunks left in the source from its position, in bytes; 0 when
// that cannot be told.
size_t whole_chunks_left(int fd, size_t size) {
    struct stat st {};
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ::fstat(fd, &st) != 0 || st.st_size <= at) return 0;
    const size_t left = static_cast<size_t>(st.st_size - at);
    return left - left % size;
}

// The length of the next call: up to the destination's next aligned offset
// first, then whole pieces.
size_t next_piece(off_t at, size_t left) {
    const size_t to_edge = static_cast<size_t>((kAlignment - at % kAlignment) % kAlignment);
    size_t piece = to_edge != 0 ? to_edge : kPiece;
    return piece < left ? piece : left;
}

// Moves `want` bytes from `from` (the program's handle `handle`) to `to`, or
// fewer when the source ends or a call fails, with the error in *error. A
// break cuts the move short at the next chunk's edge: the kernel stops early
// for the signal, and what is left of that chunk is moved before returning.
size_t move_in_kernel(uint16_t handle, int from, int to, size_t want, size_t size, int* error) {
    *error = 0;
    const off_t start = ::lseek(to, 0, SEEK_CUR);
    if (start < 0) {
        *error = errno;
        return 0;
    }
    size_t moved = 0;
    while (moved < want) {
        const size_t piece = next_piece(start + static_cast<off_t>(moved), want - moved);
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, piece, 0);
        if (n < 0 && errno == EINTR) {
            if (break_noted()) want = moved + (size - moved % size) % size;
            continue;
        }
        if (n <= 0) {
            *error = n < 0 ? errno : 0;
            break;
        }
        moved += static_cast<size_t>(n);
        note_moved(handle, static_cast<size_t>(n));
        if (break_noted()) want = moved + (size - moved % size) % size;
    }
    return moved;
}

// Puts both files back at the start of a chunk the kernel moved only part of,
// so that it can be read and written again through the buffer.
bool back_to_chunk_start(int from, int to, size_t part) {
    if (part == 0) return true;
    const off_t back = -static_cast<off_t>(part);
    const off_t at = ::lseek(to, back, SEEK_CUR);
    return at >= 0 && ::ftruncate(to, at) == 0 && ::lseek(from, back, SEEK_CUR) >= 0;
}

}  // namespace
}  // namespace posix

namespace host {

bool passes_chunks() {
    return true;
}

Passed pass_chunks(uint16_t from, uint16_t to, void* buffer, uint16_t size) {
    const int in = posix::file_descriptor(from, false);
    const int out = posix::file_descriptor(to, true);
    // Verified writes compare what the program wrote; devices need the buffer.
    const size_t want = in >= 0 && out >= 0 && size > 0 && !posix::verifying_writes()
                            ? posix::whole_chunks_left(in, size)
                            : 0;
    if (want > 0) {
        int error = 0;
        const size_t moved = posix::move_in_kernel(from, in, out, want, size, &error);
        // The move ends on a chunk's edge, where a break may come.
        if (moved > 0 && moved % size == 0 && posix::break_noted()) {
            return {{size, 0}, {size, 0}, true};
        }
        // The source shrank, or another filesystem, a full disk or a failing
        // device: from the chunk the kernel stopped in, the buffer takes
        // over, which tells a failed read from a failed write.
        if (!posix::back_to_chunk_start(in, out, moved % size)) {
            return {{0, 0}, {0, posix::dos_error(errno)}, true};
        }
    }
    // The last chunk, short or empty, is left to the program to write.
    for (;;) {
        Passed chunk{read(from, buffer, size), {0, 0}, false};
        if (chunk.read.error != 0 || chunk.read.value != size || posix::break_noted()) return chunk;
        chunk.written = write(to, buffer, size);
        chunk.wrote = true;
        if (chunk.written.error != 0 || chunk.written.value != size || posix::break_noted())
            return chunk;
    }
}

}  // namespace host
