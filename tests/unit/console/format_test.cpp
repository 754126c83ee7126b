// The formatting engine into buffers of the test's own: directives, padding,
// line ends, numbers, and the bounded form.
#include "console/format.h"

#include <gtest/gtest.h>
#include <stdarg.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace {

constexpr size_t kRoom = 512;

// The text format_text leaves in a roomy buffer; the NUL must stand where the
// cursor stopped.
std::string formatted(const char* format, ...) {
    static char buffer[kRoom];
    std::memset(buffer, 'U', sizeof buffer);
    format_out = buffer;
    va_list arguments;
    va_start(arguments, format);
    format_text(format, arguments);
    va_end(arguments);
    EXPECT_EQ(*format_out, '\0');
    return std::string(buffer, format_out);
}

struct IntCase {
    const char* format;
    int first;
    int second;
    const char* expected;
};

TEST(FormatText, DirectivesWithSixteenBitArguments) {
    const IntCase cases[] = {
        // The formats the program passes.
        {"%8d", 3, 0, "       3"},
        {"%8d", 0, 0, "       0"},
        {"%8d", 12345, 0, "   12345"},
        {"Internal Error Code %02xh", 21, 0, "Internal Error Code 15h"},
        {"Internal Error Code %02xh", 1, 0, "Internal Error Code 01h"},
        {"%c:", 'C', 0, "C:"},
        {"Invalid option:  `%c%c'", '/', 'x', "Invalid option:  `/x'"},
        // Width is a minimum; '0' pads on the left only.
        {"%02x", 5, 0, "05"},
        {"%02x", 29, 0, "1d"},
        {"%02x", 256, 0, "100"},
        {"%08d", 123, 0, "00000123"},
        {"%-04d|", 7, 0, "7   |"},
        {"%-05d|", 7, 0, "7    |"},
        {"%04X", 31, 0, "001F"},
        {"%X", 0, 0, "0"},
        {"%x", 0, 0, "0"},
        {"%d", 0, 0, "0"},
        {"%x", 0xBEEF, 0, "beef"},
        // Precision cuts numbers too, keeping the leading digits.
        {"%.2d", 123, 0, "12"},
        {"%6.3d|", 12345, 0, "   123|"},
        {"%.0d|", 5, 0, "|"},
        {"%.d|", 5, 0, "|"},
        // Width from an argument; a negative one pads nothing.
        {"%*d|", 5, 42, "   42|"},
        {"%-*d|", 5, 42, "42   |"},
        {"%*d|", -3, 42, "42|"},
        {"%.*d|", 1, 42, "4|"},
        {"%.*d|", -1, 42, "42|"},
        // Sixteen bits of an int: zero-extended for u and x.
        {"%u", -1, 0, "65535"},
        {"%x", -1, 0, "ffff"},
        {"%u", 0x12345, 0, "9029"},
        // A NUL character fills its one column with nothing.
        {"%c|", 0, 0, "|"},
        {"%3c|", 0, 0, "  |"},
        {"%-3c|", 'a', 0, "a  |"},
        {"%c", 0x141, 0, "A"},
        {"%lc", 'q', 0, "q"},
        // Unknown conversions show themselves and take one argument each.
        {"%%", 99, 0, "%"},
        {"%y", 99, 0, "y"},
        {"%%%d", 99, 7, "%7"},
        {"%y%d", 99, 7, "y7"},
        {"%3%|", 99, 0, "  %|"},
        // Line ends: LF becomes CR LF, a CR stays as it is.
        {"a\nb", 0, 0, "a\r\nb"},
        {"x\r\n", 0, 0, "x\r\r\n"},
        {"Copy:- ", 0, 0, "Copy:- "},
        {"", 0, 0, ""},
        // A format ending inside a directive ends there.
        {"ab%", 1, 0, "ab"},
        {"ab%-5", 1, 0, "ab"},
        {"ab%5.2l", 1, 0, "ab"},
    };
    for (const IntCase& c : cases) {
        const std::string got = formatted(c.format, c.first, c.second);
        EXPECT_EQ(got, c.expected)
            << "format \"" << sim::escaped(c.format) << "\" gave \"" << sim::escaped(got) << "\"";
    }
}

struct StringCase {
    const char* format;
    const char* text;
    const char* expected;
};

TEST(FormatText, Strings) {
    const StringCase cases[] = {
        {"%s", "message", "message"},
        {"%s\r\n", "\\SUB\\A.TXT", "\\SUB\\A.TXT\r\r\n"},
        {"%s (Y/N) ? ", "A.TXT", "A.TXT (Y/N) ? "},
        {"%.2s", "abcdef", "ab"},
        {"%5.1s|", "xyz", "    x|"},
        {"%.0s|", "abc", "|"},
        {"%-5s|", "ab", "ab   |"},
        {"%05s|", "ab", "000ab|"},
        {"%s", "", ""},
        {"%3s|", "", "   |"},
        // An LF in the text leaves as CR LF; the CR counts for neither the
        // width nor the precision.
        {"%s", "a\nb", "a\r\nb"},
        {"%4s|", "a\n", "  a\r\n|"},
        {"%.2s|", "a\nb", "a\r\n|"},
        {"%s", nullptr, ""},
    };
    for (const StringCase& c : cases) {
        const std::string got = formatted(c.format, c.text);
        EXPECT_EQ(got, c.expected)
            << "format \"" << sim::escaped(c.format) << "\" gave \"" << sim::escaped(got) << "\"";
    }
}

TEST(FormatText, ArgumentsInOrderAcrossKinds) {
    EXPECT_EQ(formatted("%.*s|%-*s|%c", 2, "abcdef", 4, "xy", 'z'), "ab|xy  |z");
    EXPECT_EQ(formatted("%s=%lu%%%d", "n", static_cast<uint32_t>(70000), 0, 5), "n=70000%5");
}

struct LongCase {
    const char* format;
    uint32_t value;
    const char* expected;
};

TEST(FormatText, LongArgumentsAndTheDecimalRange) {
    const LongCase cases[] = {
        {"%lu", 99999999, "99999999"},
        {"%ld", 99999999, "99999999"},
        {"%lu", 65536, "65536"},
        {"%lu", 67108864, "67108864"},  // 2^26, the highest power below the limit
        {"%lu", 10000000, "10000000"},
        {"%lu", 1, "1"},
        {"%lu", 0, "0"},
        {"%10lu|", 12345678, "  12345678|"},
        {"%lx", 0xDEADBEEF, "deadbeef"},
        {"%lX", 0xDEADBEEF, "DEADBEEF"},
        {"%lX", 0, "0"},
        {"%08lX", 0xABC, "00000ABC"},
    };
    for (const LongCase& c : cases) {
        const std::string got = formatted(c.format, c.value);
        EXPECT_EQ(got, c.expected) << "format \"" << sim::escaped(c.format) << "\" with " << c.value
                                   << " gave \"" << sim::escaped(got) << "\"";
    }
}

TEST(FormatText, ReadsNothingPastTheFormatsEnd) {
    const char format[] = {'a', '%', '\0', 'X', 'X', '\0'};
    EXPECT_EQ(formatted(format, 1), "a");
}

TEST(DecimalConversion, AdditionAndDigits) {
    char sum[] = "000000995";
    decimal_add("000000007", sum);
    EXPECT_STREQ(sum, "000001002");
    char power[] = "001048576";
    decimal_add(power, power);  // the same string doubles
    EXPECT_STREQ(power, "002097152");
    char top[] = "099999999";
    decimal_add("000000001", top);  // eight positions; the carry out is dropped
    EXPECT_STREQ(top, "000000000");

    char out[20];
    EXPECT_EQ(long_to_decimal(out, 40960), 5);
    EXPECT_STREQ(out, "40960");

    // Digits end just before `end`, where the NUL stands.
    char area[12] = {};
    char* const end = area + 11;
    EXPECT_STREQ(number_to_text(end, 10, 7310), "7310");
    EXPECT_EQ(number_to_text(end, 16, 0x1f), end - 2);
    EXPECT_STREQ(number_to_text(end, 16, 0x1f), "1f");
    EXPECT_STREQ(hex_upper_to_text(end, 0), "0");
}

// The bounded form: what reaches the flush and what stays in the buffer.
struct Pieces {
    static std::vector<std::string>& seen() {
        static std::vector<std::string> pieces;
        return pieces;
    }
    static void take(const char* text, uint16_t count) { seen().emplace_back(text, count); }
};

std::vector<std::string> pieces_of(size_t capacity, bool flush, const char* format, ...) {
    Pieces::seen().clear();
    std::vector<char> buffer(capacity + 4, 'U');  // four guard bytes past the end
    FormatBound bound{buffer.data(), buffer.data() + capacity, flush ? Pieces::take : nullptr, 99};
    va_list arguments;
    va_start(arguments, format);
    format_text_within(bound, format, arguments);
    va_end(arguments);
    EXPECT_EQ(*format_out, '\0');
    EXPECT_EQ(std::string(buffer.data() + capacity, 4), "UUUU") << "wrote past the buffer";
    std::vector<std::string> pieces = Pieces::seen();
    pieces.emplace_back(buffer.data(), format_out);
    size_t flushed = 0;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) flushed += pieces[i].size();
    EXPECT_EQ(bound.flushed, flushed);
    return pieces;
}

using PieceList = std::vector<std::string>;

TEST(FormatTextWithin, FlushesFullBuffersOnlyWhenTheTextDoesNotFit) {
    EXPECT_EQ(pieces_of(4, true, "abc"), (PieceList{"abc"}));
    EXPECT_EQ(pieces_of(4, true, "abcd"), (PieceList{"abc", "d"}));
    EXPECT_EQ(pieces_of(4, true, "abcdef"), (PieceList{"abc", "def"}));
    EXPECT_EQ(pieces_of(4, true, "ab\ncd"), (PieceList{"ab\r", "\ncd"}));
    EXPECT_EQ(pieces_of(4, true, "%7d|", 42), (PieceList{"   ", "  4", "2|"}));
    EXPECT_EQ(pieces_of(2, true, "%s", "xyz"), (PieceList{"x", "y", "z"}));
    EXPECT_EQ(pieces_of(1, true, "%s", "xyz"), (PieceList{"x", "y", "z", ""}));
}

TEST(FormatTextWithin, WithoutFlushCutsAtTheEnd) {
    EXPECT_EQ(pieces_of(4, false, "abcdef"), (PieceList{"abc"}));
    EXPECT_EQ(pieces_of(4, false, "%s", "ab"), (PieceList{"ab"}));
    EXPECT_EQ(pieces_of(1, false, "abc"), (PieceList{""}));
}

}  // namespace
