// Composes WAD files byte by byte for tests, fixtures and the sample WAD:
// the header, the lumps' data and the directory, with overrides for the
// lump count, the directory offset and each entry's position and size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wadtest {

using Bytes = std::vector<uint8_t>;

inline void putLe16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void putLe32(Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
}

// Exactly 8 name bytes: the text, padded with NUL.  Embedded NULs are kept,
// so std::string("THINGS\0X", 8) gives a name with a byte after its NUL.
inline Bytes lumpNameBytes(std::string_view name) {
    Bytes bytes(8, 0);
    for (size_t i = 0; i < name.size() && i < 8; ++i) bytes[i] = static_cast<uint8_t>(name[i]);
    return bytes;
}

struct Thing {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t angle = 0;
    uint16_t type = 0;
    uint16_t flags = 7;
};

inline Bytes thingsLump(const std::vector<Thing>& things) {
    Bytes out;
    for (const Thing& t : things) {
        putLe16(out, static_cast<uint16_t>(t.x));
        putLe16(out, static_cast<uint16_t>(t.y));
        putLe16(out, t.angle);
        putLe16(out, t.type);
        putLe16(out, t.flags);
    }
    return out;
}

// A thing of a Hexen-format map: 20 bytes, flags 0x0107 by default (every
// skill, single-player).
struct HexenThing {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t type = 0;
    uint16_t flags = 0x0107;
    uint16_t tid = 0;
    uint8_t special = 0;
};

inline Bytes hexenThingsLump(const std::vector<HexenThing>& things) {
    Bytes out;
    for (const HexenThing& t : things) {
        putLe16(out, t.tid);
        putLe16(out, static_cast<uint16_t>(t.x));
        putLe16(out, static_cast<uint16_t>(t.y));
        putLe16(out, 0);   // z
        putLe16(out, 90);  // angle
        putLe16(out, t.type);
        putLe16(out, t.flags);
        out.push_back(t.special);
        for (int arg = 0; arg < 5; ++arg) out.push_back(static_cast<uint8_t>(arg + 1));
    }
    return out;
}

// The bytes of a text lump, such as a TEXTMAP.
inline Bytes textLump(std::string_view text) { return Bytes(text.begin(), text.end()); }

// One 26-byte sector record per special, with plausible heights and textures.
inline Bytes sectorsLump(const std::vector<uint16_t>& specials) {
    Bytes out;
    uint16_t tag = 0;
    for (uint16_t special : specials) {
        putLe16(out, 0);    // floor height
        putLe16(out, 128);  // ceiling height
        for (uint8_t b : lumpNameBytes("FLOOR4_8")) out.push_back(b);
        for (uint8_t b : lumpNameBytes("CEIL3_5")) out.push_back(b);
        putLe16(out, 160);  // light level
        putLe16(out, special);
        putLe16(out, tag++);
    }
    return out;
}

// VERTEXES: 4 bytes each, signed x and y.
inline Bytes vertexesLump(const std::vector<std::pair<int16_t, int16_t>>& vertices) {
    Bytes out;
    for (const auto& [x, y] : vertices) {
        putLe16(out, static_cast<uint16_t>(x));
        putLe16(out, static_cast<uint16_t>(y));
    }
    return out;
}

// A linedef: its vertices and sidedefs (0xFFFF for none).
struct Line {
    uint16_t v1, v2, front, back = 0xFFFF;
};

// LINEDEFS: 14 bytes each in DOOM format (flags, special and tag between
// the vertices and the sides), 16 in Hexen format (flags, special and five
// arguments).
inline Bytes linedefsLump(const std::vector<Line>& lines, bool hexen = false) {
    Bytes out;
    for (const Line& line : lines) {
        putLe16(out, line.v1);
        putLe16(out, line.v2);
        putLe16(out, 1);  // flags
        if (hexen) {
            for (int i = 0; i < 6; ++i) out.push_back(0);  // special and arguments
        } else {
            putLe16(out, 0);  // special
            putLe16(out, 0);  // tag
        }
        putLe16(out, line.front);
        putLe16(out, line.back);
    }
    return out;
}

// SIDEDEFS: 30 bytes each, the sector at 28.
inline Bytes sidedefsLump(const std::vector<uint16_t>& sectors) {
    Bytes out;
    for (const uint16_t sector : sectors) {
        putLe16(out, 0);  // x offset
        putLe16(out, 0);  // y offset
        for (const char* texture : {"-", "-", "STARTAN2"})
            for (uint8_t b : lumpNameBytes(texture)) out.push_back(b);
        putLe16(out, sector);
    }
    return out;
}

class WadBuilder {
public:
    WadBuilder& identification(std::string_view id) {
        identification_ = std::string(id.substr(0, 4));
        return *this;
    }
    WadBuilder& lump(std::string_view name, Bytes data = {}) {
        lumps_.push_back({lumpNameBytes(name), std::move(data), std::nullopt, std::nullopt});
        return *this;
    }
    WadBuilder& marker(std::string_view name) { return lump(name); }
    // Overrides of the last lump's directory entry.
    WadBuilder& filePos(uint32_t position) {
        lumps_.back().filePos = position;
        return *this;
    }
    WadBuilder& size(int32_t size) {
        lumps_.back().size = size;
        return *this;
    }
    WadBuilder& lumpCount(int32_t count) {
        lumpCount_ = count;
        return *this;
    }
    WadBuilder& directoryOffset(uint32_t offset) {
        directoryOffset_ = offset;
        return *this;
    }
    // Places the directory right behind the header, before the lumps' data.
    WadBuilder& directoryFirst() {
        directoryFirst_ = true;
        return *this;
    }

    Bytes build() const {
        const uint32_t directorySize = static_cast<uint32_t>(lumps_.size() * 16);
        uint32_t dataStart = directoryFirst_ ? 12 + directorySize : 12;
        Bytes data;
        Bytes directory;
        for (const Lump& l : lumps_) {
            const uint32_t position = dataStart + static_cast<uint32_t>(data.size());
            putLe32(directory, l.filePos.value_or(l.data.empty() ? 0 : position));
            putLe32(directory, static_cast<uint32_t>(l.size.value_or(static_cast<int32_t>(l.data.size()))));
            directory.insert(directory.end(), l.name.begin(), l.name.end());
            data.insert(data.end(), l.data.begin(), l.data.end());
        }
        const uint32_t naturalOffset = directoryFirst_ ? 12 : 12 + static_cast<uint32_t>(data.size());
        Bytes out(identification_.begin(), identification_.end());
        out.resize(4, 0);
        putLe32(out, static_cast<uint32_t>(lumpCount_.value_or(static_cast<int32_t>(lumps_.size()))));
        putLe32(out, directoryOffset_.value_or(naturalOffset));
        const Bytes& first = directoryFirst_ ? directory : data;
        const Bytes& second = directoryFirst_ ? data : directory;
        out.insert(out.end(), first.begin(), first.end());
        out.insert(out.end(), second.begin(), second.end());
        return out;
    }

private:
    struct Lump {
        Bytes name;
        Bytes data;
        std::optional<uint32_t> filePos;
        std::optional<int32_t> size;
    };
    std::string identification_ = "PWAD";
    std::vector<Lump> lumps_;
    std::optional<int32_t> lumpCount_;
    std::optional<uint32_t> directoryOffset_;
    bool directoryFirst_ = false;
};

// Two maps, each with a THINGS and a SECTORS lump: imps, a trooper and
// secret sectors, for runs that must read every kind of record.
inline Bytes twoMapWad(bool directoryFirst = false) {
    WadBuilder builder;
    if (directoryFirst) builder.directoryFirst();
    return builder.marker("MAP01")
        .lump("THINGS", thingsLump({{1, 2, 0, 3001, 7}, {3, 4, 0, 3004, 7}, {5, 6, 0, 3001, 7}}))
        .lump("SECTORS", sectorsLump({0, 9, 9}))
        .marker("MAP02")
        .lump("THINGS", thingsLump({{7, 8, 0, 3001, 4}}))
        .lump("SECTORS", sectorsLump({9}))
        .build();
}

// One map named by its marker: an imp and one secret sector, for runs
// over containers of maps.
inline Bytes oneImpMapWad(const std::string& marker) {
    return WadBuilder()
        .marker(marker)
        .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
        .lump("SECTORS", sectorsLump({9}))
        .build();
}

// Writes the bytes to a new file at path, for the generators; on failure
// prints why (perror) and returns false.
inline bool writeFile(const char* path, const Bytes& bytes) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(path);
        return false;
    }
    return true;
}

}  // namespace wadtest
