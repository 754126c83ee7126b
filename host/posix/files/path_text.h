// The text of Linux paths and names: joining, folding, trailing dots and
// the password part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace posix {

std::string join(const std::string& dir, const std::string& leaf);
// The same into `out`, whose buffer is reused.
void join_into(std::string* out, const std::string& dir, std::string_view leaf);
// A directory as Linux names it: the root, held as "", is "/".
const char* directory_path(const std::string& dir);
// ASCII lower case, as the program folds names.
std::string folded(const std::string& name);
// A table, as every lookup of a name folds each of its bytes.
inline constexpr struct LowerLetters {
    char of[256];
    constexpr LowerLetters() : of() {
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            of[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
} kLowerLetters;
inline char lower_letter(char c) {
    return kLowerLetters.of[static_cast<unsigned char>(c)];
}
// Whether two spellings are alike but for case.
bool alike_but_case(std::string_view a, std::string_view b);
// 'a.' is 'a'; names made only of dots are left alone.
void drop_trailing_dots(std::string* s);
std::string without_trailing_dots(const std::string& s);
// Where the password part of a new name begins: at the first ';' followed
// only by what a typed password can hold. A ';' before a '.', a blank, '+' or
// ',' belongs to a name that a search found, which keeps it whole.
size_t password_start(const std::string& leaf);

}  // namespace posix
