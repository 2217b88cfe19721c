// One reader per map format, behind one call: a map's things (with their
// flags decoded), its sectors, and its lines with the sectors their sides
// face (from the sidedefs and vertices), read from the binary lumps through
// the record layouts of MapRecords.h or from the TEXTMAP in one pass of the
// UDMF reader.  What the things and sectors mean is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "container/WadFile.h"
#include "map/MapModel.h"
#include "map/MapRecords.h"
#include "map/ThingFlags.h"
#include "map/udmf/Udmf.h"
#include "platform/Failure.h"

namespace wad {

// A program's places of failure: a record of each lump cut by the end of
// the file.
struct MapSites {
    Site things, sectors, linedefs, sidedefs, vertexes;
};

// A thing: its record (or thing block) number from 0, its type (UDMF types
// are 32-bit; a type that is no integer is 0), its position (UDMF: see
// thingCoordinate) and its flags.
struct MapThing {
    uint32_t index = 0;
    int32_t type = 0;
    int32_t x = 0, y = 0;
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
    // A sector's special: binary, the 16-bit field; UDMF, the `special`
    // integer (0 when absent or not an integer).
    virtual void sector(uint32_t /*sector*/, int32_t /*special*/) {}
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
// less.  Calls visit(record bytes) for each in turn, straight out of the
// file's buffer; a record cut by the end of the file fails at the site.
template <typename Visit>
void forEachRecord(WadFile& file, const DirectoryEntry& entry, size_t size, Site site, Visit visit) {
    const int32_t records = entry.size / static_cast<int32_t>(size);
    if (records <= 0) return;
    file.seek(entry.filePos);
    const auto total = static_cast<uint32_t>(records);
    for (uint32_t index = 0; index < total;) {
        const uint8_t* bytes = nullptr;
        const size_t run = file.viewRecords(size, total - index, bytes, site);
        for (size_t r = 0; r < run; ++r, bytes += size) visit(bytes);
        index += static_cast<uint32_t>(run);
    }
}

// The binary THINGS records decoded one by one for the sink; a counting
// loop of its own can stand in for it (see readMap).
struct DecodedThings {};

namespace detail {
const DirectoryEntry* binaryLump(const MapDescription& map, const MapParts& parts, MapLump lump);
int32_t readBinaryThings(WadFile& file, const DirectoryEntry& entry, MapFormat format, Site site, MapSink& sink);
void readBinarySectorsAndLines(WadFile& file, const MapDescription& map, const MapParts& parts, const MapSites& sites,
                               MapSink& sink, MapRead& read);
MapRead readTextmap(WadFile& file, const DirectoryEntry& entry, const MapParts& parts, MapSink& sink);
}  // namespace detail

// Reads the parts of the map asked for.  A binary map's THINGS records go
// to binaryThings(row, entry) in place of the sink when it is given: a
// record loop with the format's row of kMapRecordLayouts as a compile-time
// constant (std::integral_constant), returning the records it read.
template <typename BinaryThings = DecodedThings>
MapRead readMap(WadFile& file, const MapDescription& map, const MapParts& parts, const MapSites& sites, MapSink& sink,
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

// A UDMF thing's coordinate: an integer as it is, a float truncated toward
// zero and clamped to the signed 32-bit range, any other value 0.
int32_t thingCoordinate(const UdmfValue& value);

}  // namespace wad
