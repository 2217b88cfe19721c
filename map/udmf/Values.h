// The values of the UDMF grammar: a word's kind (integer, float, keyword,
// boolean) and its value, the common integer read in place, and what an
// assignment in a block comes to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "map/udmf/Keys.h"
#include "map/udmf/Scan.h"
#include "map/udmf/Udmf.h"

namespace wad::udmf {

// The common integer, 1 to 9 decimal digits without a sign or a leading 0,
// read in place; false for any other word.
inline bool plainInteger(const uint8_t* word, size_t size, UdmfValue& value) {
    if (size > 9 || word[0] < '1' || word[0] > '9') return false;
    uint32_t number = 0;
    for (size_t k = 0; k < size; ++k) {
        const auto digit = static_cast<uint32_t>(word[k] - '0');
        if (digit > 9) return false;
        number = number * 10 + digit;
    }
    value = UdmfValue();
    value.kind = UdmfValue::Kind::Integer;
    value.integer = static_cast<int32_t>(number);
    return true;
}

// A word longer than the reader keeps (more than kMaxWord bytes), read in
// pieces as they come and classified without being kept: its first
// kMaxStringText bytes, for a global key, and what its kind and value
// need.  A number keeps its first kKeptDigits significant digits, whether
// a later one is not 0 (past them no other digit can change the rounding:
// a double and the midpoint of two neighbours have at most 767 significant
// digits), where its point stands and its exponent; an integer its
// magnitude as far as it fits.  The value is classifyUdmfWord's of the
// whole word, taken from a short word of the same kind and value; that
// holds for a word of any length, which the tests and the fuzzer check.
class LongWord {
public:
    static constexpr size_t kKeptDigits = 800;

    void begin();
    void add(const uint8_t* bytes, size_t size);
    std::string_view head() const { return {head_.data(), headSize_}; }
    UdmfValue value() const;

private:
    // The short word that classifies as the whole word does.
    std::string standIn() const;

    enum class Integer : uint8_t { Decimal, Octal, Hex, No };
    enum class Float : uint8_t { Digits, Fraction, ExponentStart, ExponentSign, ExponentDigits, No };

    void addNumberByte(uint8_t c);
    void addDigit(uint8_t c);

    std::array<char, kMaxStringText> head_{};
    size_t headSize_ = 0;
    uint64_t size_ = 0;  // bytes read
    bool keyword_ = false;
    bool negative_ = false;
    uint64_t numberAt_ = 0;  // the offset of the first digit
    Integer integer_ = Integer::Decimal;
    uint64_t magnitude_ = 0;
    Float float_ = Float::Digits;
    std::array<char, kKeptDigits> digits_{};
    uint64_t significant_ = 0;    // significant digits, from the first that is not 0
    bool stickyDigit_ = false;    // one past the kept ones is not 0
    uint64_t wholeDigits_ = 0;    // significant digits before the point
    uint64_t fractionZeros_ = 0;  // zeros after the point before the first significant digit
    uint64_t exponent_ = 0;       // saturated
    bool exponentNegative_ = false;
};

// What an assignment in a block comes to: the index of its key among the
// block's keys (kNone for a key not read) and, for a key read, its value.
struct Outcome {
    size_t key = kNone;
    UdmfValue value;
};

// The outcome of "key = word;" in a block with these keys, read in the
// buffer, which has bytes to spare behind the key.
inline Outcome outcomeInBuffer(const PackedKeys& keys, std::string_view key, std::string_view word) {
    Outcome outcome;
    outcome.key = findKeyInBuffer(keys, key);
    if (outcome.key != kNone) outcome.value = classifyUdmfWord(word);
    return outcome;
}

}  // namespace wad::udmf
