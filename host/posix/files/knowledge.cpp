// What the Linux host knows between calls, and the rules that move it on.
#include "posix/files/knowledge.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "sys/host.h"

namespace posix {

Generations generations{1, 1};

namespace {

// As the program last stated it.
bool walk_is_on_a_file = false;

// The answer of a recent resolve while the walk is on a file. The program
// asks after one name several times for the file its walk is on (the open,
// the attributes, the canonical name, the create, the attribute set), and
// nothing between changes the answer but what this program does itself.
struct Memo {
    std::string name;   // as the program gave it
    uint64_t made = 0;  // the change counter it was made at; 0: unused
    // The call in which a writer closed the file it names; 0: none.
    uint64_t closed_in = 0;
    Resolved resolved;
};
constexpr size_t kMemos = 4;
Memo memos[kMemos];
size_t next_memo = 0;

bool holds(const Memo& m) {
    return m.made == generations.changes && !m.name.empty();
}

Memo* memo_of(const std::string& path) {
    for (Memo& m : memos) {
        if (holds(m) && m.resolved.path == path) return &m;
    }
    return nullptr;
}

}  // namespace

void note_own_change() {
    ++generations.changes;
}

void walk_moved(bool (*searched)(const std::string& dir)) {
    note_own_change();
    // A live search's directory is the one its matches lie in, for as long
    // as it runs, as its matches are those it found there; its stat is not
    // kept, so it vouches for no listing.
    for (Reached& entry : reached) {
        if (entry.text.empty()) continue;
        if (searched(entry.dir)) {
            entry.known = false;
            entry.st = {};
        } else {
            entry.text.clear();
        }
    }
}

bool walk_stated_on_file() {
    return walk_is_on_a_file;
}

const Resolved* kept_answer(const char* name, bool setting) {
    const std::string_view wanted(name);
    for (Memo& m : memos) {
        if (!holds(m) || m.name != wanted) continue;
        // What a close left known is for the set of attributes that follows.
        if (m.closed_in != 0 && !(setting && m.closed_in + 1 == generations.calls)) {
            m.made = 0;
            return nullptr;
        }
        return &m.resolved;
    }
    return nullptr;
}

Resolved* answer_slot() {
    Memo& m = memos[next_memo];
    // Named only once whole: a resolve cut short by memory holds nothing.
    m.name.clear();
    m.made = 0;
    m.closed_in = 0;
    return &m.resolved;
}

void answer_kept(const char* name) {
    Memo& m = memos[next_memo];
    next_memo = (next_memo + 1) % kMemos;
    m.name = name;
    m.made = generations.changes;
}

void own_file_made(const std::string& path, const struct stat& st) {
    const std::string_view dir = std::string_view(path).substr(0, path.rfind('/'));
    for (Memo& m : memos) {
        if (!holds(m)) continue;
        if (m.resolved.path == path) {
            m.resolved.exists = true;
            m.resolved.st = st;
            m.resolved.parent_taken = 0;
            m.closed_in = 0;
        } else if (m.resolved.parent == dir || m.resolved.path == dir) {
            // Another name there may reach the new file now.
            m.made = 0;
        }
    }
}

namespace {

// What a close leaves known of a file: its kind, mode, owner and identity.
struct stat as_closed(const struct stat& known) {
    struct stat st {};
    st.st_dev = known.st_dev;
    st.st_ino = known.st_ino;
    st.st_mode = known.st_mode;
    st.st_uid = known.st_uid;
    st.st_gid = known.st_gid;
    return st;
}

// The file a writer has just closed, in the call that closed it, for a set
// of attributes that resolves its name afresh.
struct Closed {
    uint64_t call = 0;  // 0: none
    std::string path;
    struct stat st {};
};
Closed closed;
bool answering = false;

}  // namespace

void own_file_closed(const std::string& path, const struct stat& known) {
    // Known only once whole: a path cut short by memory names nothing.
    closed.call = 0;
    closed.path = path;
    closed.call = generations.calls;
    closed.st = as_closed(known);
    if (Memo* m = memo_of(path)) {
        m->resolved.st = closed.st;
        m->closed_in = generations.calls;
    }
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

void own_file_set(const std::string& path) {
    if (Memo* m = memo_of(path)) m->made = 0;
}

Reached reached[kReached];

namespace {

size_t next_reached = 0;

}  // namespace

const Reached* reached_by(const std::string& text) {
    for (const Reached& entry : reached) {
        if (entry.text == text) return &entry;
    }
    return nullptr;
}

Reached& reached_slot() {
    for (Reached& entry : reached) {
        if (entry.text.empty()) return entry;
    }
    Reached& entry = reached[next_reached];
    next_reached = (next_reached + 1) % kReached;
    return entry;
}

void reached_restamped(const std::string& dir, const struct stat& st) {
    for (Reached& entry : reached) {
        if (!entry.text.empty() && entry.known && entry.dir == dir) entry.st = st;
    }
}

bool Inexact::holds(const std::string& text) const {
    return std::find(std::begin(texts), std::end(texts), text) != std::end(texts);
}

void Inexact::add(const std::string& text) {
    texts[next] = text;
    next = (next + 1) % kTexts;
}

Inexact inexact;
BeforeChange before_change;

}  // namespace posix

namespace host {

// What held only until the next call lapses.
void call_begins() {
    ++posix::generations.calls;
    deliver_pending_break();
}

void walk_on_file(uint8_t on) {
    posix::walk_is_on_a_file = on != 0;
}

}  // namespace host
