// What a terminal is shown of the names in the program's text: each byte
// that is no printable character of the user's locale becomes '?'.
#include "posix/terminal/printable.h"

#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <cwchar>

namespace posix {
namespace {

constexpr uint8_t kShownInstead = '?';

// The user's character set, read once, used only here.
locale_t users_locale() {
    static const locale_t users = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    return users;
}

template <typename IsName>
size_t printable_within(uint8_t* text, IsName is_name, size_t count, bool more_follows) {
    const locale_t users = users_locale();
    const locale_t before = users != nullptr ? uselocale(users) : nullptr;
    size_t unfinished = 0;
    size_t at = 0;
    // Where the name's bytes that `at` is among end: a character of a name
    // is that name's bytes only.
    size_t run_end = 0;
    while (at < count) {
        if (!is_name(at)) {
            ++at;
            continue;
        }
        if (run_end <= at) {
            run_end = at;
            while (run_end < count && is_name(run_end)) ++run_end;
        }
        const size_t run = run_end - at;
        std::mbstate_t state{};
        wchar_t wide = 0;
        const size_t length =
            std::mbrtowc(&wide, reinterpret_cast<const char*>(text + at), run, &state);
        if (length == static_cast<size_t>(-2) && at + run == count && more_follows &&
            run < kUnfinishedRoom) {
            unfinished = run;
            break;
        }
        const bool printable = length != 0 && length <= run && iswprint(static_cast<wint_t>(wide));
        if (!printable) {
            text[at++] = kShownInstead;
            continue;
        }
        at += length;
    }
    if (before != nullptr) uselocale(before);
    return unfinished;
}

}  // namespace

size_t make_names_printable(uint8_t* text, const bool* is_name, size_t count, bool more_follows) {
    return printable_within(
        text, [is_name](size_t at) { return is_name[at]; }, count, more_follows);
}

void make_printable(char* text) {
    printable_within(
        reinterpret_cast<uint8_t*>(text), [](size_t) { return true; }, std::strlen(text), false);
}

}  // namespace posix
