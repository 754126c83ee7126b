// The one search for the end of a text, as the program and the hosts' passes
// use it: each way it can run, at every offset and alignment.
#include "sys/dos_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

using Search = const uint8_t* (*)(const uint8_t*, const uint8_t*);

// Each way the search runs: what a target without wide registers takes, and
// the one eof_offset takes here.
struct Way {
    const char* name;
    Search search;
};
const Way kWays[] = {
    {"words", dos_text::words_up_to_eof},
#if defined(__SSE2__)
    {"lanes", dos_text::lanes_up_to_eof},
#endif
    {"eof_offset",
     [](const uint8_t* at, const uint8_t* end) {
         return at + eof_offset(at, static_cast<size_t>(end - at));
     }},
};

// A 0x1A at any offset and alignment, past whole groups of words or lanes,
// and bytes that only look like it to a careless test (0x9A, 0x1B, 0x19, a
// 0x1A just past the length), must all be told apart; only the first counts.
TEST(EofOffset, FindsTheFirstAtEveryOffsetAndAlignment) {
    alignas(64) uint8_t bytes[200];
    for (const Way& way : kWays) {
        for (size_t skew = 0; skew < 16; ++skew) {
            for (size_t length = 0; length + skew < sizeof bytes; ++length) {
                for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = "\x9a\x1b\x19 a"[i % 5];
                const uint8_t* start = bytes + skew;
                const uint8_t* end = start + length;
                if (skew + length < sizeof bytes) bytes[skew + length] = EOF_CHAR;
                ASSERT_EQ(way.search(start, end), end) << way.name << " length " << length;
                for (size_t at = 0; at < length; ++at) {
                    bytes[skew + at] = EOF_CHAR;
                    if (at + 1 < length) bytes[skew + length - 1] = EOF_CHAR;
                    ASSERT_EQ(way.search(start, end), start + at)
                        << way.name << " skew " << skew << " length " << length << " at " << at;
                    bytes[skew + at] = 'x';
                    bytes[skew + length - 1] = 'x';
                }
            }
        }
    }
}

}  // namespace
