// The canonical name of a path (60h): for an existing file the identity of
// its inode, which every spelling, symbolic link and hard link of it shares;
// otherwise the resolved Linux path.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "posix/files.h"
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

bool real_directory(const posix::Resolved& r, char* out) {
    const std::string& dir = r.parent;
    const char* path = posix::directory_path(dir);
    struct stat st = r.parent_st;
    if (!r.parent_known && ::stat(path, &st) != 0) return false;
    if (dir != last_real.dir || st.st_dev != last_real.dev || st.st_ino != last_real.ino) {
        char real[PATH_MAX];
        if (::realpath(path, real) == nullptr) return false;
        last_real = RealDirectory{dir, st.st_dev, st.st_ino, real};
    }
    std::memcpy(out, last_real.real.c_str(), last_real.real.size() + 1);
    return true;
}

// "inode:<dev>:<ino>" in lower-case hex, as the canonical name of a file.
std::string identity(dev_t dev, ino_t ino) {
    std::string out = "inode:";
    for (const unsigned long long value :
         {static_cast<unsigned long long>(dev), static_cast<unsigned long long>(ino)}) {
        char digits[16];
        size_t count = 0;
        unsigned long long rest = value;
        do {
            digits[count++] = "0123456789abcdef"[rest & 0xF];
            rest >>= 4;
        } while (rest != 0);
        while (count > 0) out += digits[--count];
        out += ':';
    }
    out.pop_back();
    return out;
}

}  // namespace

namespace host {

Answer true_name(const char* name, char* out) {
    posix::drop_closed();
    const posix::Resolved r = posix::resolve(name);
    char text[TRUE_NAME_SIZE + PATH_MAX];
    if (r.device != hostshared::Device::none) {
        std::snprintf(text, sizeof text, "%s", hostshared::device_name(r.device).c_str());
    } else if (r.error != 0) {
        return {0, r.error};
    } else if (r.exists) {
        const std::string id = identity(r.st.st_dev, r.st.st_ino);
        std::memcpy(text, id.c_str(), id.size() + 1);
    } else {
        char parent[PATH_MAX];
        if (!real_directory(r, parent)) return {0, kPathNotFound};
        std::snprintf(text, sizeof text, "%s/%s", std::strcmp(parent, "/") == 0 ? "" : parent,
                      r.leaf.c_str());
        if (std::strlen(text) >= TRUE_NAME_SIZE) {
            // Too long to give whole: the directory by its identity instead.
            struct stat st {};
            if (::stat(parent, &st) != 0) return {0, kPathNotFound};
            std::snprintf(text, sizeof text, "%s/%s", identity(st.st_dev, st.st_ino).c_str(),
                          r.leaf.c_str());
        }
    }
    if (std::strlen(text) >= TRUE_NAME_SIZE) return {0, kPathNotFound};
    std::memcpy(out, text, std::strlen(text) + 1);
    return {0, 0};
}

}  // namespace host
