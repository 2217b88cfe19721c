#include "map/udmf/Values.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "map/udmf/Scan.h"
#include "platform/Ascii.h"

namespace wad {

namespace {

// The most an integer's magnitude may be: 2^31 only when it is negated.
constexpr uint64_t magnitudeLimit(bool negative) { return negative ? 2147483648u : 2147483647u; }

}  // namespace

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
    const uint64_t limit = magnitudeLimit(negative);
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

namespace udmf {

void LongWord::begin() { *this = LongWord(); }

void LongWord::add(const uint8_t* bytes, size_t size) {
    const size_t toHead = std::min(size, head_.size() - headSize_);
    std::memcpy(head_.data() + headSize_, bytes, toHead);
    headSize_ += toHead;
    size_t k = 0;
    for (; k < size && !keyword_; ++k) {
        // A run of digits past the kept ones, once the word can be no
        // integer: only whether one is not 0.
        if (significant_ >= kKeptDigits && integer_ == Integer::No &&
            (float_ == Float::Digits || float_ == Float::Fraction)) {
            const size_t run = k;
            for (; k < size && isDigit(static_cast<char>(bytes[k])); ++k) stickyDigit_ |= bytes[k] != '0';
            if (float_ == Float::Digits) wholeDigits_ += k - run;
            significant_ += k - run;
            size_ += k - run;
            if (k == size) break;
        }
        addNumberByte(bytes[k]);
        ++size_;
    }
    size_ += size - k;
}

void LongWord::addNumberByte(uint8_t c) {
    const auto ch = static_cast<char>(c);
    if (size_ == 0 && (c == '+' || c == '-')) {
        negative_ = c == '-';
        numberAt_ = 1;
        return;
    }
    if (size_ == numberAt_) {
        // The first digit, which chooses the base of an integer.
        if (!isDigit(ch)) {
            keyword_ = true;
            return;
        }
        integer_ = c == '0' ? Integer::Octal : Integer::Decimal;
        magnitude_ = c - '0';
        addDigit(c);
        return;
    }
    if (integer_ == Integer::Octal && c == 'x' && size_ == numberAt_ + 1) {
        integer_ = Integer::Hex;
    } else if (integer_ != Integer::No) {
        const int digit = integer_ == Integer::Hex     ? hexDigitValue(ch)
                          : integer_ == Integer::Octal ? (isOctalDigit(ch) ? c - '0' : -1)
                                                       : (isDigit(ch) ? c - '0' : -1);
        const uint64_t base = integer_ == Integer::Hex ? 16 : integer_ == Integer::Octal ? 8 : 10;
        magnitude_ = magnitude_ * base + static_cast<uint64_t>(digit);
        if (digit < 0 || magnitude_ > magnitudeLimit(negative_)) integer_ = Integer::No;
    }
    switch (float_) {
        case Float::Digits:
        case Float::Fraction:
            if (isDigit(ch))
                addDigit(c);
            else if (c == '.' && float_ == Float::Digits)
                float_ = Float::Fraction;
            else if ((c == 'e' || c == 'E') && float_ == Float::Fraction)
                float_ = Float::ExponentStart;
            else
                float_ = Float::No;
            break;
        case Float::ExponentStart:
            if (c == '+' || c == '-') {
                exponentNegative_ = c == '-';
                float_ = Float::ExponentSign;
                break;
            }
            [[fallthrough]];
        case Float::ExponentSign:
        case Float::ExponentDigits:
            if (isDigit(ch)) {
                // Saturated far beyond any exponent that a double can take
                // and any count of digits in a lump.
                constexpr uint64_t kCap = 1'000'000'000'000'000;
                exponent_ = std::min(exponent_ * 10 + static_cast<uint64_t>(c - '0'), kCap);
                float_ = Float::ExponentDigits;
            } else {
                float_ = Float::No;
            }
            break;
        case Float::No: break;
    }
    if (integer_ == Integer::No && float_ == Float::No) keyword_ = true;
}

void LongWord::addDigit(uint8_t c) {
    if (significant_ == 0 && c == '0') {
        if (float_ == Float::Fraction) ++fractionZeros_;
        return;
    }
    if (float_ == Float::Digits) ++wholeDigits_;
    if (significant_ < kKeptDigits)
        digits_[significant_] = static_cast<char>(c);
    else if (c != '0')
        stickyDigit_ = true;
    ++significant_;
}

std::string LongWord::standIn() const {
    // A keyword short enough to be kept is itself (true and false are booleans).
    if (keyword_ || size_ == numberAt_) return size_ <= headSize_ ? std::string(head()) : std::string("x");
    std::string word = negative_ ? "-" : "";
    // "0x" alone is no integer.
    if (integer_ != Integer::No && !(integer_ == Integer::Hex && size_ == numberAt_ + 2))
        return word + std::to_string(magnitude_);
    if (float_ != Float::Fraction && float_ != Float::ExponentDigits) return "x";
    // 0.DIGITS e EXPONENT, the digits from the first significant one, and
    // a 1 behind the kept ones for a later digit that is not 0.  Beyond a
    // million either way the value is an infinity or 0 whatever the digits.
    word += "0.";
    if (significant_ == 0) return word + "0e0";
    word.append(digits_.data(), static_cast<size_t>(std::min<uint64_t>(significant_, kKeptDigits)));
    if (stickyDigit_) word += '1';
    // The counts are of bytes in a lump, and the exponent is saturated, so
    // the sum cannot overflow.
    constexpr int64_t kFar = 1'000'000;
    const auto exponentValue = static_cast<int64_t>(exponent_);
    const int64_t exponent = static_cast<int64_t>(wholeDigits_) - static_cast<int64_t>(fractionZeros_) +
                             (exponentNegative_ ? -exponentValue : exponentValue);
    return word + "e" + std::to_string(std::clamp(exponent, -kFar, kFar));
}

UdmfValue LongWord::value() const { return classifyUdmfWord(standIn()); }

}  // namespace udmf

}  // namespace wad
