// A copy's chunks moved from file to file by the host in large pieces, inside
// the kernel in binary mode and through one read-ahead buffer where the bytes
// are looked at (ASCII mode, verified writes), with what the program sees
// kept as if it had read and written each chunk itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/base/break_key.h"
#include "posix/base/errors.h"
#include "posix/base/interrupted.h"
#include "posix/calls/handles.h"
#include "posix/files/verify.h"
#include "posix/terminal/screen.h"
#include "sys/dos_text.h"
#include "sys/host.h"

namespace posix {
namespace {

// The page cache takes a copy in large pages only where the destination's
// offset and each piece's length are multiples of this; otherwise it falls
// back to small pages and the copy runs a third slower. That holds while
// the page cache takes the data freely: once the copy runs against the
// kernel's limit of unwritten data, large pages make it slower (measured on
// a 4 GiB copy: its second half twice as slow). So only the first call is
// aligned, and later ones start where the kernel's own limit of one call,
// just under 2 GiB and off the alignment, left the one before.
constexpr off_t kAlignment = off_t{2} << 20;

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
// edge after them; or `error`, minus the errno of a write when they could
// not be put there or of a verified range that did not read back.
struct Moved {
    size_t bytes;
    int error;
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

// The length of the next call: for the first, up to the destination's next
// aligned offset; then all that remains, as much of it as one call takes.
// A break still ends a call at once, whatever its length: the kernel's copy
// stops for a signal and answers what it moved.
size_t next_piece(off_t at, size_t left, bool first) {
    const size_t to_edge =
        first ? static_cast<size_t>((kAlignment - at % kAlignment) % kAlignment) : 0;
    return to_edge != 0 && to_edge < left ? to_edge : left;
}

// The first chunk edge at or after `at`, counted from the pass's start.
size_t edge_after(size_t at, size_t size) {
    return at + (size - at % size) % size;
}

// Whether a binary copy from `from` to `to` keeps the source's holes: both
// regular files, the source with fewer blocks than its size, and the
// destination written at its end, so that a hole skipped there reads back
// as the zeros it stands for.
bool keeps_holes(int from, int to) {
    struct stat source {};
    struct stat dest {};
    if (::fstat(from, &source) != 0 || ::fstat(to, &dest) != 0) return false;
    if (!S_ISREG(source.st_mode) || !S_ISREG(dest.st_mode)) return false;
    if (source.st_blocks * 512 >= source.st_size) return false;
    return ::lseek(to, 0, SEEK_CUR) == dest.st_size;
}

// Where the data at or after `at` begins in the source: `at` itself (also
// when the filesystem cannot tell), the end of the hole it lies in, or its
// end when only a hole is left; -ENXIO when the source ends at `at` (it
// shrank).
off_t data_from(int fd, off_t at) {
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    if (data >= 0) return data;
    if (errno != ENXIO) return at;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= at) return -ENXIO;
    return st.st_size;
}

// Whether a copy's result (minus errno) says the kernel cannot copy between
// these files at all (another filesystem, a filesystem without the call).
bool kernel_cannot_copy(ssize_t result) {
    return result == -EXDEV || result == -EINVAL || result == -EOPNOTSUPP || result == -ENOSYS ||
           result == -EBADF;
}

// Copies up to `count` bytes at *in_at to *out_at through the host's buffer,
// moving both: a count, as the kernel's copy answers, or minus errno.
ssize_t copy_through_buffer(int from, off_t* in_at, int to, off_t* out_at, size_t count) {
    const ssize_t got = interrupted_call(
        [&] { return ::pread(from, piece_buffer, count < kRoom ? count : kRoom, *in_at); });
    if (got <= 0) return got;
    ssize_t done = 0;
    ssize_t put = 0;
    while (done < got) {
        put = interrupted_call([&] {
            return ::pwrite(to, piece_buffer + done, static_cast<size_t>(got - done),
                            *out_at + done);
        });
        if (put <= 0) break;
        done += put;
    }
    if (done == 0) return put < 0 ? put : -ENOSPC;
    *in_at += done;
    *out_at += done;
    return done;
}

// Moves `want` bytes from `from` (the program's handle `handle`) to `to`, or
// fewer when the source ends or a call fails, with minus errno in *error. A
// break cuts the move short at the next chunk's edge: the kernel stops early
// for the signal, and what is left of that chunk is moved before returning.
// With `holes` the source's holes are skipped in both files instead of
// copied, as `cp` does, and the data between them goes through the host's
// buffer where the kernel cannot copy it; a hole at the end is made by
// setting the destination's size.
size_t move_in_kernel(uint16_t handle, int from, int to, size_t want, size_t size, bool holes,
                      int* error) {
    *error = 0;
    const off_t in_start = ::lseek(from, 0, SEEK_CUR);
    const off_t out_start = ::lseek(to, 0, SEEK_CUR);
    if (in_start < 0 || out_start < 0) {
        *error = -errno;
        return 0;
    }
    // The calls move explicit offsets, and the files are put there at the
    // end; looking for holes moves the source's own.
    off_t in_at = in_start;
    off_t out_at = out_start;
    size_t moved = 0;
    // The end of the source's data run at in_at, when holes are kept.
    off_t data_end = in_at;
    bool ends_in_hole = false;
    bool through_buffer = false;
    bool called = false;
    while (moved < want) {
        if (holes && in_at >= data_end) {
            const off_t data = data_from(from, in_at);
            if (data < 0) break;
            if (data > in_at) {
                const size_t skip = static_cast<size_t>(data - in_at) < want - moved
                                        ? static_cast<size_t>(data - in_at)
                                        : want - moved;
                in_at += static_cast<off_t>(skip);
                out_at += static_cast<off_t>(skip);
                moved += skip;
                ends_in_hole = true;
                note_moved(handle, skip);
                if (break_noted()) want = edge_after(moved, size);
                continue;
            }
            const off_t hole = ::lseek(from, in_at, SEEK_HOLE);
            if (hole <= in_at) {
                holes = false;
            } else {
                data_end = hole;
            }
        }
        size_t piece = next_piece(out_at, want - moved, !called);
        called = true;
        if (holes && static_cast<size_t>(data_end - in_at) < piece) {
            piece = static_cast<size_t>(data_end - in_at);
        }
        const ssize_t n = through_buffer
                              ? copy_through_buffer(from, &in_at, to, &out_at, piece)
                              : interrupted_call([&] {
                                    return ::copy_file_range(from, &in_at, to, &out_at, piece, 0);
                                });
        if (n < 0 && holes && !through_buffer && kernel_cannot_copy(n)) {
            through_buffer = true;
            continue;
        }
        // Interrupted by the break: the rest of this chunk is still moved.
        if (n == -EINTR) {
            want = edge_after(moved, size);
            continue;
        }
        if (n <= 0) {
            *error = static_cast<int>(n);
            break;
        }
        moved += static_cast<size_t>(n);
        ends_in_hole = false;
        note_moved(handle, static_cast<size_t>(n));
        if (break_noted()) want = edge_after(moved, size);
    }
    // A hole at the end has no data to write: the size makes it. Where that
    // fails, nothing counts as moved and the buffer starts again.
    if (ends_in_hole && ::ftruncate(to, out_at) != 0) {
        *error = -errno;
        moved = 0;
        in_at = in_start;
        out_at = out_start;
    }
    if (::lseek(from, in_at, SEEK_SET) < 0 || ::lseek(to, out_at, SEEK_SET) < 0) {
        *error = -errno;
        return 0;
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

// Reads into `into` as much as one call gives: a count, 0 at the end, or
// minus errno.
ssize_t read_some(int fd, uint8_t* into, size_t count) {
    return interrupted_call([&] { return ::read(fd, into, count); });
}

// Writes all of `count`; the bytes written when that fails.
size_t write_some(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t put =
            interrupted_call([&] { return ::write(fd, bytes + done, count - done); });
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    return done;
}

// Writes a piece at `at`, summed into `range` when writes are verified; the
// bytes written, or none with *error (minus errno) when the range before
// failed its check.
size_t write_piece(int to, off_t at, const uint8_t* bytes, size_t count, WrittenRange* range,
                   int* error) {
    if (range != nullptr) {
        *error = check_unless_following(to, range, at);
        if (*error != 0) return 0;
    }
    const size_t put = write_some(to, bytes, count);
    if (range != nullptr && put > 0) note_written(range, at, bytes, put);
    return put;
}

// The whole chunks before the one that holds the end of a text (unless
// `stop` is kNoStopByte: the one byte that stops a pass is EOF_CHAR),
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
            const size_t found = stop == kNoStopByte ? count : eof_offset(into, count);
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
        int error = 0;
        const size_t put = write_piece(to, dest_start + static_cast<off_t>(written),
                                       piece_buffer + held_at, count, range, &error);
        if (error != 0) return {0, error};
        note_moved(handle, put);
        if (put != count) {
            const size_t back = (written + put) - (written + put) % size;
            if (::lseek(to, dest_start + static_cast<off_t>(back), SEEK_SET) < 0 ||
                ::lseek(from, source_start + static_cast<off_t>(back), SEEK_SET) < 0) {
                return {0, -errno};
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
        return {0, -errno};
    }
    return {written, 0};
}

// A binary copy's whole chunks, inside the kernel.
Moved move_binary(uint16_t handle, int from, int to, size_t size) {
    const size_t want = whole_chunks_left(from, size);
    if (want == 0) return {0, 0};
    int error = 0;
    const size_t moved =
        move_in_kernel(handle, from, to, want, size, keeps_holes(from, to), &error);
    // The source shrank, a full disk or a failing device: from the chunk
    // the kernel stopped in, the buffer takes over, which tells a failed
    // read from a failed write.
    if (!back_to_chunk_start(from, to, moved % size)) return {0, -errno};
    const size_t whole = moved - moved % size;
    // Between filesystems, or where the kernel cannot copy at all, the
    // pieces go through the host's buffer instead, from where the kernel
    // stopped (past the holes it skipped).
    if (kernel_cannot_copy(error)) {
        if (whole > 0 && break_noted()) return {whole, 0};
        const Moved rest = move_buffered(handle, from, to, size, kNoStopByte, nullptr);
        if (rest.error != 0) return rest;
        return {whole + rest.bytes, 0};
    }
    return {whole, 0};
}

}  // namespace
}  // namespace posix

namespace host {

bool passes_chunks() {
    return true;
}

Passed pass_chunks(uint16_t from, uint16_t to, void* buffer, uint16_t size, int16_t stop) {
    // The name of a file being copied in bulk is shown before its bytes move.
    posix::flush_console();
    const int in = posix::file_descriptor(from, false);
    const int out = posix::file_descriptor(to, true);
    // Verified writes are summed as they are written, which the kernel's
    // move would not let the host do; devices need the program's buffer.
    posix::WrittenRange* const range = posix::written_range(to);
    if (in >= 0 && out >= 0 && size > 0) {
        const posix::Moved moved = stop == kNoStopByte && range == nullptr
                                       ? posix::move_binary(from, in, out, size)
                                       : posix::move_buffered(from, in, out, size, stop, range);
        if (moved.error != 0) return {{0, 0}, {0, posix::dos_error_of(moved.error)}, true};
        // The move ends on a chunk's edge, where a break may come.
        if (moved.bytes > 0 && posix::break_noted()) return {{size, 0}, {size, 0}, true};
    }
    // The chunk the host stopped at is left to the program.
    for (;;) {
        Passed chunk{read(from, buffer, size), {0, 0}, false};
        if (chunk.read.error != 0 || chunk.read.value != size || posix::break_noted()) return chunk;
        if (stop != kNoStopByte && eof_offset(static_cast<const uint8_t*>(buffer), size) != size)
            return chunk;
        chunk.written = write(to, buffer, size);
        chunk.wrote = true;
        if (chunk.written.error != 0 || chunk.written.value != size || posix::break_noted())
            return chunk;
    }
}

}  // namespace host
