// The directories a walk holds open. Each use checks that the descriptor
// still stands for what the path names: a directory renamed or replaced
// between two files is met as the path finds it, as without them.
#include "posix/files/directories.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <string>

#include "posix/files/knowledge.h"
#include "posix/files/path_text.h"

namespace posix {
namespace {

struct Held {
    std::string dir;  // empty: the slot is free
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
};
// A source and a destination directory, and room for a join's.
constexpr size_t kHeld = 4;
Held held[kHeld];
size_t next_held = 0;
// The one a stat of its path has just shown, until the change the program
// makes in it asks for its stat.
const Held* vouched = nullptr;

Held* held_for(const std::string& dir) {
    for (Held& h : held) {
        if (h.fd >= 0 && h.dir == dir) return &h;
    }
    return nullptr;
}

// Descriptors lent to files the program made, by how many hold each: a
// lent one outlives its slot, and closes when the last file lets it go.
struct Lent {
    int fd = -1;  // -1: the entry is free
    unsigned count = 0;
    bool held = false;  // a slot still holds it too
};
// Every handle, the paused file and the failed one.
constexpr size_t kLent = 24;
Lent lent[kLent];

Lent* lent_entry(int fd) {
    for (Lent& l : lent) {
        if (l.fd == fd) return &l;
    }
    return nullptr;
}

void drop(Held* h) {
    Lent* l = h->fd >= 0 ? lent_entry(h->fd) : nullptr;
    if (l != nullptr) {
        l->held = false;
    } else if (h->fd >= 0) {
        ::close(h->fd);
    }
    h->fd = -1;
    h->dir.clear();
    if (vouched == h) vouched = nullptr;
}

Held* open_held(const std::string& dir) {
    Held& h = held[next_held];
    next_held = (next_held + 1) % kHeld;
    drop(&h);
    const int fd = ::open(directory_path(dir), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    h.fd = fd;
    h.dev = st.st_dev;
    h.ino = st.st_ino;
    // Reserved before it is named, so that a failure leaves the slot free.
    try {
        h.dir = dir;
    } catch (const std::bad_alloc&) {
        drop(&h);
        throw;
    }
    return &h;
}

bool stands_for(const Held& h, const struct stat& st) {
    return h.dev == st.st_dev && h.ino == st.st_ino;
}

}  // namespace

int directory_fd(const std::string& dir, const struct stat& dir_st) {
    vouched = nullptr;
    if (!walk_stated_on_file()) return -1;
    Held* h = held_for(dir);
    if (h != nullptr && !stands_for(*h, dir_st)) {
        drop(h);
        h = nullptr;
    }
    if (h == nullptr) h = open_held(dir);
    if (h == nullptr || !stands_for(*h, dir_st)) return -1;
    vouched = h;
    return h->fd;
}

bool stat_held_directory(const std::string& dir, const struct stat& dir_st, struct stat* now) {
    if (!walk_stated_on_file()) return false;
    const Held* h = held_for(dir);
    return h != nullptr && stands_for(*h, dir_st) && ::fstat(h->fd, now) == 0;
}

int open_in_directory(const std::string& dir, const std::string& leaf, int flags,
                      const struct stat& file_st, struct stat* opened) {
    if (!walk_stated_on_file() || leaf.empty()) return -1;
    Held* h = held_for(dir);
    if (h == nullptr) h = open_held(dir);
    if (h == nullptr) return -1;
    const int fd = ::openat(h->fd, leaf.c_str(), flags);
    if (fd < 0) return -1;
    if (::fstat(fd, opened) != 0 || opened->st_dev != file_st.st_dev ||
        opened->st_ino != file_st.st_ino) {
        ::close(fd);
        // Not the directory the path names any longer.
        drop(h);
        return -1;
    }
    return fd;
}

bool stat_vouched_directory(const std::string& dir, struct stat* st) {
    const Held* h = vouched;
    vouched = nullptr;
    return h != nullptr && h->dir == dir && ::fstat(h->fd, st) == 0;
}

int lend_directory(int fd) {
    Lent* l = lent_entry(fd);
    if (l == nullptr) {
        const bool held_now = std::any_of(std::begin(held), std::end(held),
                                          [&](const Held& h) { return h.fd == fd; });
        l = held_now ? lent_entry(-1) : nullptr;
        if (l == nullptr) return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        *l = Lent{fd, 0, true};
    }
    ++l->count;
    return fd;
}

void return_directory(int fd) {
    Lent* l = lent_entry(fd);
    if (l == nullptr) {
        ::close(fd);
        return;
    }
    if (--l->count > 0) return;
    if (!l->held) ::close(fd);
    *l = Lent{};
}

void release_directories() {
    for (Held& h : held) drop(&h);
}

}  // namespace posix
