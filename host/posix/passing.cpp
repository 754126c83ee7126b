// A copy's chunks moved from file to file by the host in large pieces, inside
// the kernel in binary mode and through one read-ahead buffer where the bytes
// are looked at (ASCII mode, verified writes), with what the program sees
// kept as if it had read and written each chunk itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/console.h"
#include "posix/files.h"
#include "posix/signals.h"
#include "sys/dos_text.h"
#include "sys/host.h"

namespace posix {
namespace {

// The page cache takes a copy in large pages only where the destination's
// offset and each piece's length are multiples of this; otherwise it falls
// back to small pages and the copy runs a third slower.
constexpr off_t kAlignment = off_t{2} << 20;
// The most one call moves: a multiple of the alignment, under the kernel's
// own limit, and large, since the kernel's copy of many gigabytes runs
// measurably slower in smaller calls; the progress line moves between them.
constexpr size_t kPiece = size_t{1} << 30;

// The pieces moved through the buffer: read at most this much at a time,
// and written up to the destination's offsets on a boundary where the page
// cache already takes pages a sixteenth the size of the large ones.
constexpr size_t kReadPiece = size_t{256} << 10;
constexpr off_t kWriteAlignment = off_t{128} << 10;
// Room for a few pieces, so that what is held back behind a write (less than
// a chunk and an alignment step) is moved to the front only now and then.
constexpr size_t kRoom = size_t{1} << 20;
uint8_t piece_buffer[kRoom];

// What a move left: `bytes` moved, all whole chunks, with both files at the
// edge after them; or `error`, the DOS error of a write when they could not
// be put there or a verified range that did not read back.
struct Moved {
    size_t bytes;
    uint8_t error;
};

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

// The first chunk edge at or after `at`, counted from the pass's start.
size_t edge_after(size_t at, size_t size) {
    return at + (size - at % size) % size;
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
            if (break_noted()) want = edge_after(moved, size);
            continue;
        }
        if (n <= 0) {
            *error = n < 0 ? errno : 0;
            break;
        }
        moved += static_cast<size_t>(n);
        note_moved(handle, static_cast<size_t>(n));
        if (break_noted()) want = edge_after(moved, size);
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

// Reads into `into` as much as one call gives: a count, 0 at the end, or -1.
ssize_t read_some(int fd, uint8_t* into, size_t count) {
    for (;;) {
        const ssize_t got = ::read(fd, into, count);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Writes all of `count`; the bytes written when that fails.
size_t write_some(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    return done;
}

// Writes a piece at `at`, summed into `range` when writes are verified; the
// bytes written, or none with *error when the range before failed its check.
size_t write_piece(int to, off_t at, const uint8_t* bytes, size_t count, WrittenRange* range,
                   uint8_t* error) {
    if (range != nullptr) {
        *error = check_unless_following(to, range, at);
        if (*error != 0) return 0;
    }
    const size_t put = write_some(to, bytes, count);
    if (range != nullptr && put > 0) note_written(range, at, bytes, put);
    return put;
}

// The whole chunks before the one that holds the end of a text (unless
// `stop` is NO_STOP_BYTE: the one byte that stops a pass is EOF_CHAR),
// the last, short one or one that cannot be read. Writing runs behind
// reading: only chunks read in full without `stop` lie before what is
// written, so at any stop (that chunk, a break, a failing read) the rest of a
// chunk begun is there to be written, and each write but the last ends on an
// aligned offset of the destination. A failing write puts both files back at
// the start of its chunk, for the buffer to meet the failure again there.
Moved move_buffered(uint16_t handle, int from, int to, size_t size, int16_t stop,
                    WrittenRange* range) {
    const off_t source_start = ::lseek(from, 0, SEEK_CUR);
    const off_t dest_start = ::lseek(to, 0, SEEK_CUR);
    if (source_start < 0 || dest_start < 0) return {0, 0};
    // Offsets from the pass's start: written, read, and the end of the whole
    // chunks read that do not hold `stop`. The buffer holds [written, read)
    // from `held_at` on.
    size_t written = 0;
    size_t read = 0;
    size_t clean = 0;
    size_t held_at = 0;
    bool ended = false;
    while (!ended) {
        const size_t held = read - written;
        if (kRoom - held_at - held < kReadPiece) {
            std::memmove(piece_buffer, piece_buffer + held_at, held);
            held_at = 0;
        }
        uint8_t* const into = piece_buffer + held_at + held;
        const ssize_t got = read_some(from, into, kReadPiece);
        if (got <= 0) {
            ended = true;
        } else {
            const size_t count = static_cast<size_t>(got);
            const size_t found = stop == NO_STOP_BYTE ? count : eof_offset(into, count);
            if (found != count) ended = true;
            const size_t usable = read + found;
            read += count;
            clean = usable - usable % size;
        }
        size_t until = clean;
        if (!ended && !break_noted()) {
            const off_t end = dest_start + static_cast<off_t>(clean);
            const off_t aligned = end - end % kWriteAlignment;
            if (aligned <= dest_start + static_cast<off_t>(written)) continue;
            until = static_cast<size_t>(aligned - dest_start);
        }
        const size_t count = until - written;
        uint8_t error = 0;
        const size_t put = write_piece(to, dest_start + static_cast<off_t>(written),
                                       piece_buffer + held_at, count, range, &error);
        if (error != 0) return {0, error};
        note_moved(handle, put);
        if (put != count) {
            const size_t back = (written + put) - (written + put) % size;
            if (::lseek(to, dest_start + static_cast<off_t>(back), SEEK_SET) < 0 ||
                ::lseek(from, source_start + static_cast<off_t>(back), SEEK_SET) < 0) {
                return {0, dos_error(errno)};
            }
            return {back, 0};
        }
        held_at += count;
        written = until;
        // A write up to an aligned offset may end inside a chunk; the next
        // turn writes the rest of it before the break is taken.
        if (break_noted() && written == clean) break;
    }
    // The source goes back to the edge written last, where the buffer takes
    // over (or the break is taken).
    if (::lseek(from, source_start + static_cast<off_t>(written), SEEK_SET) < 0) {
        return {0, dos_error(errno)};
    }
    return {written, 0};
}

// A binary copy's whole chunks, inside the kernel.
Moved move_binary(uint16_t handle, int from, int to, size_t size) {
    const size_t want = whole_chunks_left(from, size);
    if (want == 0) return {0, 0};
    int error = 0;
    const size_t moved = move_in_kernel(handle, from, to, want, size, &error);
    // Between filesystems, or where the kernel cannot copy at all, the
    // pieces go through the host's buffer instead.
    if (moved == 0 && (error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
                       error == ENOSYS || error == EBADF)) {
        return move_buffered(handle, from, to, size, NO_STOP_BYTE, nullptr);
    }
    // The source shrank, a full disk or a failing device: from the chunk
    // the kernel stopped in, the buffer takes over, which tells a failed
    // read from a failed write.
    if (!back_to_chunk_start(from, to, moved % size)) return {0, dos_error(errno)};
    return {moved - moved % size, 0};
}

}  // namespace
}  // namespace posix

namespace host {

bool passes_chunks() {
    return true;
}

Passed pass_chunks(uint16_t from, uint16_t to, void* buffer, uint16_t size, int16_t stop) {
    posix::drop_closed();
    // The name of a file being copied in bulk is shown before its bytes move.
    posix::flush_console();
    const int in = posix::file_descriptor(from, false);
    const int out = posix::file_descriptor(to, true);
    // Verified writes are summed as they are written, which the kernel's
    // move would not let the host do; devices need the program's buffer.
    posix::WrittenRange* const range = posix::written_range(to);
    if (in >= 0 && out >= 0 && size > 0) {
        const posix::Moved moved = stop == NO_STOP_BYTE && range == nullptr
                                       ? posix::move_binary(from, in, out, size)
                                       : posix::move_buffered(from, in, out, size, stop, range);
        if (moved.error != 0) return {{0, 0}, {0, moved.error}, true};
        // The move ends on a chunk's edge, where a break may come.
        if (moved.bytes > 0 && posix::break_noted()) return {{size, 0}, {size, 0}, true};
    }
    // The chunk the host stopped at is left to the program.
    for (;;) {
        Passed chunk{read(from, buffer, size), {0, 0}, false};
        if (chunk.read.error != 0 || chunk.read.value != size || posix::break_noted()) return chunk;
        if (stop != NO_STOP_BYTE && eof_offset(static_cast<const uint8_t*>(buffer), size) != size)
            return chunk;
        chunk.written = write(to, buffer, size);
        chunk.wrote = true;
        if (chunk.written.error != 0 || chunk.written.value != size || posix::break_noted())
            return chunk;
    }
}

}  // namespace host
