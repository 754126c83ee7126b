// The file a writer has just closed, kept for the call after the close.
#include "posix/files/closed.h"

#include <string>

#include "posix/files/generations.h"

namespace posix {
namespace {

// The file a writer has just closed, as its handle knew it, in the call
// that closed it.
struct Closed {
    uint64_t call = 0;  // 0: none
    std::string path;
    struct stat st {};
};
Closed closed;
// While a set of attributes resolves its name, the file just closed is not
// looked at again.
bool answering = false;

}  // namespace

void keep_closed(const std::string& path, const struct stat& st) {
    // Known only once whole: a path cut short by memory names nothing.
    closed.call = 0;
    closed.path = path;
    closed.call = generations.calls;
    closed.st = {};
    closed.st.st_dev = st.st_dev;
    closed.st.st_ino = st.st_ino;
    closed.st.st_mode = st.st_mode;
    closed.st.st_uid = st.st_uid;
    closed.st.st_gid = st.st_gid;
}

bool closed_holds() {
    return closed.call != 0 && closed.call + 1 == generations.calls;
}

void answer_from_closed(bool on) {
    answering = on;
}

int stat_of(const std::string& path, struct stat* st) {
    if (answering && path == closed.path) {
        *st = closed.st;
        return 0;
    }
    return ::stat(path.c_str(), st) == 0 ? 0 : -errno;
}

}  // namespace posix
