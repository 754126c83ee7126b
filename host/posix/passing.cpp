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

// The chunks moved between two looks for a break: about 15 MB, a few
// milliseconds of copying.
constexpr size_t CHUNKS_PER_STEP = 256;

// The whole chunks left in the source from its position, in bytes, at most
// one step; 0 when that cannot be told.
size_t whole_chunks_left(int fd, size_t size) {
    struct stat st {};
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ::fstat(fd, &st) != 0 || st.st_size <= at) return 0;
    size_t left = static_cast<size_t>(st.st_size - at);
    if (left > size * CHUNKS_PER_STEP) left = size * CHUNKS_PER_STEP;
    return left - left % size;
}

// Moves `want` bytes, or fewer when the source ends or a call fails; a
// short count from the kernel is not the end.
size_t move_in_kernel(int from, int to, size_t want, int* error) {
    size_t moved = 0;
    *error = 0;
    while (moved < want) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, want - moved, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = n < 0 ? errno : 0;
            break;
        }
        moved += static_cast<size_t>(n);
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
    bool in_kernel = in >= 0 && out >= 0 && size > 0 && !posix::verifying_writes();
    for (;;) {
        const size_t want = in_kernel ? posix::whole_chunks_left(in, size) : 0;
        if (want > 0) {
            int error = 0;
            const size_t moved = posix::move_in_kernel(in, out, want, &error);
            posix::note_moved(from, moved);
            if (moved == want) {
                // Each step ends on a chunk's edge, where a break may come.
                if (posix::break_noted()) return {{size, 0}, {size, 0}, true};
                continue;
            }
            // The source shrank, or another filesystem, a full disk or a
            // failing device: from the chunk the kernel stopped in, the
            // buffer takes over, which tells a failed read from a failed write.
            if (!posix::back_to_chunk_start(in, out, moved % size)) {
                return {{0, 0}, {0, posix::dos_error(errno)}, true};
            }
            in_kernel = false;
        }
        // The last chunk, short or empty, is left to the program to write.
        Passed chunk{read(from, buffer, size), {0, 0}, false};
        if (chunk.read.error != 0 || chunk.read.value != size || posix::break_noted()) return chunk;
        chunk.written = write(to, buffer, size);
        chunk.wrote = true;
        if (chunk.written.error != 0 || chunk.written.value != size || posix::break_noted())
            return chunk;
    }
}

}  // namespace host
