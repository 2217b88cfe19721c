// ASCII character helpers shared by the switch parser and the UDMF reader:
// digits, hex digits and letter case, the same in every locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace wad {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The value of a hex digit (either case), or -1.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "A" to "Z" and "a" to "z" change case; every other character stays.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Text against a name written in lower case, without regard to ASCII case.
inline bool sameLowerName(std::string_view text, std::string_view lowerName) {
    if (text.size() != lowerName.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (asciiLower(text[i]) != lowerName[i]) return false;
    return true;
}

}  // namespace wad
