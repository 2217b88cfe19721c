#include "container/zip/Crc32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORVA_CRC_PCLMUL 1
#endif

namespace wad::zip {

namespace {

uint32_t tableCrc(uint32_t crc, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        const auto chunk = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, bytes, chunk));
        bytes += chunk;
        length -= chunk;
    }
    return crc;
}

#if defined(KORVA_CRC_PCLMUL)
#define KORVA_CRC_TARGET __attribute__((target("pclmul,sse4.1")))

KORVA_CRC_TARGET inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// x folded by the constants k onto the next 128 bits.
KORVA_CRC_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The four folded lanes of 64 bytes down to the 32-bit remainder: 4 x 128
// bits to 128, the 16-byte blocks left, then to 64 and 32 bits with a
// Barrett reduction.
KORVA_CRC_TARGET uint32_t reduce(__m128i x1, __m128i x2, __m128i x3, __m128i x4, const uint8_t* bytes, size_t length) {
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    const __m128i mask32 = _mm_set_epi32(0, -1, 0, -1);
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; length >= 16; bytes += 16, length -= 16) x1 = fold(x1, k3k4, load(bytes));
    __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00), _mm_srli_si128(x, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

// Folding 4 x 128 bits at a time, after "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ Instruction" (Gopal et al., Intel, 2009),
// with the constants of the reflected CRC-32 polynomial 0x04C11DB7.
// length is a multiple of 16, at least 64; crc is the running value, not
// inverted.
KORVA_CRC_TARGET uint32_t foldCrc(uint32_t crc, const uint8_t* bytes, size_t length) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    __m128i x1 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(bytes + 16), x3 = load(bytes + 32), x4 = load(bytes + 48);
    size_t done = 64;
    for (; length - done >= 64; done += 64) {
        x1 = fold(x1, k1k2, load(bytes + done));
        x2 = fold(x2, k1k2, load(bytes + done + 16));
        x3 = fold(x3, k1k2, load(bytes + done + 32));
        x4 = fold(x4, k1k2, load(bytes + done + 48));
    }
    return reduce(x1, x2, x3, x4, bytes + done, length - done);
}

#define KORVA_CRC_WIDE_TARGET __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

KORVA_CRC_WIDE_TARGET inline __m256i load256(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The same with 256-bit registers (VPCLMULQDQ): four of them, 128 bytes a
// step, with the constants of a 1,024-bit fold distance (x^1056 and x^992
// modulo the polynomial, bit-reflected), then the eight lanes folded into
// one and reduced as above.  length is a multiple of 16, at least 128.
KORVA_CRC_WIDE_TARGET uint32_t foldCrcWide(uint32_t crc, const uint8_t* bytes, size_t length) {
    const __m256i k = _mm256_set_epi64x(0x14a7fe880, 0x1e88ef372, 0x14a7fe880, 0x1e88ef372);
    __m256i y1 = _mm256_xor_si256(load256(bytes), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m256i y2 = load256(bytes + 32), y3 = load256(bytes + 64), y4 = load256(bytes + 96);
    size_t done = 128;
    for (; length - done >= 128; done += 128) {
        y1 = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_clmulepi64_epi128(y1, k, 0x00), _mm256_clmulepi64_epi128(y1, k, 0x11)),
            load256(bytes + done));
        y2 = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_clmulepi64_epi128(y2, k, 0x00), _mm256_clmulepi64_epi128(y2, k, 0x11)),
            load256(bytes + done + 32));
        y3 = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_clmulepi64_epi128(y3, k, 0x00), _mm256_clmulepi64_epi128(y3, k, 0x11)),
            load256(bytes + done + 64));
        y4 = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_clmulepi64_epi128(y4, k, 0x00), _mm256_clmulepi64_epi128(y4, k, 0x11)),
            load256(bytes + done + 96));
    }
    // The eight 128-bit lanes, in the order of the bytes, folded one into
    // the next down to four, then as the narrow fold ends.
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m128i x1 = _mm256_castsi256_si128(y1);
    x1 = fold(x1, k3k4, _mm256_extracti128_si256(y1, 1));
    x1 = fold(x1, k3k4, _mm256_castsi256_si128(y2));
    x1 = fold(x1, k3k4, _mm256_extracti128_si256(y2, 1));
    x1 = fold(x1, k3k4, _mm256_castsi256_si128(y3));
    const __m128i x2 = _mm256_extracti128_si256(y3, 1);
    const __m128i x3 = _mm256_castsi256_si128(y4);
    const __m128i x4 = _mm256_extracti128_si256(y4, 1);
    return reduce(x1, x2, x3, x4, bytes + done, length - done);
}

bool hasWideClmul() {
    static const bool has = __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2") &&
                            __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

bool hasPclmul() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

}  // namespace

uint32_t crc32Of(uint32_t crc, const uint8_t* bytes, size_t length) {
#if defined(KORVA_CRC_PCLMUL)
    if (length >= 256 && hasWideClmul()) {
        const size_t folded = length & ~size_t{15};
        crc = ~foldCrcWide(~crc, bytes, folded);
        bytes += folded;
        length -= folded;
    } else if (length >= 64 && hasPclmul()) {
        const size_t folded = length & ~size_t{15};
        crc = ~foldCrc(~crc, bytes, folded);
        bytes += folded;
        length -= folded;
    }
#endif
    return tableCrc(crc, bytes, length);
}

}  // namespace wad::zip
