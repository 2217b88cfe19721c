// The binary records of the map lumps, one table of layouts: each record
// is decoded field by field from its little-endian bytes.  A new binary
// format adds its rows here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "container/WadFormat.h"
#include "map/MapModel.h"
#include "map/ThingFlags.h"

namespace wad {

// THINGS: DOOM's 10-byte records (x, y, angle, type, flags) and Hexen's
// 20-byte ones (tid, x, y, z, angle, type, flags, special, five arguments).
struct ThingLayout {
    size_t size;
    size_t x, y, type, flags, angle;
};

// SECTORS: 26 bytes in both formats; the special at 22.
struct SectorLayout {
    size_t size;
    size_t special;
};

// LINEDEFS: the two vertices and the two sidedefs (0xFFFF for none).
struct LinedefLayout {
    size_t size;
    size_t v1, v2, front, back;
};

// SIDEDEFS: the sector the side faces.
struct SidedefLayout {
    size_t size;
    size_t sector;
};

// VERTEXES: signed coordinates.
struct VertexLayout {
    size_t size;
    size_t x, y;
};

struct MapRecordLayouts {
    MapFormat format;
    ThingLayout things;
    BinaryFlagBits thingFlags;  // what the flags field of THINGS says
    SectorLayout sectors;
    LinedefLayout linedefs;
    SidedefLayout sidedefs;
    VertexLayout vertexes;
};

inline constexpr MapRecordLayouts kMapRecordLayouts[] = {
    {MapFormat::Doom, {10, 0, 2, 6, 8, 4}, kDoomFlagBits, {26, 22}, {14, 0, 2, 10, 12}, {30, 28}, {4, 0, 2}},
    {MapFormat::Hexen, {20, 2, 4, 10, 12, 8}, kHexenFlagBits, {26, 22}, {16, 0, 2, 12, 14}, {30, 28}, {4, 0, 2}},
};

// The layouts of a binary format; UDMF has none (DOOM's are returned).
constexpr const MapRecordLayouts& recordLayouts(MapFormat format) {
    for (const MapRecordLayouts& layouts : kMapRecordLayouts)
        if (layouts.format == format) return layouts;
    return kMapRecordLayouts[0];
}

// Calls f with the row index of the format's layouts as a compile-time
// constant (std::integral_constant), so that record loops can take the
// layout as a template argument: every row gets its own loop.  A format
// without a row (UDMF) calls nothing.
template <size_t kRow = 0, typename F>
void withRecordLayouts(MapFormat format, F&& f) {
    if constexpr (kRow < std::size(kMapRecordLayouts)) {
        if (kMapRecordLayouts[kRow].format == format)
            f(std::integral_constant<size_t, kRow>{});
        else
            withRecordLayouts<kRow + 1>(format, f);
    }
}

struct ThingRecord {
    int16_t x, y;
    uint16_t type, flags;
};

inline ThingRecord decodeThing(const ThingLayout& layout, const uint8_t* r) {
    return {asSigned16(readLe16(r + layout.x)), asSigned16(readLe16(r + layout.y)), readLe16(r + layout.type),
            readLe16(r + layout.flags)};
}

struct LinedefRecord {
    uint16_t v1, v2, front, back;
};

inline LinedefRecord decodeLinedef(const LinedefLayout& layout, const uint8_t* r) {
    return {readLe16(r + layout.v1), readLe16(r + layout.v2), readLe16(r + layout.front), readLe16(r + layout.back)};
}

struct VertexRecord {
    int16_t x, y;
};

inline VertexRecord decodeVertex(const VertexLayout& layout, const uint8_t* r) {
    return {asSigned16(readLe16(r + layout.x)), asSigned16(readLe16(r + layout.y))};
}

inline uint16_t decodeSectorSpecial(const SectorLayout& layout, const uint8_t* r) {
    return readLe16(r + layout.special);
}

inline uint16_t decodeSidedefSector(const SidedefLayout& layout, const uint8_t* r) {
    return readLe16(r + layout.sector);
}

}  // namespace wad
