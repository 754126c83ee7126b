// The program's names on Linux: drive prefixes, the separator, '.' and '..'
// clamped at the drive's root, password parts, a trailing '.', and every
// component found without regard to case through a cached listing of each
// directory, but for a found name's letters, which say their own case.
#include "posix/files/names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "posix/base/errors.h"
#include "posix/base/escapes.h"
#include "posix/files/directories.h"
#include "posix/files/drives.h"
#include "posix/files/knowledge.h"
#include "posix/files/listings.h"
#include "posix/files/live_searches.h"
#include "posix/files/lookup.h"
#include "posix/files/path_text.h"
#include "sys/host.h"
#include "sys/name_bytes.h"

namespace posix {

namespace {

// After the program's own change the listing is known to be whole, if it
// was in step with the directory just before, and the directories reached
// through it take its new stat.
void restamp(const std::string& dir) {
    const bool known =
        before_change.known && before_change.dir == dir && before_change.call == generations.calls;
    before_change.known = false;
    struct stat st {};
    if (!restamp_listing(dir, known ? &before_change.st : nullptr, &st)) return;
    reached_restamped(dir, st);
}

bool is_letter_byte(uint8_t byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// Whether a component holds a found name's letter: one that travels
// escaped, as its case is the name's own (sys/name_bytes.h).
bool holds_found_letter(const std::string& component) {
    for (size_t at = 0; at < component.size(); at += name_char_size(component.c_str() + at)) {
        if (!is_escaped_byte(component.c_str() + at)) continue;
        const uint8_t byte = unescaped_byte(static_cast<uint8_t>(component[at + 1]));
        if (is_letter_byte(byte)) return true;
    }
    return false;
}

// Whether `candidate` is `escaped` unescaped, but for the case of its typed
// letters: a found name's letter matches only itself.
bool fits_found_letters(const std::string& escaped, const std::string& candidate) {
    size_t i = 0;
    for (size_t at = 0; at < escaped.size(); ++i) {
        if (i >= candidate.size()) return false;
        const uint8_t want = static_cast<uint8_t>(candidate[i]);
        if (is_escaped_byte(escaped.c_str() + at)) {
            if (unescaped_byte(static_cast<uint8_t>(escaped[at + 1])) != want) return false;
            at += 2;
            continue;
        }
        const uint8_t typed = static_cast<uint8_t>(escaped[at++]);
        if (typed != want && !(is_letter_byte(typed) && (typed | 0x20) == (want | 0x20)))
            return false;
    }
    return i == candidate.size();
}

// Finds a component that holds a found name's letters: spelled exactly so,
// as Linux names it, so that the copies of twins (README and readme) each
// reach their own; a letter typed beside them (a pattern's) is matched in
// any case, as long as one spelling alone fits.
// The file a live search is on, as it looked at it in this file's
// handling, is not looked up again; a listing the directory's stat, just
// taken, vouches for spares the look for a spelling it lacks.
int lookup_found(const std::string& dir, const std::string& escaped, const std::string& spelled,
                 std::string* actual, struct stat* st, const struct stat* dir_st) {
    CurrentMatch match;
    if (current_match(spelled, &match) && match.st != nullptr && *match.dir == dir) {
        *st = *match.st;
        *actual = spelled;
        return 0;
    }
    const Listing* trusted = trusted_listing(dir, dir_st);
    if (trusted == nullptr || listing_holds(*trusted, spelled)) {
        const int error = stat_in(dir, spelled, st);
        if (error == 0) {
            *actual = spelled;
            return 0;
        }
        if (error != -ENOENT) return error;
    }
    const Listing* listing = trusted != nullptr ? trusted : listing_of(dir);
    if (listing == nullptr) return -ENOENT;
    const std::string* only = nullptr;
    const std::vector<std::string> alike = spellings(*listing, spelled);
    for (const std::string& candidate : alike) {
        if (candidate == spelled || !fits_found_letters(escaped, candidate)) continue;
        if (only != nullptr) return -ENOENT;
        only = &candidate;
    }
    if (only == nullptr) return -ENOENT;
    if (const int failed = stat_in(dir, *only, st); failed != 0) return failed;
    *actual = *only;
    return 0;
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

// What a resolve works in, kept from one to the next so that once grown the
// buffers cost no heap work: the program resolves a few names for each file.
struct Scratch {
    std::string given;    // the name as given, still escaped, lower-cased
    std::string spelled;  // the name as typed, blanks restored
    std::string key;      // the drive and the text up to the last '/'
    Walk walk;
    std::string last;       // the last component as typed
    std::string escaped;    // a spelling of it looked up, still escaped
    std::string candidate;  // that spelling's bytes
    std::string actual;     // the spelling found
    Resolved answer;        // a resolve that is not kept
};
Scratch scratch;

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

// Resolves everything but the last component into `walk`, which `r` takes
// the error and the directory's stat from; `last` receives that component.
void resolve_directory(std::string& text, Walk* walk, std::string* last, Resolved* out) {
    Resolved& r = *out;
    char letter = 'c';
    if (text.size() >= 2 && text[1] == ':') {
        letter = lower_letter(text[0]);
        text.erase(0, 2);
    }
    const Drive* drive = drive_of(letter);
    if (drive == nullptr) {
        r.error = kInvalidDrive;
        return;
    }
    // With '/' as the switch character the program separates with '\'.
    if (backslash_separates()) std::replace(text.begin(), text.end(), '\\', '/');
    const bool relative = text.empty() || text[0] != '/';
    if (relative && drive->cwd_lost) {
        r.error = kPathNotFound;
        return;
    }
    const size_t cut = text.rfind('/');
    std::string& key = scratch.key;
    key.clear();
    if (cut != std::string::npos) {
        key = letter;
        key.append(text, 0, cut + 1);
    }
    if (!key.empty() && walk_stated_on_file()) {
        if (const Reached* entry = reached_by(key)) {
            walk->dir = entry->dir;
            walk->root = entry->root;
            r.parent_known = entry->known;
            r.parent_st = entry->st;
            r.parent_taken = entry->taken;
            last->assign(text, cut + 1, std::string::npos);
            return;
        }
    }
    walk->dir = drive->root;
    walk->root = walk->dir.size();
    if (relative) walk->dir += drive->cwd;
    // Spelled exactly all the way, the directory is one stat away: each
    // component's own spelling is the one a lookup takes first.
    // A text once found spelled otherwise is not tried so again.
    size_t start = 0;
    if (cut != std::string::npos && cut > 0 && !inexact.holds(key) && plain_components(text, cut)) {
        const size_t walked = walk->dir.size();
        if (text[0] != '/') walk->dir += '/';
        walk->dir.append(text, 0, cut);
        struct stat st {};
        if (::stat(walk->dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            r.parent_known = true;
            r.parent_st = st;
            r.parent_taken = generations.changes;
            start = cut + 1;
        } else {
            walk->dir.resize(walked);
            inexact.add(key);
        }
    }
    std::string actual;
    for (;;) {
        const size_t end = text.find('/', start);
        if (end == std::string::npos) {
            last->assign(text, start, std::string::npos);
            if (!key.empty()) {
                Reached& entry = reached_slot();
                entry.text = key;
                entry.dir = walk->dir;
                entry.root = walk->root;
                entry.known = r.parent_known;
                entry.st = r.parent_st;
                entry.taken = r.parent_taken;
            }
            return;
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
        // The DOS rules read, the name's escaped bytes are its own.
        const int error = lookup(walk->dir, unescaped(without_trailing_dots(part)), &actual, &st,
                                 r.parent_known ? &r.parent_st : nullptr);
        if (error == -ENOENT || error == -ENOTDIR || (error == 0 && !S_ISDIR(st.st_mode))) {
            r.error = kPathNotFound;
            return;
        }
        if (error != 0) {
            r.error = dos_error(-error);
            return;
        }
        walk->dir += '/';
        walk->dir += actual;
        r.parent_known = true;
        r.parent_st = st;
        r.parent_taken = generations.changes;
    }
}

// A device, or the directory a name lies in; false when `r` is already the
// answer (a device or an error).
bool resolve_parent(const char* name, Resolved* r, Walk* walk, std::string* last) {
    // Most names hold no byte an empty argument's escape is made of.
    if (std::strchr(name, static_cast<char>(EMPTY_NAME_CODE)) != nullptr &&
        holds_empty_name(name)) {
        r->error = kFileNotFound;
        return false;
    }
    std::string& spelled = scratch.spelled;
    spelled.assign(name);
    r->device = device_of(spelled.c_str());
    if (r->device != kNoDevice) return false;
    resolve_directory(spelled, walk, last, r);
    return r->error == 0;
}

}  // namespace

namespace {

// Empties a resolve's answer, keeping what its strings have grown to.
void clear(Resolved* r) {
    r->error = 0;
    r->device = kNoDevice;
    r->parent.clear();
    r->leaf.clear();
    r->path.clear();
    r->exists = false;
    r->st = {};
    r->parent_known = false;
    r->parent_st = {};
}

// Resolves a name anew into `out`: `name` as the program gave it. A letter the user typed is
// reached in any case, but of twins only the one spelled so; a found name's letters, which travel
// escaped, only as they are. A new file takes a typed name lower-cased, unless the name folds to
// twins, and a found name's letters as they are.
void resolve_afresh(const char* name, Resolved* out) {
    Resolved& r = *out;
    clear(&r);
    Walk& walk = scratch.walk;
    std::string& last = scratch.last;
    if (!resolve_parent(name, &r, &walk, &last)) return;
    if (last.empty() || last == "." || last == "..") {
        // The name is a directory itself: "", "sub/", ".", "..".
        if (last == "..") walk.up();
        r.parent_known = false;
        join_into(&r.path, walk.dir, "");
        r.exists = ::stat(r.path.c_str(), &r.st) == 0;
        if (!walk.at_root()) {
            r.leaf.assign(walk.dir, walk.dir.rfind('/') + 1, std::string::npos);
            walk.up();
        }
        r.parent = walk.dir;
        return;
    }
    r.parent = walk.dir;
    const bool found = holds_found_letter(last);
    // The part from a ';' is a password, which this host does not keep: the
    // whole name first, in case a Linux file carries the ';', then the name
    // cut at each ';' from the right.
    std::string& spelled = scratch.candidate;
    std::string& actual = scratch.actual;
    for (size_t end = last.size(); end != std::string::npos;
         end = end == 0 ? std::string::npos : last.rfind(';', end - 1)) {
        // An existing file spelled as named, its trailing dots too, is
        // reached first; only a name that reaches none drops them, as a DOS
        // name does.
        const bool dotted = end > 0 && last[end - 1] == '.';
        int error = -ENOENT;
        for (int dropped = dotted ? 0 : 1; dropped <= 1 && error == -ENOENT; ++dropped) {
            std::string& escaped = scratch.escaped;
            escaped.assign(last, 0, end);
            if (dropped != 0) drop_trailing_dots(&escaped);
            if (escaped.empty()) break;
            spelled = escaped;
            unescape_name(&spelled);
            const struct stat* dir_st = r.parent_known ? &r.parent_st : nullptr;
            error = found ? lookup_found(r.parent, escaped, spelled, &actual, &r.st, dir_st)
                          : lookup(r.parent, spelled, &actual, &r.st, dir_st);
        }
        if (error == 0) {
            r.leaf = actual;
            join_into(&r.path, r.parent, actual);
            r.exists = true;
            return;
        }
        if (error != -ENOENT) {
            r.error = error == -ENOTDIR ? uint8_t{kPathNotFound} : dos_error(-error);
            return;
        }
    }
    // The name as the directory would hold it, which only a typed name
    // that lower-casing changes needs: whether it folds to twins there.
    const auto folds_to_twins = [&] {
        spelled = last;
        drop_trailing_dots(&spelled);
        unescape_name(&spelled);
        return has_twins(r.parent, spelled);
    };
    // A new file named on the line is made lower-cased, as DOS makes it.
    std::string& from = scratch.given;
    from.assign(name);
    if (from.size() >= last.size()) from.erase(0, from.size() - last.size());
    for (char& c : from) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    if (from.size() != last.size() || (!found && from != last && folds_to_twins())) {
        from = last;
    }
    // A trailing dot (as a pattern gives a name without an extension) means
    // no extension, and no part of a password.
    drop_trailing_dots(&from);
    r.leaf.assign(from, 0, password_start(from));
    drop_trailing_dots(&r.leaf);
    unescape_name(&r.leaf);
    if (r.leaf.empty()) {
        r.error = kPathNotFound;
        return;
    }
    join_into(&r.path, r.parent, r.leaf);
}

}  // namespace

const Resolved& resolve(const char* name, Intent intent) {
    const bool keeps = intent != Intent::search && name[0] != '\0' && walk_stated_on_file();
    if (keeps) {
        if (const Resolved* kept = kept_answer(name, intent == Intent::set)) return *kept;
    }
    Resolved& answer = scratch.answer;
    if (intent == Intent::set && closed_holds()) {
        // Not kept: what it says of the file is for this set alone.
        answer_from_closed(true);
        try {
            resolve_afresh(name, &answer);
        } catch (const std::bad_alloc&) {
            answer_from_closed(false);
            throw;
        }
        answer_from_closed(false);
        return answer;
    }
    if (!keeps) {
        resolve_afresh(name, &answer);
        return answer;
    }
    Resolved* fresh = answer_slot();
    resolve_afresh(name, fresh);
    answer_kept(name);
    return *fresh;
}

Resolved resolve_pattern(const char* name) {
    Resolved r;
    Walk walk;
    std::string last;
    if (!resolve_parent(name, &r, &walk, &last)) return r;
    r.parent = std::move(walk.dir);
    r.leaf = unescaped(last);
    r.exists = ::stat(directory_path(r.parent), &r.st) == 0;
    if (!r.exists) r.error = kPathNotFound;
    return r;
}

const struct stat* about_to_change(const Resolved& r) {
    before_change.dir = r.parent;
    before_change.call = generations.calls;
    if (r.parent_known && r.parent_taken == generations.changes) {
        before_change.st = r.parent_st;
        before_change.known = true;
    } else if (r.parent_known && stat_held_directory(r.parent, r.parent_st, &before_change.st)) {
        // The stat a resolve took for the walk's file shows which directory
        // its path named then; how it stands now its descriptor tells.
        before_change.known = true;
    } else {
        before_change.known = ::stat(directory_path(r.parent), &before_change.st) == 0;
    }
    return before_change.known ? &before_change.st : nullptr;
}

void reload_drives() {
    walk_moved(searches_directory);
    read_drives();
}

void note_created(const std::string& parent, const std::string& leaf) {
    if (list_created(parent, leaf)) restamp(parent);
}

void note_removed(const std::string& parent, const std::string& leaf) {
    note_own_change();
    if (list_removed(parent, leaf)) restamp(parent);
}

}  // namespace posix
