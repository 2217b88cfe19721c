// Building a line of text straight in an output buffer: each helper writes
// one piece at p and returns the end of what it wrote.  The caller makes
// the room (ReportOutput::beginLine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace wad {

template <size_t N>
inline char* putText(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);  // a constant size: a few moves, no call
    return p + N - 1;
}
inline char* putText(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Plain decimal, at most 11 bytes, written back to front two digits at a time.
inline char* putNumber(char* p, int32_t value) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint32_t v = static_cast<uint32_t>(value);
    if (value < 0) {
        *p++ = '-';
        v = 0u - v;
    }
    const size_t digits = v < 10u           ? 1
                          : v < 100u        ? 2
                          : v < 1000u       ? 3
                          : v < 10000u      ? 4
                          : v < 100000u     ? 5
                          : v < 1000000u    ? 6
                          : v < 10000000u   ? 7
                          : v < 100000000u  ? 8
                          : v < 1000000000u ? 9
                                            : 10;
    char* end = p + digits;
    char* q = end;
    while (v >= 100) {
        q -= 2;
        std::memcpy(q, kPairs + (v % 100) * 2, 2);
        v /= 100;
    }
    if (v >= 10) {
        q -= 2;
        std::memcpy(q, kPairs + v * 2, 2);
    } else {
        *--q = static_cast<char>('0' + v);
    }
    return end;
}

inline char* putLineEnd(char* p) {
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

// A short piece (most are a few bytes long) copied in place, without a call.
inline void copyPiece(char* p, std::string_view text) {
    if (text.size() <= 16) {
        for (size_t i = 0; i < text.size(); ++i) p[i] = text[i];
    } else {
        std::memcpy(p, text.data(), text.size());
    }
}

}  // namespace wad
