// The end of a DOS text: its first end-of-file character, which ends an
// ASCII source. The program and its hosts' passes of chunks look for it the
// same way, with this one search.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr uint8_t EOF_CHAR = 0x1A;

namespace dos_text {

// The search reads a machine word at a time; the word may alias the bytes
// it is read from.
typedef uintptr_t __attribute__((may_alias)) ScanWord;
constexpr ScanWord ONE_IN_EVERY_BYTE = ~ScanWord{0} / 0xFF;
constexpr ScanWord EOF_IN_EVERY_BYTE = ONE_IN_EVERY_BYTE * EOF_CHAR;
constexpr ScanWord HIGH_BIT_IN_EVERY_BYTE = ONE_IN_EVERY_BYTE * 0x80;

// Nonzero exactly when some byte of the word is 0x1A: the word XOR all-0x1A
// then holds a zero byte.
constexpr ScanWord holds_eof(ScanWord word) {
    const ScanWord x = word ^ EOF_IN_EVERY_BYTE;
    return (x - ONE_IN_EVERY_BYTE) & ~x & HIGH_BIT_IN_EVERY_BYTE;
}

// The bytes from `at` up to the first 0x1A or `end`, byte by byte.
inline const uint8_t* bytes_up_to_eof(const uint8_t* at, const uint8_t* end) {
    while (at < end && *at != EOF_CHAR) ++at;
    return at;
}

// The search four machine words at a time, so that one test and branch
// cover them all; what any target can run.
inline const uint8_t* words_up_to_eof(const uint8_t* start, const uint8_t* end) {
    const uint8_t* at = start;
    while (at < end && reinterpret_cast<uintptr_t>(at) % sizeof(ScanWord) != 0) {
        if (*at == EOF_CHAR) return at;
        ++at;
    }
    constexpr ptrdiff_t GROUP = 4 * sizeof(ScanWord);
    while (end - at >= GROUP) {
        const ScanWord* words = reinterpret_cast<const ScanWord*>(at);
        if ((holds_eof(words[0]) | holds_eof(words[1]) | holds_eof(words[2]) |
             holds_eof(words[3])) != 0) {
            break;
        }
        at += GROUP;
    }
    while (end - at >= static_cast<ptrdiff_t>(sizeof(ScanWord))) {
        if (holds_eof(*reinterpret_cast<const ScanWord*>(at)) != 0) break;
        at += sizeof(ScanWord);
    }
    return bytes_up_to_eof(at, end);
}

#if defined(__SSE2__)
// Where the processor compares sixteen bytes at once: four such groups a
// turn, a few times faster than machine words over the hosts' large pieces.
typedef uint8_t Lanes __attribute__((vector_size(16), may_alias));
typedef uint64_t LaneHalves __attribute__((vector_size(16), may_alias));
constexpr Lanes EOF_IN_EVERY_LANE = {EOF_CHAR, EOF_CHAR, EOF_CHAR, EOF_CHAR, EOF_CHAR, EOF_CHAR,
                                     EOF_CHAR, EOF_CHAR, EOF_CHAR, EOF_CHAR, EOF_CHAR, EOF_CHAR,
                                     EOF_CHAR, EOF_CHAR, EOF_CHAR, EOF_CHAR};

inline const uint8_t* lanes_up_to_eof(const uint8_t* start, const uint8_t* end) {
    const uint8_t* at = start;
    while (at < end && reinterpret_cast<uintptr_t>(at) % sizeof(Lanes) != 0) {
        if (*at == EOF_CHAR) return at;
        ++at;
    }
    constexpr ptrdiff_t GROUP = 4 * sizeof(Lanes);
    while (end - at >= GROUP) {
        const Lanes* lanes = reinterpret_cast<const Lanes*>(at);
        const auto hits = (lanes[0] == EOF_IN_EVERY_LANE) | (lanes[1] == EOF_IN_EVERY_LANE) |
                          (lanes[2] == EOF_IN_EVERY_LANE) | (lanes[3] == EOF_IN_EVERY_LANE);
        const LaneHalves halves = reinterpret_cast<const LaneHalves&>(hits);
        if ((halves[0] | halves[1]) != 0) break;
        at += GROUP;
    }
    return bytes_up_to_eof(at, end);
}
#endif

}  // namespace dos_text

// Where the first 0x1A lies in the `length` bytes at `start`, counted from
// `start`; `length` when there is none.
[[nodiscard]] inline size_t eof_offset(const uint8_t* start, size_t length) {
#if defined(__SSE2__)
    return static_cast<size_t>(dos_text::lanes_up_to_eof(start, start + length) - start);
#else
    return static_cast<size_t>(dos_text::words_up_to_eof(start, start + length) - start);
#endif
}
