// A TEXTMAP read for its secret sectors: the sector blocks' specials, the
// namespace and, when asked, the geometry (vertex, linedef and sidedef
// blocks, numbered by kind from 0, in any order in the text).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "container/WadFile.h"
#include "map/udmf/Udmf.h"
#include "rules/Rules.h"
#include "rules/SecretSectors.h"

namespace secrets {

// Sees each sector block as it closes: its number and its special (0 when
// absent or not an integer).
using SectorSeen = std::function<void(uint32_t sector, int32_t special)>;

struct TextmapSectors {
    wad::UdmfResult result;  // valid, or the line of the error
    UdmfNamespace ns = UdmfNamespace::None;
    uint32_t sectors = 0;  // the sector blocks read
    // Each sector's special, when kept.
    std::vector<int32_t> specials;

    // The geometry, when read.  An unusable vertex has no coordinates; a
    // linedef without integer v1, v2 and sidefront is left out.
    struct Vertex {
        bool usable = false;
        double x = 0, y = 0;
    };
    struct Linedef {
        int32_t v1, v2, front, back;  // back -1 for none
    };
    std::vector<Vertex> vertices;
    std::vector<Linedef> linedefs;
    std::vector<int32_t> sidedefSectors;  // -1 for a sidedef that names none
};

// Reads the TEXTMAP; keepSpecials keeps every special (for secrets decided
// at the end, by the namespace), geometry reads the geometry blocks too.
// Memory grows with the map's sectors and geometry while it is read.
TextmapSectors readTextmapSectors(wad::WadFile& file, const wad::DirectoryEntry& entry, bool keepSpecials,
                                  bool geometry, const SectorSeen& seen);

// The secret sectors of a read TEXTMAP under the rule, from its kept
// specials and namespace.
std::vector<SecretSector> textmapSecrets(const TextmapSectors& map, Rule rule);

// Visits each linedef of the read geometry whose vertices are usable, in
// the order of the text.
template <typename Visit>
void forEachTextmapLine(const TextmapSectors& map, Visit visit) {
    const auto sectorOf = [&](int32_t side) -> int64_t {
        if (side < 0 || static_cast<size_t>(side) >= map.sidedefSectors.size()) return -1;
        const int32_t sector = map.sidedefSectors[static_cast<size_t>(side)];
        return sector < 0 ? -1 : sector;
    };
    const auto vertex = [&](int32_t v) -> const TextmapSectors::Vertex* {
        if (v < 0 || static_cast<size_t>(v) >= map.vertices.size()) return nullptr;
        const TextmapSectors::Vertex& found = map.vertices[static_cast<size_t>(v)];
        return found.usable ? &found : nullptr;
    };
    for (const TextmapSectors::Linedef& line : map.linedefs) {
        const TextmapSectors::Vertex* a = vertex(line.v1);
        const TextmapSectors::Vertex* b = vertex(line.v2);
        if (a == nullptr || b == nullptr) continue;
        visit(MapLine{a->x, a->y, b->x, b->y, sectorOf(line.front), sectorOf(line.back), line.back >= 0});
    }
}

// The centres of the secret sectors from the read geometry.
void findTextmapCentres(const TextmapSectors& map, std::vector<SecretSector>& secrets);

}  // namespace secrets
