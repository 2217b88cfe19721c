#include "map/MapModel.h"

namespace wad {

namespace {

constexpr const char* kMapLumpNames[kMapLumpCount] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                                      "SEGS",   "SSECTORS", "NODES",    "SECTORS",
                                                      "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};

// The names as words, found by a small perfect hash: the top bits of
// word * multiplier, with a multiplier chosen so that no two names share a
// bucket.  One multiply and one compare per directory entry.
struct NameHash {
    static constexpr unsigned kBits = 5;
    std::array<uint64_t, 1u << kBits> words{};
    std::array<int8_t, 1u << kBits> lumps{};
    uint64_t multiplier = 0;

    size_t bucket(uint64_t word) const { return static_cast<size_t>((word * multiplier) >> (64 - kBits)); }
};

const NameHash kNameHash = [] {
    NameHash hash;
    for (uint64_t multiplier = 0x9E3779B97F4A7C15ull;; multiplier += 0x2545F4914F6CDD1Dull * 2) {
        hash.multiplier = multiplier;
        hash.words.fill(0);
        hash.lumps.fill(-1);
        bool clash = false;
        for (size_t i = 0; i < kMapLumpCount && !clash; ++i) {
            const uint64_t word = nameWord(makeLumpName(kMapLumpNames[i]));
            const size_t b = hash.bucket(word);
            clash = hash.lumps[b] >= 0;
            hash.words[b] = word;
            hash.lumps[b] = static_cast<int8_t>(i);
        }
        if (!clash) return hash;
    }
}();

// By MapFormat.
constexpr std::string_view kFormatNames[] = {"doom", "hexen", "udmf"};

}  // namespace

std::string_view formatName(MapFormat format) { return kFormatNames[static_cast<size_t>(format)]; }

int mapLumpIndex(uint64_t word) {
    const size_t b = kNameHash.bucket(word);
    return kNameHash.words[b] == word ? kNameHash.lumps[b] : kNotMapLump;
}

}  // namespace wad
