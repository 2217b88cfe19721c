#include "map/udmf/Values.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "map/udmf/Scan.h"
#include "platform/Ascii.h"

namespace wad {

UdmfValue classifyUdmfWord(std::string_view word) {
    UdmfValue value;
    if (word.empty()) return value;
    if (udmf::plainInteger(reinterpret_cast<const uint8_t*>(word.data()), word.size(), value)) return value;
    const char first = word[0];
    if (!isDigit(first) && first != '+' && first != '-') {
        // A keyword; true and false are the booleans.
        if (word.size() == 4 && udmf::sameLowerName(word, "true")) {
            value.kind = UdmfValue::Kind::Boolean;
            value.boolean = true;
        } else if (word.size() == 5 && udmf::sameLowerName(word, "false")) {
            value.kind = UdmfValue::Kind::Boolean;
        }
        return value;
    }
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    const std::string_view digits = word.substr(i);
    if (digits.empty() || !isDigit(digits[0])) return value;  // a keyword

    // Integers: 0x and hex digits, 0 and octal digits, or 1 to 9 and decimal digits.
    uint64_t magnitude = 0;
    bool integer = true;
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    const auto accumulate = [&](uint64_t base, int digit) {
        magnitude = magnitude * base + static_cast<uint64_t>(digit);
        if (magnitude > limit) integer = false;
    };
    if (digits.size() > 2 && digits[0] == '0' && digits[1] == 'x') {
        for (size_t k = 2; k < digits.size() && integer; ++k) {
            if (hexDigitValue(digits[k]) < 0)
                integer = false;
            else
                accumulate(16, hexDigitValue(digits[k]));
        }
    } else if (digits[0] == '0') {
        for (size_t k = 1; k < digits.size() && integer; ++k) {
            if (!isOctalDigit(digits[k]))
                integer = false;
            else
                accumulate(8, digits[k] - '0');
        }
    } else {
        for (size_t k = 0; k < digits.size() && integer; ++k) {
            if (!isDigit(digits[k]))
                integer = false;
            else
                accumulate(10, digits[k] - '0');
        }
    }
    if (integer) {
        value.kind = UdmfValue::Kind::Integer;
        const uint32_t bits = static_cast<uint32_t>(magnitude);
        value.integer = static_cast<int32_t>(negative ? 0u - bits : bits);
        return value;
    }

    // Floats: digits, a point, optional digits, an optional exponent.
    size_t k = 0;
    while (k < digits.size() && isDigit(digits[k])) ++k;
    if (k == digits.size() || digits[k] != '.') return value;
    ++k;
    while (k < digits.size() && isDigit(digits[k])) ++k;
    const bool exponent = k < digits.size() && (digits[k] == 'e' || digits[k] == 'E');
    if (exponent) {
        ++k;
        if (k < digits.size() && (digits[k] == '+' || digits[k] == '-')) ++k;
        const size_t exponentStart = k;
        while (k < digits.size() && isDigit(digits[k])) ++k;
        if (k == exponentStart) return value;
    }
    if (k != digits.size()) return value;
    // The nearest double.  With at most 15 digits and no exponent, the
    // digits as an integer and the power of ten are exact doubles, so one
    // correctly rounded division gives it.
    if (!exponent && digits.size() <= 16) {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        uint64_t mantissa = 0;
        size_t decimals = 0;
        bool point = false;
        for (const char c : digits) {
            if (c == '.') {
                point = true;
                continue;
            }
            mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
            if (point) ++decimals;
        }
        value.kind = UdmfValue::Kind::Float;
        value.real = static_cast<double>(mantissa) / kPowers[decimals];
        if (negative) value.real = -value.real;
        return value;
    }
    // The nearest double.  from_chars takes no "+"; a value beyond the range
    // of a double goes to strtod (in the C locale, which the programs never
    // change), which gives an infinity or zero.
    value.kind = UdmfValue::Kind::Float;
    const char* start = word.data() + (word[0] == '+' ? 1 : 0);
    const auto parsed = std::from_chars(start, word.data() + word.size(), value.real);
    if (parsed.ec != std::errc()) {
        const std::string text(word);
        value.real = std::strtod(text.c_str(), nullptr);
    }
    return value;
}

}  // namespace wad
