// The secret sectors of a map and where they are: the SECTORS records read
// under a rule, and the centre of each secret sector from the map's
// LINEDEFS, SIDEDEFS and VERTEXES.  Shared by korva (which counts them) and
// talmorix (which lists them).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "container/WadFile.h"
#include "map/MapModel.h"
#include "map/MapRecords.h"
#include "platform/Failure.h"
#include "rules/Rules.h"

namespace secrets {

// Reads the SECTORS lump in the format's layout (records = size / record
// size; trailing bytes ignored, a size of 0 or less empty) and calls
// onSecret(sector, special) for each secret one, in order.  Returns the
// records.  A record cut by the end of the file fails at the site.
// The record loop of scanSectors, for one layout and one shape of test:
// the special alone (kEqual), the bits alone (kBits), or both, so that the
// common test of special 9 costs one comparison a record.
template <wad::SectorLayout kLayout, bool kEqual, bool kBits, typename OnSecret>
void scanSectorRecords(wad::WadFile& file, uint32_t total, SecretTest test, wad::Site site, OnSecret& onSecret) {
    uint32_t index = 0;
    while (index < total) {
        const uint8_t* view = nullptr;
        const size_t run = file.viewRecords(kLayout.size, total - index, view, site);
        // A copy of the view's pointer, which the loop keeps in a register.
        const uint8_t* const records = view;
        for (size_t r = 0; r < run; ++r) {
            const uint16_t special = wad::decodeSectorSpecial(kLayout, records + r * kLayout.size);
            const bool secret = kEqual && kBits ? test(special)
                                : kEqual        ? special == test.equal
                                                : (special & test.bits) != 0;
            if (secret) onSecret(index + static_cast<uint32_t>(r), special);
        }
        index += static_cast<uint32_t>(run);
    }
}

template <typename OnSecret>
int32_t scanSectors(wad::WadFile& file, const wad::DirectoryEntry& entry, wad::MapFormat format, SecretTest test,
                    wad::Site site, OnSecret&& onSecret) {
    int32_t records = 0;
    wad::withRecordLayouts(format, [&](auto row) {
        constexpr const wad::SectorLayout& kLayout = wad::kMapRecordLayouts[decltype(row)::value].sectors;
        records = entry.size / static_cast<int32_t>(kLayout.size);
        file.seek(entry.filePos);
        const auto total = static_cast<uint32_t>(records < 0 ? 0 : records);
        if (test.bits == 0)
            scanSectorRecords<kLayout, true, false>(file, total, test, site, onSecret);
        else if (test.equal > 0xFFFF)
            scanSectorRecords<kLayout, false, true>(file, total, test, site, onSecret);
        else
            scanSectorRecords<kLayout, true, true>(file, total, test, site, onSecret);
    });
    return records;
}

// Reads every record of the lump in turn, visit(record bytes): records =
// size / record size, none for a size of 0 or less.  A record cut by the
// end of the file fails at the site.
template <typename Visit>
void forEachRecord(wad::WadFile& file, const wad::DirectoryEntry& entry, size_t size, wad::Site site, Visit visit) {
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

// A secret sector, with its centre once it is known.
struct SecretSector {
    uint32_t sector = 0;
    int32_t special = 0;
    std::optional<int32_t> x, y;
};

// Where each secret sector is: the centre of the bounding box of both
// vertices of every linedef with a side whose sidedef names the sector,
// truncated toward zero and clamped to 32 bits.
class SectorBounds {
public:
    // The secret sectors whose bounds are gathered (sector numbers below sectorCount).
    SectorBounds(const std::vector<SecretSector>& secrets, uint32_t sectorCount);
    // A linedef's side faces the sector: both vertices widen its box.
    void widen(uint32_t sector, double x1, double y1, double x2, double y2);
    // Writes the centres into the secrets; a sector that no line touched keeps none.
    void setCentres(std::vector<SecretSector>& secrets) const;

private:
    struct Box {
        bool used = false;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    std::vector<int32_t> boxOfSector_;  // -1 for a sector that is no secret
    std::vector<Box> boxes_;
};

// The sites of a cut geometry lump.
struct GeometrySites {
    wad::Site linedefs, sidedefs, vertexes;
};

// A line of a map with both its vertices: its ends, the sector that each
// side's sidedef names (-1 for no side, a sidedef out of range or one that
// names no sector) and whether it has a back side at all.
struct MapLine {
    double x1, y1, x2, y2;
    int64_t front, back;
    bool twoSided;
};

// Visits each linedef of a binary map's run, the first LINEDEFS, SIDEDEFS
// and VERTEXES of it, in order, leaving out those with a vertex out of
// range.  Returns false, having read nothing, without one of the three.
// Memory grows with the map's vertices and sidedefs while it is read.
template <typename Visit>
bool forEachBinaryLine(wad::WadFile& file, const wad::MapRun& run, wad::MapFormat format, const GeometrySites& sites,
                       Visit visit) {
    const wad::DirectoryEntry* linedefs = run.find(wad::MapLump::Linedefs);
    const wad::DirectoryEntry* sidedefs = run.find(wad::MapLump::Sidedefs);
    const wad::DirectoryEntry* vertexes = run.find(wad::MapLump::Vertexes);
    if (linedefs == nullptr || sidedefs == nullptr || vertexes == nullptr) return false;
    const wad::MapRecordLayouts& layouts = wad::recordLayouts(format);
    std::vector<wad::VertexRecord> vertices;
    forEachRecord(file, *vertexes, layouts.vertexes.size, sites.vertexes,
                  [&](const uint8_t* r) { vertices.push_back(wad::decodeVertex(layouts.vertexes, r)); });
    std::vector<uint16_t> sideSectors;
    forEachRecord(file, *sidedefs, layouts.sidedefs.size, sites.sidedefs,
                  [&](const uint8_t* r) { sideSectors.push_back(wad::decodeSidedefSector(layouts.sidedefs, r)); });
    constexpr uint16_t kNoSidedef = 0xFFFF;
    const auto sectorOf = [&](uint16_t side) -> int64_t {
        return side == kNoSidedef || side >= sideSectors.size() ? -1 : sideSectors[side];
    };
    forEachRecord(file, *linedefs, layouts.linedefs.size, sites.linedefs, [&](const uint8_t* r) {
        const wad::LinedefRecord line = wad::decodeLinedef(layouts.linedefs, r);
        if (line.v1 >= vertices.size() || line.v2 >= vertices.size()) return;
        const wad::VertexRecord a = vertices[line.v1], b = vertices[line.v2];
        visit(MapLine{static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(b.x),
                      static_cast<double>(b.y), sectorOf(line.front), sectorOf(line.back), line.back != kNoSidedef});
    });
    return true;
}

// The centres of the secret sectors of a binary map, from the first
// LINEDEFS, SIDEDEFS and VERTEXES of its run; without one of them, every
// centre stays unknown.  Memory grows with the map's vertices and sidedefs
// while it is read.
void findBinaryCentres(wad::WadFile& file, const wad::MapRun& run, wad::MapFormat format, uint32_t sectorCount,
                       const GeometrySites& sites, std::vector<SecretSector>& secrets);

// A centre coordinate: (min + max) / 2 in double precision, truncated
// toward zero and clamped to the signed 32-bit range.
int32_t centreOf(double min, double max);

}  // namespace secrets
