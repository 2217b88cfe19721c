// The keys of the UDMF reader's schema: block and key names of at most 8
// bytes packed into one word, lower-cased, and a block's keys found among
// them by a small perfect hash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace wad::udmf {

// "No such block or key".
inline constexpr size_t kNone = static_cast<size_t>(-1);

// Names of at most 8 bytes as one word, lower-cased: identifiers hold only
// letters, digits and "_", and setting bit 5 lower-cases the letters and
// leaves the digits, while "_" becomes a byte that no name holds.
inline constexpr size_t kPackedName = 8;

inline uint64_t packName(const char* text, size_t size) {
    uint64_t word = 0;
    for (size_t i = 0; i < size; ++i) word |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return word | (0x2020202020202020ull >> (8 * (kPackedName - size)));
}

// The same from a name with at least 8 readable bytes at text: one load.
inline uint64_t packNameInBuffer(const char* text, size_t size) {
    uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    const uint64_t mask = ~0ull >> (8 * (kPackedName - size));
    return (word | 0x2020202020202020ull) & mask;
}

// The packed names of a block's keys, found by a small perfect hash: the
// top bits of name * multiplier, with a multiplier chosen so that no two
// keys share a bucket.  A bucket holds the key's index and packed name.
// Names longer than 8 bytes (such as "sidefront" and "countsecret"), a
// few of them, are kept as they are and compared in turn.
struct PackedKeys {
    static constexpr unsigned kBucketBits = 5;
    static constexpr size_t kMaxLongNames = 4;
    std::array<uint64_t, 1u << kBucketBits> words{};
    std::array<uint8_t, 1u << kBucketBits> index{};
    uint64_t multiplier = 0;
    std::array<std::string_view, kMaxLongNames> longNames{};
    std::array<uint8_t, kMaxLongNames> longIndex{};
    size_t longCount = 0;

    static size_t bucket(uint64_t word, uint64_t multiplier) { return (word * multiplier) >> (64 - kBucketBits); }
};

// The index of a key longer than 8 bytes among the long names, or kNone.
size_t findLongKey(const PackedKeys& keys, std::string_view key);

PackedKeys packKeys(std::span<const std::string_view> names);

inline size_t findPacked(const PackedKeys& keys, uint64_t word) {
    const size_t b = PackedKeys::bucket(word, keys.multiplier);
    return keys.words[b] == word && word != 0 ? keys.index[b] : kNone;
}

// The index of the identifier among the keys, or kNone.
inline size_t findKey(const PackedKeys& keys, std::string_view key) {
    if (key.empty()) return kNone;
    if (key.size() > kPackedName) return keys.longCount == 0 ? kNone : findLongKey(keys, key);
    return findPacked(keys, packName(key.data(), key.size()));
}

// The same for a key that the fast path found, with bytes to spare behind it.
inline size_t findKeyInBuffer(const PackedKeys& keys, std::string_view key) {
    if (key.size() > kPackedName) return keys.longCount == 0 ? kNone : findLongKey(keys, key);
    return findPacked(keys, packNameInBuffer(key.data(), key.size()));
}

}  // namespace wad::udmf
