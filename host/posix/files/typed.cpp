// The line the user typed last, as typed: the command tail, or the last line
// read at the prompt. The program lower-cases its own copy of it, so a name
// it hands over is looked for here to learn how the user spelled it.
#include "posix/files/typed.h"

#include <cstring>
#include <string>
#include <string_view>

#include "posix/files/name_text.h"
#include "posix/process.h"

namespace posix {
namespace {

struct Typed {
    bool prompt = false;  // a line was read at the prompt
    std::string line;
};
Typed typed;

std::string_view typed_text() {
    if (typed.prompt) return typed.line;
    // The tail runs to its carriage return, which may lie past the PSP.
    const char* tail = reinterpret_cast<const char*>(process_psp + PSP_TAIL);
    const void* end = std::memchr(tail, '\r', PSP_AREA_SIZE - PSP_TAIL);
    return {tail, end == nullptr ? 0 : static_cast<size_t>(static_cast<const char*>(end) - tail)};
}

// Where a name typed on a line may begin and end.
bool opens_name(char c) {
    return c == ' ' || c == '\t' || c == '+' || c == ',' || c == '/' || c == '\\' || c == ':';
}
bool closes_name(char c) {
    return c == ' ' || c == '\t' || c == '+' || c == ',' || c == '/' || c == '\r';
}

}  // namespace

bool as_typed(const char* name, bool last, std::string* out) {
    out->assign(name);
    const std::string_view line = typed_text();
    const size_t n = out->size();
    if (n == 0 || n > line.size()) return false;
    bool found = false;
    for (size_t at = 0; at + n <= line.size(); ++at) {
        if (at > 0 && !opens_name(line[at - 1])) continue;
        if (at + n < line.size() && !closes_name(line[at + n])) continue;
        const std::string_view candidate = line.substr(at, n);
        if (!alike_but_case(candidate, name)) continue;
        out->assign(candidate);
        found = true;
        if (!last) break;
    }
    return found;
}

void note_typed_line(const char* text, size_t count) {
    typed.prompt = true;
    // Emptied first: a line that cannot be kept lends no spelling, where the
    // line before it would lend its own.
    typed.line.clear();
    typed.line.assign(text, count);
}

void forget_typed_line() {
    typed = Typed{};
}

}  // namespace posix
