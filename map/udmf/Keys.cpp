/*
 * Turns a list of key names into a lookup table and searches its long names. Short names go into
 * hash buckets and long ones into a list, each stored with its position in the input, which a
 * lookup returns.
 */
#include "map/udmf/Keys.h"

#include <algorithm>

#include "platform/Ascii.h"

namespace wad::udmf {

PackedKeys packKeys(std::span<const std::string_view> names) {
    PackedKeys keys;
    // Names that cannot be packed are never matched.
    std::array<uint64_t, 16> words{};
    const size_t count = std::min(names.size(), words.size());
    for (size_t k = 0; k < count; ++k) {
        // A long name leaves 0 here, which both passes below skip, so it takes no bucket.
        words[k] = names[k].size() <= kPackedName ? packName(names[k].data(), names[k].size()) : 0;
        if (names[k].size() > kPackedName && keys.longCount < PackedKeys::kMaxLongNames) {
            keys.longNames[keys.longCount] = names[k];
            keys.longIndex[keys.longCount++] = static_cast<uint8_t>(k);
        }
        for (size_t j = 0; j < k; ++j)
            if (words[j] == words[k]) words[k] = 0;  // a name given twice keeps its first index
    }
    // The step is even, so the multiplier stays odd and distinct words keep distinct products.
    for (uint64_t multiplier = 0x9E3779B97F4A7C15ull;; multiplier += 0x2545F4914F6CDD1Dull * 2) {
        std::array<bool, 1u << PackedKeys::kBucketBits> used{};
        bool clash = false;
        for (size_t k = 0; k < count && !clash; ++k) {
            if (words[k] == 0) continue;
            const size_t b = PackedKeys::bucket(words[k], multiplier);
            clash = used[b];
            used[b] = true;
        }
        if (clash) continue;
        keys.multiplier = multiplier;
        for (size_t k = 0; k < count; ++k) {
            if (words[k] == 0) continue;
            const size_t b = PackedKeys::bucket(words[k], multiplier);
            // The whole word is stored because an unknown name can hash to a taken bucket.
            keys.words[b] = words[k];
            keys.index[b] = static_cast<uint8_t>(k);
        }
        return keys;
    }
}

size_t findLongKey(const PackedKeys& keys, std::string_view key) {
    // Input order makes the first of two equal long names win.
    for (size_t i = 0; i < keys.longCount; ++i) {
        if (sameLowerName(key, keys.longNames[i])) return keys.longIndex[i];
    }
    return kNone;
}

}  // namespace wad::udmf
