/*
 * The map reader's steps that need no sink type: number conversion, choosing a binary lump's
 * entry, and building the UDMF schema for the text reader.
 */
#include "map/MapReader.h"

#include <cmath>
#include <stdexcept>

namespace wad {

int32_t truncatedToInt32(double value) {
    const double truncated = std::trunc(value);
    // Clamps before the cast, as converting an out-of-range double is undefined: 3e9 gives
    // INT32_MAX.
    if (truncated >= 2147483647.0) return INT32_MAX;
    if (truncated <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(truncated);
}

int32_t thingCoordinate(const UdmfValue& value) {
    if (value.kind == UdmfValue::Kind::Integer) return value.integer;
    if (value.kind != UdmfValue::Kind::Float) return 0;
    return truncatedToInt32(value.real);
}

namespace detail {

const DirectoryEntry* binaryLump(const MapDescription& map, const MapParts& parts, MapLump lump) {
    // The handled entry wins even when the run holds another of that name.
    return parts.handled == lump ? &map.entry : map.run.find(lump);
}

size_t textmapSchema(const MapParts& parts, std::array<UdmfBlockKeys, kMaxUdmfBlocks>& schema,
                     std::array<Block, kMaxUdmfBlocks>& blocks) {
    size_t count = 0;
    const auto add = [&](std::string_view name, std::span<const std::string_view> keys, Block block) {
        if (count == schema.size()) throw std::logic_error("too many UDMF blocks for one pass");
        schema[count] = {name, keys};
        // Both arrays share one index, by which TextmapReader finds a block's kind.
        blocks[count++] = block;
    };
    // Without positions, 10 of the 13 keys remain: x, y and angle come last.
    if (parts.things)
        add("thing", parts.positions ? std::span(kThingKeys) : std::span(kThingKeys).first(kKeyX), Block::Thing);
    if (parts.sectors) add("sector", kSectorKeys, Block::Sector);
    if (parts.lines) {
        add("vertex", kVertexKeys, Block::Vertex);
        add("linedef", kLinedefKeys, Block::Linedef);
        add("sidedef", kSidedefKeys, Block::Sidedef);
    }
    return count;
}

}  // namespace detail

}  // namespace wad
