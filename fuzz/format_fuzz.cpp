// Any format into a buffer of any size: the engine stays inside the buffer,
// never reads past the format's NUL, and the text is the same whatever the
// size of the buffer that carries it.
#include <stdarg.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/format.h"

namespace {

constexpr size_t kMaxFormat = 200;
// Each directive takes at most three arguments (width, precision, value).
constexpr int kMaxDirectives = 8;
constexpr int kArguments = 3 * kMaxDirectives;

std::string collected;
void collect(const char* text, uint16_t count) {
    collected.append(text, count);
}

// Every argument is a string, so that "s" always finds one; numeric
// directives read the low bits of the pointer, which is all they need here.
void format_into(FormatBound& bound, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    format_text_within(bound, format, arguments);
    va_end(arguments);
}

struct Result {
    std::string text;
    uint16_t flushed;
};

Result format_with(size_t capacity, bool flush, const char* format, const char* const* a) {
    collected.clear();
    std::vector<char> buffer(capacity);  // exactly the capacity, for the address checker
    FormatBound bound{buffer.data(), buffer.data() + capacity, flush ? collect : nullptr, 0};
    format_into(bound, format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
                a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22],
                a[23]);
    if (format_out < bound.start || format_out >= bound.end || *format_out != '\0') std::abort();
    // The count is 16 bits, as the length console_printf returns.
    if (bound.flushed != static_cast<uint16_t>(collected.size())) std::abort();
    return {collected + std::string(bound.start, format_out), bound.flushed};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const pool[] = {"", "a", "line\nend", "\r\n", "0123456789abcdef"};
    static_assert(kArguments == 24, "format_with passes 24 arguments");
    if (size < 2) return 0;
    const size_t capacity = 1 + data[0] % 160;
    const char* arguments[kArguments];
    for (int i = 0; i < kArguments; ++i) {
        arguments[i] = pool[data[1 + i % (size - 1)] % (sizeof pool / sizeof pool[0])];
    }
    // The format on the heap, exactly as long as it is, so a read past its
    // NUL is caught.
    const size_t length = size - 1 < kMaxFormat ? size - 1 : kMaxFormat;
    std::vector<char> format(data + 1, data + 1 + length);
    int directives = 0;
    for (char& ch : format) {
        if (ch == '%' && ++directives > kMaxDirectives) ch = '_';
    }
    format.push_back('\0');

    const Result whole = format_with(130, true, format.data(), arguments);
    const Result pieces = format_with(capacity, true, format.data(), arguments);
    if (pieces.text != whole.text) std::abort();
    const Result cut = format_with(capacity, false, format.data(), arguments);
    if (cut.flushed != 0) std::abort();
    if (cut.text != whole.text.substr(0, capacity - 1)) std::abort();
    return 0;
}
