#include "map/MapReader.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

#include "platform/Ascii.h"

namespace wad {

int32_t thingCoordinate(const UdmfValue& value) {
    if (value.kind == UdmfValue::Kind::Integer) return value.integer;
    if (value.kind != UdmfValue::Kind::Float) return 0;
    const double truncated = std::trunc(value.real);
    if (truncated >= 2147483647.0) return INT32_MAX;
    if (truncated <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(truncated);
}

namespace detail {

const DirectoryEntry* binaryLump(const MapDescription& map, const MapParts& parts, MapLump lump) {
    return parts.handled == lump ? &map.entry : map.run.find(lump);
}

int32_t readBinaryThings(WadFile& file, const DirectoryEntry& entry, MapFormat format, Site site, MapSink& sink) {
    const MapRecordLayouts& layouts = recordLayouts(format);
    MapThing thing;
    forEachRecord(file, entry, layouts.things.size, site, [&](const uint8_t* r) {
        const ThingRecord record = decodeThing(layouts.things, r);
        thing.type = record.type;
        thing.x = record.x;
        thing.y = record.y;
        thing.flags = decodeBinaryFlags(layouts.thingFlags, record.flags);
        sink.thing(thing);
        ++thing.index;
    });
    return entry.size / static_cast<int32_t>(layouts.things.size);
}

void readBinarySectorsAndLines(WadFile& file, const MapDescription& map, const MapParts& parts, const MapSites& sites,
                               MapSink& sink, MapRead& read) {
    const MapRecordLayouts& layouts = recordLayouts(map.format);
    if (parts.sectors) {
        if (const DirectoryEntry* sectors = binaryLump(map, parts, MapLump::Sectors)) {
            read.sectors = sectors->size / static_cast<int32_t>(layouts.sectors.size);
            uint32_t index = 0;
            forEachRecord(file, *sectors, layouts.sectors.size, sites.sectors,
                          [&](const uint8_t* r) { sink.sector(index++, decodeSectorSpecial(layouts.sectors, r)); });
        }
    }
    if (!parts.lines || !sink.wantsLines()) return;
    // The vertices and the sidedefs' sectors are kept while the linedefs are read.
    const DirectoryEntry* linedefs = binaryLump(map, parts, MapLump::Linedefs);
    const DirectoryEntry* sidedefs = binaryLump(map, parts, MapLump::Sidedefs);
    const DirectoryEntry* vertexes = binaryLump(map, parts, MapLump::Vertexes);
    if (linedefs == nullptr || sidedefs == nullptr || vertexes == nullptr) return;
    read.lines = true;
    std::vector<VertexRecord> vertices;
    forEachRecord(file, *vertexes, layouts.vertexes.size, sites.vertexes,
                  [&](const uint8_t* r) { vertices.push_back(decodeVertex(layouts.vertexes, r)); });
    std::vector<uint16_t> sideSectors;
    forEachRecord(file, *sidedefs, layouts.sidedefs.size, sites.sidedefs,
                  [&](const uint8_t* r) { sideSectors.push_back(decodeSidedefSector(layouts.sidedefs, r)); });
    constexpr uint16_t kNoSidedef = 0xFFFF;
    const auto sectorOf = [&](uint16_t side) -> int64_t {
        return side == kNoSidedef || side >= sideSectors.size() ? -1 : sideSectors[side];
    };
    forEachRecord(file, *linedefs, layouts.linedefs.size, sites.linedefs, [&](const uint8_t* r) {
        const LinedefRecord line = decodeLinedef(layouts.linedefs, r);
        if (line.v1 >= vertices.size() || line.v2 >= vertices.size()) return;
        const VertexRecord a = vertices[line.v1], b = vertices[line.v2];
        sink.line(MapLine{static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(b.x),
                          static_cast<double>(b.y), sectorOf(line.front), sectorOf(line.back), line.back != kNoSidedef});
    });
}

namespace {

// The keys read of each block.  A thing's position comes last: without a
// search it is not read at all; its flags follow its type, in the order
// of UdmfThingKey.
constexpr std::string_view kThingKeys[] = {"type",   "skill1", "skill2",  "skill3",      "skill4", "skill5",
                                           "single", "friend", "nocount", "countsecret", "x",      "y"};
constexpr size_t kKeyType = 0, kFirstFlagKey = 1, kFlagKeys = 9, kKeyX = 10;
constexpr std::string_view kSectorKeys[] = {"special"};
constexpr std::string_view kVertexKeys[] = {"x", "y"};
constexpr std::string_view kLinedefKeys[] = {"v1", "v2", "sidefront", "sideback"};
constexpr std::string_view kSidedefKeys[] = {"sector"};

enum class Block : uint8_t { Thing, Sector, Vertex, Linedef, Sidedef };

// The geometry blocks, numbered by kind from 0 in any order in the text.
// An unusable vertex has no coordinates; a linedef without integer v1, v2
// and sidefront is left out.
struct Vertex {
    bool usable = false;
    double x = 0, y = 0;
};
struct Linedef {
    int32_t v1, v2, front, back;  // back -1 for none
};

class TextmapReader final : public UdmfHandler {
public:
    TextmapReader(std::span<const Block> blocks, MapSink& sink) : blocks_(blocks), sink_(sink) {}

    void beginBlock(size_t block) override {
        switch (blocks_[block]) {
            case Block::Thing:
                thing_.type = 0;
                thing_.x = 0;
                thing_.y = 0;
                thing_.flags = kUdmfThingDefaults;
                break;
            case Block::Sector: special_ = 0; break;
            default: values_.fill(std::nullopt);
        }
    }

    void value(size_t block, size_t key, const UdmfValue& value) override {
        switch (blocks_[block]) {
            case Block::Thing: {
                // The flags first: most of a thing's keys.
                if (key - kFirstFlagKey < kFlagKeys)
                    setUdmfFlag(thing_.flags, static_cast<UdmfThingKey>(key - kFirstFlagKey),
                                value.kind == UdmfValue::Kind::Boolean && value.boolean);
                else if (key == kKeyType)
                    thing_.type = value.kind == UdmfValue::Kind::Integer ? value.integer : 0;
                else if (key == kKeyX)
                    thing_.x = thingCoordinate(value);
                else
                    thing_.y = thingCoordinate(value);
                break;
            }
            case Block::Sector: special_ = value.kind == UdmfValue::Kind::Integer ? value.integer : 0; break;
            default: values_[key] = value;
        }
    }

    void endBlock(size_t block) override {
        switch (blocks_[block]) {
            case Block::Thing:
                sink_.thing(thing_);
                ++thing_.index;
                break;
            case Block::Sector: sink_.sector(sectors_++, special_); break;
            case Block::Vertex: {
                Vertex vertex;
                const auto x = coordinate(values_[0]), y = coordinate(values_[1]);
                if (x && y) vertex = {true, *x, *y};
                vertices_.push_back(vertex);
                break;
            }
            case Block::Linedef: {
                const auto v1 = integer(values_[0]), v2 = integer(values_[1]), front = integer(values_[2]);
                const auto back = values_[3] ? integer(values_[3]) : std::optional<int32_t>(-1);
                if (v1 && v2 && front) linedefs_.push_back({*v1, *v2, *front, back ? *back : -1});
                break;
            }
            case Block::Sidedef: sidedefSectors_.push_back(integer(values_[0]).value_or(-1)); break;
        }
    }

    void globalValue(std::string_view key, const UdmfValue& value, const UdmfText& text) override {
        if (value.kind == UdmfValue::Kind::String && sameLowerName(key, "namespace")) sink_.textmapNamespace(text);
    }

    uint32_t things() const { return thing_.index; }
    uint32_t sectors() const { return sectors_; }

    // Each linedef whose vertices are usable, in the order of the text.
    void visitLines() const {
        const auto sectorOf = [&](int32_t side) -> int64_t {
            if (side < 0 || static_cast<size_t>(side) >= sidedefSectors_.size()) return -1;
            const int32_t sector = sidedefSectors_[static_cast<size_t>(side)];
            return sector < 0 ? -1 : sector;
        };
        const auto vertex = [&](int32_t v) -> const Vertex* {
            if (v < 0 || static_cast<size_t>(v) >= vertices_.size()) return nullptr;
            const Vertex& found = vertices_[static_cast<size_t>(v)];
            return found.usable ? &found : nullptr;
        };
        for (const Linedef& line : linedefs_) {
            const Vertex* a = vertex(line.v1);
            const Vertex* b = vertex(line.v2);
            if (a == nullptr || b == nullptr) continue;
            sink_.line(MapLine{a->x, a->y, b->x, b->y, sectorOf(line.front), sectorOf(line.back), line.back >= 0});
        }
    }

private:
    static std::optional<int32_t> integer(const std::optional<UdmfValue>& value) {
        if (!value || value->kind != UdmfValue::Kind::Integer) return std::nullopt;
        return value->integer;
    }
    static std::optional<double> coordinate(const std::optional<UdmfValue>& value) {
        if (!value) return std::nullopt;
        if (value->kind == UdmfValue::Kind::Integer) return static_cast<double>(value->integer);
        if (value->kind == UdmfValue::Kind::Float) return value->real;
        return std::nullopt;
    }

    std::span<const Block> blocks_;
    MapSink& sink_;
    MapThing thing_;
    int32_t special_ = 0;
    uint32_t sectors_ = 0;
    std::array<std::optional<UdmfValue>, 4> values_{};
    std::vector<Vertex> vertices_;
    std::vector<Linedef> linedefs_;
    std::vector<int32_t> sidedefSectors_;  // -1 for a sidedef that names none
};

}  // namespace

MapRead readTextmap(WadFile& file, const DirectoryEntry& entry, const MapParts& parts, MapSink& sink) {
    std::array<UdmfBlockKeys, 4> schema{};
    std::array<Block, 4> blocks{};
    size_t count = 0;
    const auto add = [&](std::string_view name, std::span<const std::string_view> keys, Block block) {
        if (count == schema.size()) throw std::logic_error("too many UDMF blocks for one pass");
        schema[count] = {name, keys};
        blocks[count++] = block;
    };
    if (parts.things)
        add("thing", parts.positions ? std::span(kThingKeys) : std::span(kThingKeys).first(kKeyX), Block::Thing);
    if (parts.sectors) add("sector", kSectorKeys, Block::Sector);
    if (parts.lines) {
        add("vertex", kVertexKeys, Block::Vertex);
        add("linedef", kLinedefKeys, Block::Linedef);
        add("sidedef", kSidedefKeys, Block::Sidedef);
    }
    TextmapReader reader{std::span<const Block>(blocks).first(count), sink};
    MapRead read;
    read.text = readUdmf(file, entry, std::span(schema).first(count), reader);
    read.things = static_cast<int32_t>(reader.things());
    read.sectors = static_cast<int32_t>(reader.sectors());
    read.lines = parts.lines;
    if (parts.lines && sink.wantsLines()) reader.visitLines();
    return read;
}

}  // namespace detail

}  // namespace wad
