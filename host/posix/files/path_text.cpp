// The text of Linux names: a directory and a leaf joined, letters folded,
// trailing dots and password parts.
#include "posix/files/path_text.h"

#include <string>
#include <string_view>

#include "posix/base/escapes.h"
#include "sys/name_bytes.h"

namespace posix {
namespace {

// Holds for "" as well as for "." and "..".
bool all_dots(const std::string& s) {
    return s.find_first_not_of('.') == std::string::npos;
}

}  // namespace

bool alike_but_case(std::string_view a, std::string_view b) {
    // Lower-casing never changes a length, so unequal ones cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower_letter(a[i]) != lower_letter(b[i])) return false;
    }
    return true;
}

std::string folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = lower_letter(c);
    return out;
}

// When `dir` is not empty the answer points into it, so a temporary must not be passed and the
// pointer kept.
const char* directory_path(const std::string& dir) {
    return dir.empty() ? "/" : dir.c_str();
}

void join_into(std::string* out, const std::string& dir, std::string_view leaf) {
    // Without a leaf the directory itself is the answer, with no '/' added behind it.
    if (leaf.empty()) {
        out->assign(directory_path(dir));
        return;
    }
    out->assign(dir);
    *out += '/';
    *out += leaf;
}

std::string join(const std::string& dir, const std::string& leaf) {
    std::string out;
    join_into(&out, dir, leaf);
    return out;
}

void drop_trailing_dots(std::string* s) {
    if (all_dots(*s)) return;
    // Some byte here is no dot, so the scan stops behind it: "a.b.." keeps its first three bytes.
    size_t end = s->size();
    while (end > 0 && (*s)[end - 1] == '.') --end;
    s->resize(end);
}

std::string without_trailing_dots(const std::string& s) {
    std::string out = s;
    drop_trailing_dots(&out);
    return out;
}

size_t password_start(const std::string& leaf) {
    // The search goes from left to right, but a ';' with another behind it is refused, so only the
    // last can begin the part. A ';' that ends the name does: "ab;" answers 2.
    for (size_t at = leaf.find(';'); at != std::string::npos; at = leaf.find(';', at + 1)) {
        if (leaf.find_first_of(".;+, ", at + 1) == std::string::npos) return at;
    }
    return leaf.size();
}

}  // namespace posix
