// The values of the UDMF grammar: a word's kind (integer, float, keyword,
// boolean) and its value, the common integer read in place, and what an
// assignment in a block comes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "map/udmf/Keys.h"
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
