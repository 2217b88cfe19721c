// One reader per map format, behind one call: a map's things (with their
// flags decoded), its sectors, and its lines with the sectors their sides
// face (from the sidedefs and vertices), read from the binary lumps through
// the record layouts of MapRecords.h or from the TEXTMAP in one pass of the
// UDMF reader.  What the things and sectors mean is the caller's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "container/WadFile.h"
#include "map/MapModel.h"
#include "map/MapRecords.h"
#include "map/ThingFlags.h"
#include "map/udmf/Udmf.h"
#include "platform/Ascii.h"
#include "platform/Failure.h"

namespace wad {

// A program's places of failure: a record of each lump cut by the end of
// the file.
struct MapSites {
    Site things, sectors, linedefs, sidedefs, vertexes;
};

// A thing: its record (or thing block) number from 0, its type (UDMF types
// are 32-bit; a type that is no integer is 0), its position (UDMF: see
// thingCoordinate), the angle it faces in degrees (read with the position;
// UDMF: an integer, else 0) and its flags.
struct MapThing {
    uint32_t index = 0;
    int32_t type = 0;
    int32_t x = 0, y = 0;
    int32_t angle = 0;
    ThingFlags flags;
};

// A line of a map with both its vertices: its ends, the sector that each
// side's sidedef names (-1 for no side, a sidedef out of range or one that
// names no sector) and whether it has a back side at all.
struct MapLine {
    double x1, y1, x2, y2;
    int64_t front, back;
    bool twoSided;
};

// Receives what is read, in the order of the text or the records.  In a
// binary map the things come first, then the sectors, then the lines; in
// a TEXTMAP the things and sectors as their blocks close, the namespace as
// it is assigned, and the lines at the end of the text (also of one that
// is not valid UDMF, from the blocks read before the error).
class MapSink {
public:
    virtual ~MapSink() = default;
    virtual void thing(const MapThing& /*thing*/) {}
    // The specials of sectors first, first + 1, ...: binary, the 16-bit
    // field, handed over in runs; UDMF, the `special` integer (0 when absent
    // or not an integer), one block at a time.
    virtual void sectors(uint32_t /*first*/, std::span<const int32_t> /*specials*/) {}
    // Asked once the sectors are read, before the lines: a binary map's
    // geometry lumps are not read at all without it.
    virtual bool wantsLines() { return true; }
    virtual void line(const MapLine& /*line*/) {}
    // A TEXTMAP's global `namespace` assignment of a string, as written.
    virtual void textmapNamespace(const UdmfText& /*text*/) {}
};

// What to read.  In a binary map, the handled entry is the lump of its
// kind (THINGS or SECTORS) and the other lumps are the first of each name
// in its run.  A TEXTMAP's things and lines are not read in one pass.
struct MapParts {
    MapLump handled = MapLump::Things;
    bool things = false;
    bool positions = false;  // the things' x and y (else 0): skipped when not needed
    bool sectors = false;
    bool lines = false;
};

struct MapRead {
    UdmfResult text;      // a TEXTMAP's validity
    int32_t things = 0;   // the records (the lump's size / the record size), or the thing blocks closed
    int32_t sectors = 0;  // the records (the lump's size / the record size), or the sector blocks closed
    bool lines = false;   // the geometry was there: a binary map's LINEDEFS, SIDEDEFS and VERTEXES, or a TEXTMAP
};

// A binary lump's records: size / record size, none for a size of 0 or
// less.  Calls visit(records, count) for each run of whole records straight
// out of the file's buffer; a record cut by the end of the file fails at
// the site.
template <typename Visit>
void forEachRecordRun(WadFile& file, const DirectoryEntry& entry, size_t size, Site site, Visit visit) {
    const int32_t records = entry.size / static_cast<int32_t>(size);
    if (records <= 0) return;
    file.seek(entry.filePos);
    const auto total = static_cast<uint32_t>(records);
    for (uint32_t index = 0; index < total;) {
        const uint8_t* bytes = nullptr;
        const size_t run = file.viewRecords(size, total - index, bytes, site);
        visit(bytes, run);
        index += static_cast<uint32_t>(run);
    }
}

// The same, visit(record bytes) for each record in turn.
template <typename Visit>
void forEachRecord(WadFile& file, const DirectoryEntry& entry, size_t size, Site site, Visit visit) {
    forEachRecordRun(file, entry, size, site, [&](const uint8_t* bytes, size_t run) {
        for (size_t r = 0; r < run; ++r, bytes += size) visit(bytes);
    });
}

// The binary THINGS records decoded one by one for the sink; a counting
// loop of its own can stand in for it (see readMap).
struct DecodedThings {};

// A number truncated toward zero and clamped to the signed 32-bit range.
int32_t truncatedToInt32(double value);

// A UDMF thing's coordinate: an integer as it is, a float truncated toward
// zero and clamped to the signed 32-bit range (truncatedToInt32), any
// other value 0.
int32_t thingCoordinate(const UdmfValue& value);

namespace detail {

const DirectoryEntry* binaryLump(const MapDescription& map, const MapParts& parts, MapLump lump);

template <typename Sink>
int32_t readBinaryThings(WadFile& file, const DirectoryEntry& entry, MapFormat format, Site site, Sink& sink) {
    const MapRecordLayouts& layouts = recordLayouts(format);
    MapThing thing;
    forEachRecord(file, entry, layouts.things.size, site, [&](const uint8_t* r) {
        const ThingRecord record = decodeThing(layouts.things, r);
        thing.type = record.type;
        thing.x = record.x;
        thing.y = record.y;
        thing.angle = asSigned16(readLe16(r + layouts.things.angle));
        thing.flags = decodeBinaryFlags(layouts.thingFlags, record.flags);
        sink.thing(thing);
        ++thing.index;
    });
    return entry.size / static_cast<int32_t>(layouts.things.size);
}

template <typename Sink>
void readBinarySectorsAndLines(WadFile& file, const MapDescription& map, const MapParts& parts, const MapSites& sites,
                               Sink& sink, MapRead& read) {
    const MapRecordLayouts& layouts = recordLayouts(map.format);
    if (parts.sectors) {
        if (const DirectoryEntry* sectors = binaryLump(map, parts, MapLump::Sectors)) {
            read.sectors = sectors->size / static_cast<int32_t>(layouts.sectors.size);
            // The specials in runs, decoded into a buffer of their own.
            std::array<int32_t, 256> specials;
            uint32_t first = 0;
            forEachRecordRun(
                file, *sectors, layouts.sectors.size, sites.sectors, [&](const uint8_t* bytes, size_t run) {
                    for (size_t r = 0; r < run;) {
                        const size_t count = std::min(specials.size(), run - r);
                        for (size_t i = 0; i < count; ++i, ++r)
                            specials[i] = decodeSectorSpecial(layouts.sectors, bytes + r * layouts.sectors.size);
                        sink.sectors(first, std::span(specials).first(count));
                        first += static_cast<uint32_t>(count);
                    }
                });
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
                          static_cast<double>(b.y), sectorOf(line.front), sectorOf(line.back),
                          line.back != kNoSidedef});
    });
}

// The keys read of each block.  A thing's position comes last: without a
// search it is not read at all; its flags follow its type, in the order
// of UdmfThingKey.
inline constexpr std::string_view kThingKeys[] = {"type",   "skill1", "skill2", "skill3",  "skill4",
                                                  "skill5", "single", "friend", "nocount", "countsecret",
                                                  "x",      "y",      "angle"};
inline constexpr size_t kKeyType = 0, kFirstFlagKey = 1, kFlagKeys = 9, kKeyX = 10, kKeyY = 11;
inline constexpr std::string_view kSectorKeys[] = {"special"};
inline constexpr std::string_view kVertexKeys[] = {"x", "y"};
inline constexpr std::string_view kLinedefKeys[] = {"v1", "v2", "sidefront", "sideback"};
inline constexpr std::string_view kSidedefKeys[] = {"sector"};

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

template <typename Sink>
class TextmapReader final : public UdmfHandler {
public:
    TextmapReader(std::span<const Block> blocks, Sink& sink) : blocks_(blocks), sink_(sink) {}

    void beginBlock(size_t block) override {
        // The things first: most of a text's blocks.
        const Block kind = blocks_[block];
        if (kind == Block::Thing) {
            thing_.type = 0;
            thing_.x = 0;
            thing_.y = 0;
            thing_.angle = 0;
            thing_.flags = kUdmfThingDefaults;
        } else if (kind == Block::Sector) {
            special_ = 0;
        } else {
            values_.fill(std::nullopt);
        }
    }

    void value(size_t block, size_t key, const UdmfValue& value) override {
        const Block kind = blocks_[block];
        if (kind == Block::Thing) {
            // The flags first: most of a thing's keys.
            if (key - kFirstFlagKey < kFlagKeys)
                setUdmfFlag(thing_.flags, static_cast<UdmfThingKey>(key - kFirstFlagKey),
                            value.kind == UdmfValue::Kind::Boolean && value.boolean);
            else if (key == kKeyType)
                thing_.type = value.kind == UdmfValue::Kind::Integer ? value.integer : 0;
            else if (key == kKeyX)
                thing_.x = thingCoordinate(value);
            else if (key == kKeyY)
                thing_.y = thingCoordinate(value);
            else
                thing_.angle = value.kind == UdmfValue::Kind::Integer ? value.integer : 0;
        } else if (kind == Block::Sector) {
            special_ = value.kind == UdmfValue::Kind::Integer ? value.integer : 0;
        } else {
            values_[key] = value;
        }
    }

    void endBlock(size_t block) override {
        const Block kind = blocks_[block];
        if (kind == Block::Thing) {
            sink_.thing(thing_);
            ++thing_.index;
            return;
        }
        switch (kind) {
            case Block::Thing: break;
            case Block::Sector: sink_.sectors(sectors_++, std::span(&special_, 1)); break;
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
    Sink& sink_;
    MapThing thing_;
    int32_t special_ = 0;
    uint32_t sectors_ = 0;
    std::array<std::optional<UdmfValue>, 4> values_{};
    std::vector<Vertex> vertices_;
    std::vector<Linedef> linedefs_;
    std::vector<int32_t> sidedefSectors_;  // -1 for a sidedef that names none
};

// The schema of the blocks asked for, and each block's kind.
size_t textmapSchema(const MapParts& parts, std::array<UdmfBlockKeys, kMaxUdmfBlocks>& schema,
                     std::array<Block, kMaxUdmfBlocks>& blocks);

template <typename Sink>
MapRead readTextmap(WadFile& file, const DirectoryEntry& entry, const MapParts& parts, Sink& sink) {
    std::array<UdmfBlockKeys, kMaxUdmfBlocks> schema{};
    std::array<Block, kMaxUdmfBlocks> blocks{};
    const size_t count = textmapSchema(parts, schema, blocks);
    TextmapReader<Sink> reader{std::span<const Block>(blocks).first(count), sink};
    MapRead read;
    read.text = readUdmf(file, entry, std::span(schema).first(count), reader);
    read.things = static_cast<int32_t>(reader.things());
    read.sectors = static_cast<int32_t>(reader.sectors());
    read.lines = parts.lines;
    if (parts.lines && sink.wantsLines()) reader.visitLines();
    return read;
}

}  // namespace detail

// Reads the parts of the map asked for into the sink (a final class of
// MapSink: its calls are made straight).  A binary map's THINGS records go
// to binaryThings(row, entry) in place of the sink when it is given: a
// record loop with the format's row of kMapRecordLayouts as a compile-time
// constant (std::integral_constant), returning the records it read.
template <typename Sink, typename BinaryThings = DecodedThings>
MapRead readMap(WadFile& file, const MapDescription& map, const MapParts& parts, const MapSites& sites, Sink& sink,
                BinaryThings binaryThings = {}) {
    if (map.format == MapFormat::Udmf) return detail::readTextmap(file, map.entry, parts, sink);
    MapRead read;
    if (parts.things) {
        if (const DirectoryEntry* things = detail::binaryLump(map, parts, MapLump::Things)) {
            if constexpr (std::is_same_v<BinaryThings, DecodedThings>)
                read.things = detail::readBinaryThings(file, *things, map.format, sites.things, sink);
            else
                withRecordLayouts(map.format, [&](auto row) { read.things = binaryThings(row, *things); });
        }
    }
    detail::readBinarySectorsAndLines(file, map, parts, sites, sink, read);
    return read;
}

}  // namespace wad
