// The formatting engine: directives, padding, CR before LF, and numbers made
// without division.
#include "console/format.h"

#include "util/strings.h"

char* format_out;

namespace {

constexpr char DIGITS_LOWER[] = "0123456789abcdef";
constexpr char DIGITS_UPPER[] = "0123456789ABCDEF";

// A number or a character is built backwards from a NUL at the end; no
// conversion makes more than eight digits.
constexpr uint16_t NUMBER_AREA_SIZE = 12;
// Nine digit characters and their NUL: a power of two or the running sum.
constexpr uint16_t DECIMAL_SIZE = 10;
// The rightmost digit; the adder works from it leftwards to digit 1.
constexpr int16_t DECIMAL_LAST_DIGIT = DECIMAL_SIZE - 2;
constexpr uint16_t DECIMAL_TEXT_SIZE = 20;
constexpr uint16_t DECIMAL_ROUNDS = 31;
constexpr int16_t NO_PRECISION = 32767;

// A long argument is read as uint32_t, which must not be a promoted type.
static_assert(sizeof(uint32_t) >= sizeof(int), "uint32_t is read from the list as it is");

void put(FormatBound* bound, char ch) {
    if (bound != nullptr && bound->end - format_out <= 1) {
        // Only the NUL's byte is left: hand the full buffer on, or drop.
        if (bound->flush == nullptr) return;
        if (format_out == bound->start) {
            // A buffer with room for the NUL alone passes each character on.
            bound->flush(&ch, 1);
            bound->flushed = static_cast<uint16_t>(bound->flushed + 1);
            return;
        }
        const uint16_t count = static_cast<uint16_t>(format_out - bound->start);
        bound->flush(bound->start, count);
        bound->flushed = static_cast<uint16_t>(bound->flushed + count);
        format_out = bound->start;
    }
    *format_out++ = ch;
}

// Text-mode line ends: every LF leaves as CR LF.
void put_expanding(FormatBound* bound, char ch) {
    if (ch == '\n') put(bound, '\r');
    put(bound, ch);
}

void put_repeated(FormatBound* bound, char ch, int32_t count) {
    for (int32_t i = 0; i < count; ++i) put(bound, ch);
}

int16_t read_decimal(const char*& p) {
    int16_t number = 0;
    while (*p >= '0' && *p <= '9') {
        number = static_cast<int16_t>(number * 10 + (*p - '0'));
        ++p;
    }
    return number;
}

// A width or precision: written out, or '*' for the next argument.
int16_t read_count(const char*& p, va_list* arguments) {
    if (*p != '*') return read_decimal(p);
    ++p;
    return static_cast<int16_t>(va_arg(*arguments, int));
}

char* hex_to_text(char* end, uint32_t value, const char* digits) {
    do {
        *--end = digits[value & 15];
        value >>= 4;
    } while (value != 0);
    return end;
}

// Reads one directive after its '%' and writes its text. Returns where the
// format goes on, or null when the format ends inside the directive.
const char* directive(FormatBound* bound, const char* p, va_list* arguments) {
    bool right = true;
    char pad = ' ';
    int16_t precision = NO_PRECISION;
    bool is_long = false;
    char area[NUMBER_AREA_SIZE];
    char* const area_end = area + NUMBER_AREA_SIZE - 1;
    *area_end = '\0';

    if (*p == '-') {
        right = false;
        ++p;
    } else if (*p == '0') {
        pad = '0';  // read again below as the first width digit
    }
    const int16_t width = read_count(p, arguments);
    if (*p == '.') {
        ++p;
        precision = read_count(p, arguments);
    }
    if (*p == 'l') {
        is_long = true;
        ++p;
    }
    const char conversion = *p;
    // A format cut short inside a directive ends there; nothing past its NUL
    // is read.
    if (conversion == '\0') return nullptr;
    ++p;
    // A negative precision from an argument means none.
    if (precision < 0) precision = NO_PRECISION;

    const char* text = area_end;
    uint16_t length = 1;
    switch (conversion) {
        case 'd': {
            const uint32_t value =
                is_long ? va_arg(*arguments, uint32_t)
                        : static_cast<uint32_t>(static_cast<int16_t>(va_arg(*arguments, int)));
            text = number_to_text(area_end, 10, value);
            length = static_cast<uint16_t>(area_end - text);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const uint32_t value = is_long ? va_arg(*arguments, uint32_t)
                                           : static_cast<uint16_t>(va_arg(*arguments, int));
            text = conversion == 'X' ? hex_upper_to_text(area_end, value)
                                     : number_to_text(area_end, conversion == 'u' ? 10 : 16, value);
            length = static_cast<uint16_t>(area_end - text);
            break;
        }
        case 's':
            text = va_arg(*arguments, const char*);
            if (text == nullptr) text = "";
            length = string_length(text);
            break;
        default: {
            // 'c' shows the argument's low byte; any other character shows
            // itself and still takes its argument.
            const int argument = va_arg(*arguments, int);
            area_end[-1] = conversion == 'c' ? static_cast<char>(argument) : conversion;
            text = area_end - 1;
            break;
        }
    }
    if (length > precision) length = static_cast<uint16_t>(precision);

    if (right) put_repeated(bound, pad, width - length);
    for (int16_t i = 0; i < precision && text[i] != '\0'; ++i) put_expanding(bound, text[i]);
    if (!right) put_repeated(bound, ' ', width - length);
    return p;
}

void run(FormatBound* bound, const char* format, va_list arguments) {
    va_list list;
    va_copy(list, arguments);
    const char* p = format;
    while (p != nullptr && *p != '\0') {
        const char ch = *p++;
        if (ch == '%') {
            p = directive(bound, p, &list);
        } else {
            put_expanding(bound, ch);
        }
    }
    va_end(list);
    *format_out = '\0';
}

}  // namespace

void format_text(const char* format, va_list arguments) {
    run(nullptr, format, arguments);
}

void format_text_within(FormatBound& bound, const char* format, va_list arguments) {
    format_out = bound.start;
    bound.flushed = 0;
    run(&bound, format, arguments);
}

char* number_to_text(char* end, uint16_t radix, uint32_t value) {
    if (value == 0) {
        *--end = '0';
        return end;
    }
    if (radix != 10) return hex_to_text(end, value, DIGITS_LOWER);
    char digits[DECIMAL_TEXT_SIZE];
    char* const first = end - long_to_decimal(digits, value);
    string_copy(first, digits);
    return first;
}

char* hex_upper_to_text(char* end, uint32_t value) {
    return hex_to_text(end, value, DIGITS_UPPER);
}

uint16_t long_to_decimal(char* out, uint32_t value) {
    char power[DECIMAL_SIZE] = "000000001";
    char sum[DECIMAL_SIZE] = "000000000";
    for (uint16_t round = 0; round < DECIMAL_ROUNDS && value != 0; ++round) {
        if ((value & 1) != 0) decimal_add(power, sum);
        decimal_add(power, power);
        value >>= 1;
    }
    const char* first = sum;
    while (*first == '0') ++first;
    string_copy(out, first);
    return string_length(first);
}

void decimal_add(const char* source, char* destination) {
    // Eight digit positions; the carry out of the leftmost is dropped.
    int16_t carry = 0;
    for (int16_t i = DECIMAL_LAST_DIGIT; i >= 1; --i) {
        int16_t digit = static_cast<int16_t>(destination[i] + (source[i] - '0') + carry);
        carry = digit > '9' ? 1 : 0;
        if (carry != 0) digit -= 10;
        destination[i] = static_cast<char>(digit);
    }
}
