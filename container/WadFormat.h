// The WAD file format: header, directory entry, lump name and map markers.
// Fields are decoded explicitly from little-endian bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace wad {

inline constexpr size_t kDirectoryEntrySize = 16;
inline constexpr size_t kLumpNameSize = 8;

// Exactly 8 bytes, compared byte for byte; bytes after the first NUL count too.
using LumpName = std::array<uint8_t, kLumpNameSize>;

struct WadHeader {
    std::array<uint8_t, 4> identification{};
    int32_t lumpCount = 0;
    uint32_t directoryOffset = 0;
};

struct DirectoryEntry {
    uint32_t filePos = 0;
    int32_t size = 0;
    LumpName name{};
};

inline uint16_t readLe16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

inline uint32_t readLe32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// Two's complement reinterpretation, well defined for every bit pattern.
inline int32_t asSigned32(uint32_t v) { return static_cast<int32_t>(v); }
inline int16_t asSigned16(uint16_t v) { return static_cast<int16_t>(v); }

inline DirectoryEntry decodeDirectoryEntry(const uint8_t* b) {
    DirectoryEntry entry;
    entry.filePos = readLe32(b);
    entry.size = asSigned32(readLe32(b + 4));
    for (size_t i = 0; i < kLumpNameSize; ++i) entry.name[i] = b[8 + i];
    return entry;
}

// The 8 bytes of a lump name as one word, for a single comparison.
inline uint64_t nameWord(const uint8_t* name) {
    uint64_t word;
    std::memcpy(&word, name, sizeof word);
    return word;
}
inline uint64_t nameWord(const LumpName& name) { return nameWord(name.data()); }

// The name's text padded with NUL bytes to 8; longer text is cut at 8.
LumpName makeLumpName(std::string_view text);

// True for the episode form (E?M? and four NUL bytes) and the numbered form
// (MAP?? and three NUL bytes), upper case only; n: the 8 name bytes, as a
// directory entry holds them.
inline bool isMapMarker(const uint8_t* n) {
    if (n[0] == 'E') return n[2] == 'M' && n[4] == 0 && n[5] == 0 && n[6] == 0 && n[7] == 0;
    return n[0] == 'M' && n[1] == 'A' && n[2] == 'P' && n[5] == 0 && n[6] == 0 && n[7] == 0;
}
inline bool isMapMarker(const LumpName& name) { return isMapMarker(name.data()); }

// The bytes of the name before its first NUL.
std::string mapNameOf(const LumpName& name);

bool isWadIdentification(const std::array<uint8_t, 4>& identification);

}  // namespace wad
