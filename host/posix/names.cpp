// The program's names on Linux: drive prefixes, the separator, '.' and '..'
// clamped at the drive's root, password parts, a trailing '.', and every
// component found without regard to case through a cached listing of each
// directory.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "posix/files.h"
#include "posix/process.h"
#include "sys/host.h"

namespace posix {
namespace {

// The directories the names of the walk's file lie in, by the text that
// named them: the program names the source's and the destination's
// directory in each of its calls, and changes no directory itself. The stat
// of each follows the program's own changes inside it.
struct Reached {
    std::string text;  // the drive, and the name up to its last '/'; empty when unused
    std::string dir;
    size_t root = 0;
    bool known = false;  // reached through a component, whose stat `st` is
    struct stat st {};
};
constexpr size_t kReached = 4;
Reached reached[kReached];
size_t next_reached = 0;

// The file a writer has just closed, as its handle knew it, while nothing
// else has been called since.
struct Closed {
    bool known = false;
    std::string path;
    struct stat st {};
};
Closed closed;
// While a set of attributes resolves its name, the file just closed is not
// looked at again.
bool closed_answers = false;

// The stat of the entry at `path`: 0, or -1 with errno set, as ::stat.
int stat_of(const std::string& path, struct stat* st) {
    if (closed_answers && path == closed.path) {
        *st = closed.st;
        return 0;
    }
    return ::stat(path.c_str(), st);
}

// After the program's own change the listing is known to be whole, and the
// directories reached through it take its new stat.
void restamp(const std::string& dir) {
    struct stat st {};
    if (!restamp_listing(dir, &st)) return;
    for (Reached& entry : reached) {
        if (!entry.text.empty() && entry.known && entry.dir == dir) entry.st = st;
    }
}

// Takes the first of a name's spellings that is still there, `first` (when
// listed) before the others.
int take_listed(const std::string& dir, const std::vector<std::string>& names,
                const std::string& first, std::string* actual, struct stat* st) {
    const auto exact = std::find(names.begin(), names.end(), first);
    if (exact != names.end() && stat_of(join(dir, first), st) == 0) {
        *actual = first;
        return 0;
    }
    for (auto name = names.begin(); name != names.end(); ++name) {
        if (name != exact && stat_of(join(dir, *name), st) == 0) {
            *actual = *name;
            return 0;
        }
    }
    return ENOENT;
}

// Finds one component in a directory: the exact spelling first, then the
// cached folded listing. `dir_st`, when given, is the directory's stat just
// taken: with a listing it vouches for, no spelling the listing lacks is
// looked for. Returns 0 or an errno (ENOENT when absent).
int lookup(const std::string& dir, const std::string& component, std::string* actual,
           struct stat* st, const struct stat* dir_st = nullptr) {
    if (const Listing* listing = trusted_listing(dir, dir_st))
        return take_listed(dir, spellings(*listing, component), component, actual, st);
    if (stat_of(join(dir, component), st) == 0) {
        *actual = component;
        return 0;
    }
    const int error = errno;
    if (error != ENOENT) return error;
    const Listing* listing = listing_of(dir);
    if (listing == nullptr) return ENOENT;
    return take_listed(dir, spellings(*listing, component), "", actual, st);
}

// Whether a directory holds further spellings of a name but for case.
bool has_twins(const std::string& dir, const std::string& spelled) {
    const Listing* listing = listing_of(dir);
    if (listing == nullptr) return false;
    return spellings(*listing, spelled).size() > 1;
}

// The spelling a live search lends a name that folds to its current match.
// Asks the live searches after a spelling, once for all spellings alike
// but for case.
struct Lender {
    bool lend = false;
    bool asked = false;
    bool lent = false;
    std::string spelled;
    CurrentMatch match;

    bool lends(const std::string& name) {
        if (!lend) return false;
        if (!asked || !alike_but_case(name, spelled)) {
            asked = true;
            spelled = name;
            lent = current_match(name, &match);
        }
        return lent;
    }
    static bool alike_but_case(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (lower_letter(a[i]) != lower_letter(b[i])) return false;
        }
        return true;
    }
};

// Finds a name that folds to a search's current match in a directory: the
// match's own spelling first, then the name as asked for, then another
// spelling of it, unless the match has twins beside it: those each reach
// their own spelling, so that copying README and readme into one directory
// keeps both.
int lookup_match(const std::string& dir, const std::string& spelled, const CurrentMatch& match,
                 std::string* actual, struct stat* st, const struct stat* dir_st) {
    // In its own directory the match is what the search saw a moment ago.
    if (match.st != nullptr && dir == *match.dir) {
        *actual = match.name;
        *st = *match.st;
        return 0;
    }
    // Spelled as found, the lookup below tries that spelling first anyway.
    const Listing* listing = trusted_listing(dir, dir_st);
    if (spelled != match.name && (listing == nullptr || listing_holds(*listing, match.name))) {
        if (stat_of(join(dir, match.name), st) == 0) {
            *actual = match.name;
            return 0;
        }
        if (errno != ENOENT) return errno;
    }
    const int error = lookup(dir, spelled, actual, st, dir_st);
    if (error == 0 && *actual != spelled && has_twins(*match.dir, spelled)) {
        *st = {};
        return ENOENT;
    }
    return error;
}

bool all_dots(const std::string& s) {
    return s.find_first_not_of('.') == std::string::npos;
}

// 'a.' is 'a'; names made only of dots are left alone.
std::string without_trailing_dots(const std::string& s) {
    if (all_dots(s)) return s;
    size_t end = s.size();
    while (end > 0 && s[end - 1] == '.') --end;
    return s.substr(0, end);
}

// The directory a name's components have reached, kept as one Linux path:
// the drive's root, then each component behind a '/'.
struct Walk {
    std::string dir;
    size_t root = 0;  // where the drive's root ends in `dir`

    bool at_root() const { return dir.size() <= root; }
    // Drops the last component; DOS stops at the root.
    void up() {
        if (!at_root()) dir.resize(dir.rfind('/'));
    }
};

// Where the password part of a new name begins: at the first ';' followed
// only by what a typed password can hold. A ';' before a '.', a blank, '+' or
// ',' belongs to a name that a search found, which keeps it whole.
size_t password_start(const std::string& leaf) {
    for (size_t at = leaf.find(';'); at != std::string::npos; at = leaf.find(';', at + 1)) {
        if (leaf.find_first_of(".;+, ", at + 1) == std::string::npos) return at;
    }
    return leaf.size();
}

// Directory texts that did not reach a directory spelled exactly as they
// are; a hint only, to spare a stat that would miss.
struct Inexact {
    static constexpr size_t kTexts = 4;
    std::string texts[kTexts];
    size_t next = 0;

    bool holds(const std::string& text) const {
        return std::find(std::begin(texts), std::end(texts), text) != std::end(texts);
    }
    void add(const std::string& text) {
        texts[next] = text;
        next = (next + 1) % kTexts;
    }
};
Inexact inexact;

// Whether the components before `cut` are names and nothing else: no '.',
// '..', empty part or trailing '.', each of which a lookup treats apart.
bool plain_components(const std::string& text, size_t cut) {
    for (size_t start = text[0] == '/' ? 1 : 0; start <= cut;) {
        size_t end = text.find('/', start);
        if (end == std::string::npos || end > cut) end = cut;
        if (end == start || text[end - 1] == '.') return false;
        start = end + 1;
    }
    return true;
}

// Resolves everything but the last component; `last` receives that.
Resolved resolve_directory(std::string text, Walk* walk, std::string* last) {
    Resolved r;
    char letter = 'c';
    if (text.size() >= 2 && text[1] == ':') {
        letter = lower_letter(text[0]);
        text.erase(0, 2);
    }
    const Drive* drive = drive_of(letter);
    if (drive == nullptr) {
        r.error = kInvalidDrive;
        return r;
    }
    // With '/' as the switch character the program separates with '\'.
    if (backslash_separates()) std::replace(text.begin(), text.end(), '\\', '/');
    walk->dir = drive->root;
    walk->root = walk->dir.size();
    if (text.empty() || text[0] != '/') {
        if (drive->cwd_lost) {
            r.error = kPathNotFound;
            return r;
        }
        walk->dir += drive->cwd;
    }
    const size_t cut = text.rfind('/');
    std::string key;
    if (cut != std::string::npos) {
        key = letter;
        key.append(text, 0, cut + 1);
    }
    if (!key.empty() && walk_on_a_file()) {
        for (const Reached& entry : reached) {
            if (entry.text != key) continue;
            walk->dir = entry.dir;
            walk->root = entry.root;
            r.parent_known = entry.known;
            r.parent_st = entry.st;
            last->assign(text, cut + 1, std::string::npos);
            return r;
        }
    }
    // Spelled exactly all the way, the directory is one stat away: each
    // component's own spelling is the one a lookup takes first.
    // A text once found spelled otherwise is not tried so again.
    size_t start = 0;
    if (cut != std::string::npos && cut > 0 && !inexact.holds(key) && plain_components(text, cut)) {
        std::string dir = walk->dir;
        if (text[0] != '/') dir += '/';
        dir.append(text, 0, cut);
        struct stat st {};
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            walk->dir = std::move(dir);
            r.parent_known = true;
            r.parent_st = st;
            start = cut + 1;
        } else {
            inexact.add(key);
        }
    }
    std::string actual;
    for (;;) {
        const size_t end = text.find('/', start);
        if (end == std::string::npos) {
            last->assign(text, start, std::string::npos);
            if (!key.empty()) {
                reached[next_reached] = {std::move(key), walk->dir, walk->root, r.parent_known,
                                         r.parent_st};
                next_reached = (next_reached + 1) % kReached;
            }
            return r;
        }
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            walk->up();
            r.parent_known = false;
            continue;
        }
        struct stat st {};
        const int error = lookup(walk->dir, without_trailing_dots(part), &actual, &st,
                                 r.parent_known ? &r.parent_st : nullptr);
        if (error == ENOENT || error == ENOTDIR || (error == 0 && !S_ISDIR(st.st_mode))) {
            r.error = kPathNotFound;
            return r;
        }
        if (error != 0) {
            r.error = dos_error(error);
            return r;
        }
        walk->dir += '/';
        walk->dir += actual;
        r.parent_known = true;
        r.parent_st = st;
    }
}

// A device, or the directory a name lies in; false when `r` is already the
// answer (a device or an error).
bool resolve_parent(const char* name, Resolved* r, Walk* walk, std::string* last) {
    std::string spelled = name;
    restore_blanks(spelled.data(), spelled.size());
    r->device = hostshared::device_of(spelled.c_str());
    if (r->device != hostshared::Device::none) return false;
    *r = resolve_directory(std::move(spelled), walk, last);
    return r->error == 0;
}

}  // namespace

std::string folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = lower_letter(c);
    return out;
}

const char* directory_path(const std::string& dir) {
    return dir.empty() ? "/" : dir.c_str();
}

std::string join(const std::string& dir, const std::string& leaf) {
    if (leaf.empty()) return directory_path(dir);
    return dir + "/" + leaf;
}

namespace {

// Resolves a name anew. With `lend`, a live search's current match lends its
// spelling, and `create_leaf` receives the spelling a create makes in place
// of the file found, when that is the copy of a twin; it is left empty when
// a create takes the file found.
Resolved resolve_afresh(const char* name, bool lend, std::string* create_leaf) {
    Resolved r;
    Walk walk;
    std::string last;
    if (!resolve_parent(name, &r, &walk, &last)) return r;
    if (last.empty() || last == "." || last == "..") {
        // The name is a directory itself: "", "sub/", ".", "..".
        if (last == "..") walk.up();
        r.parent_known = false;
        r.path = join(walk.dir, "");
        r.exists = ::stat(r.path.c_str(), &r.st) == 0;
        if (!walk.at_root()) {
            r.leaf = walk.dir.substr(walk.dir.rfind('/') + 1);
            walk.up();
        }
        r.parent = std::move(walk.dir);
        return r;
    }
    r.parent = std::move(walk.dir);
    // The part from a ';' is a password, which this host does not keep: the
    // whole name first, in case a Linux file carries the ';', then the name
    // cut at each ';' from the right.
    std::vector<std::string> candidates{last};
    for (size_t at = last.size(); at > 0 && (at = last.rfind(';', at - 1)) != std::string::npos;) {
        candidates.push_back(last.substr(0, at));
    }
    Lender lender;
    lender.lend = lend;
    const CurrentMatch& match = lender.match;
    for (const std::string& candidate : candidates) {
        const std::string spelled = without_trailing_dots(candidate);
        if (spelled.empty()) continue;
        std::string actual;
        const struct stat* dir_st = r.parent_known ? &r.parent_st : nullptr;
        const int error = lender.lends(spelled)
                              ? lookup_match(r.parent, spelled, match, &actual, &r.st, dir_st)
                              : lookup(r.parent, spelled, &actual, &r.st, dir_st);
        if (error == 0) {
            r.leaf = actual;
            r.path = join(r.parent, actual);
            r.exists = true;
            break;
        }
        if (error != ENOENT) {
            r.error = error == ENOTDIR ? uint8_t{kPathNotFound} : dos_error(error);
            return r;
        }
    }
    if (r.exists) {
        // A file made for a match that has twins takes exactly the match's
        // spelling rather than replace the copy of a twin.
        if (lender.lends(r.leaf) && r.leaf != match.name && has_twins(*match.dir, r.leaf)) {
            *create_leaf = match.name;
        }
        return r;
    } else if (lender.lends(without_trailing_dots(last))) {
        // A new file named after a match is spelled as found, ';' and all.
        r.leaf = match.name;
    } else {
        r.leaf = without_trailing_dots(last.substr(0, password_start(last)));
        if (lender.lends(r.leaf)) r.leaf = match.name;
    }
    if (r.leaf.empty()) {
        r.error = kPathNotFound;
        return r;
    }
    r.path = join(r.parent, r.leaf);
    return r;
}

// What the last few resolves answered while a search is on a file. The
// program asks after one name several times for the file its walk is on (the open, the attributes,
// the canonical name, the create), and nothing between changes the answer but what this program
// does itself, which forgets them: a create, a delete, a writer opened or closed, attributes set.
// The walk's next file forgets them too, so a change made outside between two files is seen.
struct Memo {
    std::string name;  // as the program gave it; empty when unused
    Resolved resolved;
    std::string create_leaf;
};
constexpr size_t kMemos = 4;

// The name of a new file in place of the one found.
void respell(Resolved* r, const std::string& leaf) {
    r->leaf = leaf;
    r->path = join(r->parent, r->leaf);
    r->exists = false;
    r->st = {};
}
Memo memos[kMemos];
size_t next_memo = 0;

}  // namespace

Resolved resolve(const char* name, Intent intent) {
    if (intent == Intent::search) return resolve_afresh(name, false, nullptr);
    std::string create_leaf;
    if (intent == Intent::set && closed.known) {
        // Not kept: what it says of the file is for this set alone.
        closed_answers = true;
        Resolved r = resolve_afresh(name, true, &create_leaf);
        closed_answers = false;
        drop_closed();
        return r;
    }
    if (!walk_on_a_file() || name[0] == '\0') {
        Resolved r = resolve_afresh(name, true, &create_leaf);
        if (intent == Intent::create && !create_leaf.empty()) respell(&r, create_leaf);
        return r;
    }
    Memo* memo = nullptr;
    for (Memo& m : memos) {
        if (m.name == name) memo = &m;
    }
    if (memo == nullptr) {
        memo = &memos[next_memo];
        next_memo = (next_memo + 1) % kMemos;
        memo->create_leaf.clear();
        memo->resolved = resolve_afresh(name, true, &memo->create_leaf);
        memo->name = name;
    }
    if (intent != Intent::create || memo->create_leaf.empty()) return memo->resolved;
    Resolved r = memo->resolved;
    respell(&r, memo->create_leaf);
    return r;
}

void keep_closed(const std::string& path, const struct stat& st) {
    closed.known = true;
    closed.path = path;
    closed.st = {};
    closed.st.st_dev = st.st_dev;
    closed.st.st_ino = st.st_ino;
    closed.st.st_mode = st.st_mode;
    closed.st.st_uid = st.st_uid;
    closed.st.st_gid = st.st_gid;
}

void drop_closed() {
    closed.known = false;
}

void forget_resolved() {
    for (Memo& m : memos) m.name.clear();
    forget_matches_seen();
}

void walk_moved() {
    forget_resolved();
    // A live search's directory is the one its matches lie in, for as long
    // as it runs, as its matches are those it found there; its stat is not
    // kept, so it vouches for no listing.
    for (Reached& entry : reached) {
        if (entry.text.empty()) continue;
        if (searches_directory(entry.dir)) {
            entry.known = false;
            entry.st = {};
        } else {
            entry.text.clear();
        }
    }
}

Resolved resolve_pattern(const char* name) {
    Resolved r;
    Walk walk;
    std::string last;
    if (!resolve_parent(name, &r, &walk, &last)) return r;
    r.parent = std::move(walk.dir);
    r.leaf = last;
    r.exists = ::stat(directory_path(r.parent), &r.st) == 0;
    if (!r.exists) r.error = kPathNotFound;
    return r;
}

void note_created(const std::string& parent, const std::string& leaf) {
    forget_resolved();
    if (list_created(parent, leaf)) restamp(parent);
}

void note_removed(const std::string& parent, const std::string& leaf) {
    forget_resolved();
    if (list_removed(parent, leaf)) restamp(parent);
}

}  // namespace posix
