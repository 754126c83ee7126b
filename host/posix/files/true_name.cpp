// The canonical name of a path (60h): for an existing file the identity of
// its inode, which every spelling, symbolic link and hard link of it shares;
// otherwise the resolved Linux path.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "posix/files/names.h"
#include "posix/files/no_memory.h"
#include "posix/files/path_text.h"
#include "sys/host.h"

namespace {

// The real path of the directory a new name lies in, kept while that
// directory keeps its identity: a command names many new files in one place.
struct RealDirectory {
    std::string dir;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string real;
};
RealDirectory last_real;

// The real path of the directory `r` lies in, or null.
const std::string* real_directory(const posix::Resolved& r) {
    const std::string& dir = r.parent;
    const char* path = posix::directory_path(dir);
    struct stat st = r.parent_st;
    if (!r.parent_known && ::stat(path, &st) != 0) return nullptr;
    if (dir != last_real.dir || st.st_dev != last_real.dev || st.st_ino != last_real.ino) {
        char real[PATH_MAX];
        if (::realpath(path, real) == nullptr) return nullptr;
        last_real = RealDirectory{dir, st.st_dev, st.st_ino, real};
    }
    return &last_real.real;
}

// The longest identity: "inode:", two numbers of 16 digits, a ':' and a NUL.
constexpr size_t kIdentitySize = 40;

// "inode:<dev>:<ino>" in lower-case hex, as the canonical name of a file,
// into `out`; answers its length.
size_t identity(dev_t dev, ino_t ino, char* out) {
    size_t length = 0;
    for (const char c : {'i', 'n', 'o', 'd', 'e'}) out[length++] = c;
    for (const unsigned long long value :
         {static_cast<unsigned long long>(dev), static_cast<unsigned long long>(ino)}) {
        out[length++] = ':';
        char digits[16];
        size_t count = 0;
        unsigned long long rest = value;
        do {
            digits[count++] = "0123456789abcdef"[rest & 0xF];
            rest >>= 4;
        } while (rest != 0);
        while (count > 0) out[length++] = digits[--count];
    }
    out[length] = '\0';
    return length;
}

// `head`, a '/' and `leaf` as the canonical name, when they fit.
host::Answer put_within(const char* head, size_t head_size, const std::string& leaf, char* out) {
    if (head_size + 1 + leaf.size() >= TRUE_NAME_SIZE) return {0, kPathNotFound};
    std::memcpy(out, head, head_size);
    out[head_size] = '/';
    std::memcpy(out + head_size + 1, leaf.c_str(), leaf.size() + 1);
    return {0, 0};
}

}  // namespace

namespace host {

Answer true_name(const char* name, char* out) try {
    const posix::Resolved& r = posix::resolve(name);
    if (r.device != kNoDevice) {
        const std::string device = hostshared::device_name(r.device);
        if (device.size() >= TRUE_NAME_SIZE) return {0, kPathNotFound};
        std::memcpy(out, device.c_str(), device.size() + 1);
        return {0, 0};
    }
    if (r.error != 0) return {0, r.error};
    if (r.exists) {
        identity(r.st.st_dev, r.st.st_ino, out);
        return {0, 0};
    }
    const std::string* parent = real_directory(r);
    if (parent == nullptr) return {0, kPathNotFound};
    // The root, "/", is left out before the '/' that joins.
    const size_t head = *parent == "/" ? 0 : parent->size();
    const Answer whole = put_within(parent->c_str(), head, r.leaf, out);
    if (whole.error == 0) return whole;
    // Too long to give whole: the directory by its identity instead.
    struct stat st {};
    if (::stat(parent->c_str(), &st) != 0) return {0, kPathNotFound};
    char id[kIdentitySize];
    return put_within(id, identity(st.st_dev, st.st_ino, id), r.leaf, out);
} catch (const std::bad_alloc&) {
    return posix::no_memory();
}

}  // namespace host
