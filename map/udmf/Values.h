// The values of the UDMF grammar: a word's kind (integer, float, keyword,
// boolean) and its value, and the common integer read in place.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace wad::udmf
