// The scalar layer of the UDMF reader: the byte classes of the grammar,
// the byte tables of the fast paths, and the scans over them, up to the
// statements read straight from the buffer.  The SIMD layer (Simd.h)
// replaces a few scans when the build has it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "map/udmf/UdmfConfig.h"
#include "platform/Ascii.h"

#if KORVA_UDMF_USE_SIMD
#include "map/udmf/Simd.h"
#endif

namespace wad::udmf {

// Byte classes of the grammar.
inline constexpr uint8_t kSpace = 1;       // 9 to 13 and 32
inline constexpr uint8_t kDelimiter = 2;   // { } ( ) ; = " '  end a word
inline constexpr uint8_t kIdentStart = 4;  // A-Z a-z _
inline constexpr uint8_t kIdentChar = 8;   // A-Z a-z _ 0-9

inline constexpr auto kClass = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 9; c <= 13; ++c) table[c] = kSpace;
    table[' '] = kSpace;
    for (const char c : std::string_view("{}();=\"'")) table[static_cast<uint8_t>(c)] = kDelimiter;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = kIdentStart | kIdentChar;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = kIdentStart | kIdentChar;
    table['_'] = kIdentStart | kIdentChar;
    for (int c = '0'; c <= '9'; ++c) table[c] = kIdentChar;
    return table;
}();

// The bytes of a word that the reader's buffer keeps while it reads on;
// a longer word is gathered in memory of its own.
inline constexpr size_t kMaxWord = 4096;

// The bytes ahead that the fast path of an assignment looks at.
inline constexpr size_t kFastRoom = 512;

// The bytes of a string's text that are kept for its caller.
inline constexpr size_t kMaxStringText = 64;

// Bytes of a word that cannot end it (everything but whitespace, the
// delimiters and "/"), and whitespace, as tables of their own for the tight
// loops of the fast path.
inline constexpr auto kWordByte = [] {
    std::array<uint8_t, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) table[c] = !(kClass[c] & (kSpace | kDelimiter)) && c != '/';
    return table;
}();

// The first byte at or after p that is not of the table's kind, or limit.
inline const uint8_t* skipWhile(const std::array<uint8_t, 256>& table, const uint8_t* p, const uint8_t* limit) {
    while (p < limit && table[*p]) ++p;
    return p;
}

inline constexpr auto kSpaceByte = [] {
    std::array<uint8_t, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) table[c] = (kClass[c] & kSpace) != 0;
    return table;
}();

inline constexpr auto kIdentByte = [] {
    std::array<uint8_t, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) table[c] = (kClass[c] & kIdentChar) != 0;
    return table;
}();

// The line feeds in [p, end), eight bytes at a time: a byte equal to LF is
// a zero byte of x ^ LF, found exactly by the carry-free test below.
inline uint64_t countLineFeedsScalar(const uint8_t* p, const uint8_t* end) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Aull;
    uint64_t count = 0;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const uint64_t x = word ^ kLineFeeds;
        const uint64_t nonZero = ((x & kLow7) + kLow7) | x;
        // One bit per line feed at the top of its byte; the multiply adds the bytes.
        count += (((~nonZero & ~kLow7) >> 7) * 0x0101010101010101ull) >> 56;
    }
    for (; p < end; ++p) count += *p == '\n';
    return count;
}

using wad::sameLowerName;

// The scans that the SIMD layer does 16 bytes at a time when it is built.
inline const uint8_t* skipSpaces(const uint8_t* p, const uint8_t* limit) {
#if KORVA_UDMF_USE_SIMD
    return simd::skipWhileBits<simd::spaceBits>(p, limit, kSpaceByte);
#else
    return skipWhile(kSpaceByte, p, limit);
#endif
}

// The first line feed at or after p before limit, or null.
inline const uint8_t* findLineFeed(const uint8_t* p, const uint8_t* limit) {
#if KORVA_UDMF_USE_SIMD
    p = simd::skipToLineFeed(p, limit);
#endif
    return static_cast<const uint8_t*>(std::memchr(p, '\n', static_cast<size_t>(limit - p)));
}

// The line feeds in [p, end).
inline uint64_t countLineFeeds(const uint8_t* p, const uint8_t* end) {
    uint64_t count = 0;
#if KORVA_UDMF_USE_SIMD
    count = simd::countLineFeeds(p, end);
#endif
    return count + countLineFeedsScalar(p, end);
}

// A statement found straight in the buffer: an assignment "key = word;", a
// block's opening "name {" or a closing brace, with only whitespace between
// (and line comments between an opening's name and its "{").  Its views
// point into the buffer; end is past its last byte.
struct Span {
    enum class Kind : uint8_t { None, Assignment, Open, Close };
    Kind kind = Kind::None;
    const uint8_t* end = nullptr;
    std::string_view key;   // an assignment's key, an opening's block name
    std::string_view word;  // an assignment's value
};

inline std::string_view viewOf(const uint8_t* start, const uint8_t* end) {
    return {reinterpret_cast<const char*>(start), static_cast<size_t>(end - start)};
}

// The statement at p, read wholly before limit, which has 8 bytes to spare
// behind it (for the packed names); Kind::None for anything else (a
// string, a comment other than an opening's, an error, the end of the
// room), which is for the tokens.
inline Span scanStatement(const uint8_t* p, const uint8_t* const limit) {
    Span span;
    p = skipWhile(kSpaceByte, p, limit);
    if (p == limit) return span;
    if (*p == '}') {
        span.kind = Span::Kind::Close;
        span.end = p + 1;
        return span;
    }
    if (!(kClass[*p] & kIdentStart)) return span;
    const uint8_t* const keyStart = p;
    p = skipWhile(kIdentByte, p + 1, limit);
    // The name must end where a word ends; anything else is for the tokens.
    if (p == limit || kWordByte[*p]) return span;
    span.key = viewOf(keyStart, p);
    if (limit - p > 3 && p[0] == ' ' && p[1] == '=' && p[2] == ' ') {
        p += 3;  // as editors write it
    } else {
        p = skipSpaces(p, limit);
        if (p == limit) return span;
        if (*p != '=') {
            // A block's opening: line comments, then "{".
            while (*p != '{') {
                if (limit - p < 2 || p[0] != '/' || p[1] != '/') return span;
                const uint8_t* const lineEnd = findLineFeed(p + 2, limit);
                if (lineEnd == nullptr) return span;
                p = skipSpaces(lineEnd + 1, limit);
                if (p == limit) return span;
            }
            span.kind = Span::Kind::Open;
            span.end = p + 1;
            return span;
        }
        p = skipWhile(kSpaceByte, p + 1, limit);
    }
    if (p == limit || !kWordByte[*p]) return span;
    const uint8_t* const wordStart = p;
    p = skipWhile(kWordByte, p + 1, limit);
    span.word = viewOf(wordStart, p);
    if (p < limit && *p != ';') p = skipWhile(kSpaceByte, p, limit);
    if (p == limit || *p != ';') return span;
    span.kind = Span::Kind::Assignment;
    span.end = p + 1;
    return span;
}

}  // namespace wad::udmf
