// The string routines: lengths, copies that may overlap, the byte order of
// comparisons, ASCII-only case, the scratch area and the bounded forms at
// their limits.
#include "util/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sim/sim.h"

namespace {

// A buffer with guard bytes behind `capacity`, so a write past it shows.
struct Guarded {
    static constexpr size_t kGuard = 8;
    explicit Guarded(size_t capacity) : capacity_(capacity) {
        std::memset(bytes_, 'U', sizeof bytes_);
    }
    char* get() { return bytes_; }
    std::string text() const { return std::string(bytes_); }
    bool guard_intact() const {
        return std::string(bytes_ + capacity_, kGuard) == std::string(kGuard, 'U');
    }

  private:
    size_t capacity_;
    char bytes_[256 + kGuard];
};

TEST(Strings, LengthCopyAndAppend) {
    EXPECT_EQ(string_length(""), 0);
    EXPECT_EQ(string_length("abc"), 3);
    const std::string long_text(300, 'x');
    EXPECT_EQ(string_length(long_text.c_str()), 300);

    // Copying the empty string writes its NUL and nothing more.
    Guarded copy(1);
    EXPECT_EQ(string_copy(copy.get(), ""), copy.get());
    EXPECT_EQ(copy.get()[0], '\0');
    EXPECT_TRUE(copy.guard_intact());

    char joined[16] = "ab";
    EXPECT_EQ(string_append(joined, ""), joined);
    EXPECT_STREQ(joined, "ab");
    string_append(joined, "cd");
    EXPECT_STREQ(joined, "abcd");
    char empty[8] = "";
    string_append(empty, "x");
    EXPECT_STREQ(empty, "x");
}

TEST(Strings, CopyToTheLeftInsideItsOwnBuffer) {
    // The length is known before the first byte moves, so the overlap is safe.
    char text[] = "xabcdef";
    string_copy(text, text + 1);
    EXPECT_STREQ(text, "abcdef");
    char blanks[] = "a   b";
    string_copy(blanks + 1, blanks + 4);
    EXPECT_STREQ(blanks, "ab");
}

TEST(Strings, CompareOrdersBytesAsUnsigned) {
    struct Case {
        const char* first;
        const char* second;
        int16_t expected;
    };
    const Case cases[] =
        {
            {"abc", "abd", -1}, {"abd", "abc", 1},   {"ab", "abc", -1},
            {"abc", "ab", 1},   {"", "", 0},         {"abc", "abc", 0},
            {"", "a", -1},      {"a", "", 1},        {"A", "a", -1},  // 0x41 below 0x61
            {"\x80", "z", 1},   {"\xFF", "\x80", 1}, {"a\xE9", "az", 1},
        };
    for (const Case& c : cases) {
        EXPECT_EQ(string_compare(c.first, c.second), c.expected)
            << "\"" << sim::escaped(c.first) << "\" against \"" << sim::escaped(c.second) << "\"";
    }
}

TEST(Strings, CaseConversionKnowsOnlyAsciiLetters) {
    const std::string mixed = "Az09 !@[`{~\x80\xC1\xE1\xFF-mZ";
    char lower[32];
    char upper[32];
    std::memcpy(lower, mixed.c_str(), mixed.size() + 1);
    std::memcpy(upper, mixed.c_str(), mixed.size() + 1);
    EXPECT_EQ(string_to_lower(lower), lower);
    EXPECT_EQ(string_to_upper(upper), upper);
    const std::string lowered = lower;
    const std::string uppered = upper;
    EXPECT_EQ(lowered, "az09 !@[`{~\x80\xC1\xE1\xFF-mz") << sim::escaped(lowered);
    EXPECT_EQ(uppered, "AZ09 !@[`{~\x80\xC1\xE1\xFF-MZ") << sim::escaped(uppered);
}

TEST(Strings, ScratchAreaIsOneFixedPlaceOfItsSize) {
    char* const area = scratch_area();
    EXPECT_EQ(scratch_area(), area);
    // A command line of 127 characters and its NUL fit.
    std::memset(area, 'c', SCRATCH_SIZE - 1);
    area[SCRATCH_SIZE - 1] = '\0';
    EXPECT_EQ(string_length(scratch_area()), SCRATCH_SIZE - 1);
}

TEST(Strings, BoundedFormsWriteNothingWhenTheResultWouldNotFit) {
    constexpr uint16_t kCapacity = 8;  // seven characters and the NUL
    struct Case {
        const char* what;
        std::string start;  // the destination's text before the call
        std::string added;
        bool fits;
    };
    const Case copies[] = {
        {"N-1 characters", "old", std::string(kCapacity - 1, 'n'), true},
        {"N characters", "old", std::string(kCapacity, 'n'), false},
        {"N+1 characters", "old", std::string(kCapacity + 1, 'n'), false},
        {"empty", "old", "", true},
    };
    for (const Case& c : copies) {
        Guarded buffer(kCapacity);
        std::memcpy(buffer.get(), c.start.c_str(), c.start.size() + 1);
        EXPECT_EQ(string_copy_within(buffer.get(), kCapacity, c.added.c_str()), c.fits ? 0 : -1)
            << c.what;
        EXPECT_EQ(buffer.text(), c.fits ? c.added : c.start) << c.what;
        EXPECT_TRUE(buffer.guard_intact()) << c.what;
    }
    const Case appends[] = {
        {"to N-1 characters", "abc", "defg", true},
        {"to N characters", "abc", "defgh", false},
        {"to N+1 characters", "abc", "defghi", false},
        {"nothing to a full text", "abcdefg", "", true},
        {"to a text already too long", "abcdefgh", "", false},
    };
    for (const Case& c : appends) {
        Guarded buffer(kCapacity);
        std::memcpy(buffer.get(), c.start.c_str(), c.start.size() + 1);
        // A text already too long lies past the capacity itself; only the
        // bytes beyond its NUL are guarded then.
        EXPECT_EQ(string_append_within(buffer.get(), kCapacity, c.added.c_str()), c.fits ? 0 : -1)
            << c.what;
        EXPECT_EQ(buffer.text(), c.fits ? c.start + c.added : c.start) << c.what;
        if (c.start.size() < kCapacity) {
            EXPECT_TRUE(buffer.guard_intact()) << c.what;
        }
    }
}

}  // namespace
