// The SIMD layer of the UDMF reader (SSE2): byte kinds of 16 bytes at
// once, and the scans and the short-assignment test built on them.  Only
// built with KORVA_UDMF_SIMD; the scalar layer gives the same results.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace wad::udmf::simd {

// Byte kinds of 16 bytes at once: bit i set for byte i of v that is of the
// kind.  Whitespace:
inline uint32_t spaceBits(__m128i v) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(9));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(13 - 9)), d);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))));
}

// Bytes that cannot be inside a word: whitespace, the delimiters and "/",
// and a few word bytes (# $ % & < |), which only send a line to the slower
// paths.
inline uint32_t nonWordBits(__m128i v) {
    const auto within = [&](uint8_t lo, uint8_t hi) {
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
    };
    const __m128i marks = _mm_or_si128(_mm_or_si128(within('"', ')'), within('{', '}')),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), within(';', '=')));
    return spaceBits(v) | static_cast<uint32_t>(_mm_movemask_epi8(marks));
}

// The bytes of plain numbers, all word bytes: "-", "." and the digits.
inline uint32_t numberBits(__m128i v) {
    const __m128i sign = _mm_sub_epi8(v, _mm_set1_epi8('-'));
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i number = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(sign, _mm_set1_epi8(1)), sign),
                                        _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit));
    return static_cast<uint32_t>(_mm_movemask_epi8(number));
}

// Line feeds.
inline uint32_t lineFeedBits(__m128i v) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
}

// The first byte at or after p that is not of the kind, or limit, 16 bytes
// at a time; the table finishes the last bytes.
template <uint32_t (*kBits)(__m128i)>
inline const uint8_t* skipWhileBits(const uint8_t* p, const uint8_t* limit, const std::array<uint8_t, 256>& table) {
    for (; limit - p >= 16; p += 16) {
        const uint32_t other = ~kBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) & 0xFFFFu;
        if (other != 0) return p + __builtin_ctz(other);
    }
    while (p < limit && table[*p]) ++p;
    return p;
}

// The first line feed at or after p, 16 bytes at a time, or the first of
// the last 15 bytes or fewer before limit, for the caller to search on.
inline const uint8_t* skipToLineFeed(const uint8_t* p, const uint8_t* limit) {
    for (; limit - p >= 16; p += 16) {
        const uint32_t found = lineFeedBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (found != 0) return p + __builtin_ctz(found);
    }
    return p;
}

// The line feeds of the whole 16-byte blocks at p; p is left at the rest.
inline uint64_t countLineFeeds(const uint8_t*& p, const uint8_t* end) {
    uint64_t count = 0;
    // 16 bytes at a time: each match subtracts -1 from its byte's tally,
    // which is summed before it can reach 256.
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        __m128i tally = _mm_setzero_si128();
        for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            tally = _mm_sub_epi8(tally, _mm_cmpeq_epi8(v, lineFeed));
        }
        const __m128i sums = _mm_sad_epu8(tally, _mm_setzero_si128());
        count += static_cast<uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    return count;
}

// An assignment "key = word;" with only whitespace between, wholly inside
// the 16 bytes at p (which must be readable), found with one load and a few
// masks, bit i standing for byte i.  False leaves it to the byte loops.
inline bool shortAssignment(const uint8_t* p, size_t& keyStart, size_t& keyLength, size_t& valueStart,
                            size_t& valueLength, size_t& end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    // lo <= byte <= hi, as unsigned bytes.
    const auto within = [&](uint8_t lo, uint8_t hi) {
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
    };
    const auto mask = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };
    const uint32_t semicolons = mask(is(';'));
    if (semicolons == 0) return false;
    const uint32_t space = mask(_mm_or_si128(within(9, 13), is(' ')));
    const uint32_t equals = mask(is('='));
    // The other delimiters and "/", taken in ranges that also hold a few
    // word bytes (# $ % & and |): those only send the text to the byte loops.
    const uint32_t others = mask(_mm_or_si128(_mm_or_si128(within('"', ')'), within('{', '}')), is('/')));
    // Letters: bit 5 set makes A-Z a-z.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i lowerDiff = _mm_sub_epi8(lower, _mm_set1_epi8('a'));
    const __m128i letters =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(lowerDiff, _mm_set1_epi8('z' - 'a')), lowerDiff), is('_'));
    const uint32_t identStart = mask(letters);
    const uint32_t ident = mask(_mm_or_si128(letters, within('0', '9')));
    const uint32_t word = ~(space | equals | semicolons | others) & 0xFFFFu;

    const auto semicolon = static_cast<unsigned>(__builtin_ctz(semicolons));
    const uint32_t before = (1u << semicolon) - 1;
    // No comment, string, brace or stray token before the ";", and one "=".
    if (others & before) return false;
    const uint32_t equalsBefore = equals & before;
    if (equalsBefore == 0 || (equalsBefore & (equalsBefore - 1)) != 0) return false;
    const auto equalsAt = static_cast<unsigned>(__builtin_ctz(equalsBefore));
    const uint32_t left = word & ((1u << equalsAt) - 1);
    const uint32_t right = word & before & ~((2u << equalsAt) - 1);
    if (left == 0 || right == 0) return false;
    // Each side one run of word bytes; the key an identifier.
    const auto k = static_cast<unsigned>(__builtin_ctz(left));
    const uint32_t keyRun = left >> k;
    if ((keyRun & (keyRun + 1)) != 0 || (left & ~ident) != 0 || !((identStart >> k) & 1)) return false;
    const auto w = static_cast<unsigned>(__builtin_ctz(right));
    const uint32_t valueRun = right >> w;
    if ((valueRun & (valueRun + 1)) != 0) return false;
    keyStart = k;
    keyLength = static_cast<size_t>(__builtin_ctz(keyRun + 1));
    valueStart = w;
    valueLength = static_cast<size_t>(__builtin_ctz(valueRun + 1));
    end = semicolon + 1;
    return true;
}

}  // namespace wad::udmf::simd
