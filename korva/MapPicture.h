// What the atlas draws of a map: its lines by kind and its secret sectors
// with their centres, read from the map's LINEDEFS, SIDEDEFS, VERTEXES and
// SECTORS, or its TEXTMAP; and a mark for each thing of a counted kind,
// read from its THINGS or TEXTMAP as the marks are written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "container/WadFile.h"
#include "map/MapModel.h"
#include "rules/Rules.h"
#include "rules/SecretSectors.h"
#include "rules/ThingTable.h"

namespace korva {

// One-sided lines, two-sided lines, and the lines with a side in a secret
// sector (whether one- or two-sided).
enum class LineKind : uint8_t { OneSided, TwoSided, Secret };
inline constexpr size_t kLineKinds = 3;

struct PictureLine {
    double x1, y1, x2, y2;
};

// A thing of a counted kind: its record (or thing block) number, its kind
// (a ThingKind), its position, the skills it appears on (bit 0 skill 1 ...
// bit 4 skill 5) and whether it exists only in multiplayer games.
// A type of no kind that a patch makes a kill has kind kNoKind.
struct ThingMark {
    uint32_t index = 0;
    uint8_t kind = 0;
    uint32_t type = 0;
    int32_t x = 0, y = 0;
    uint8_t skills = 0;
    bool multiplayerOnly = false;
};

struct MapPicture {
    // Whether there is geometry to draw: the three lumps (or the TEXTMAP's
    // blocks) gave at least one line with both its vertices.
    bool drawable = false;
    std::array<std::vector<PictureLine>, kLineKinds> lines;
    // The secret sectors under the rule, with their centres as talmorix /W
    // finds them.
    std::vector<secrets::SecretSector> secrets;
    // The bounds of the lines and of the marks.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Where the atlas writes a secret sector's number, in the picture's
// coordinates (y pointing down).
struct SectorLabel {
    uint32_t sector = 0;
    double x = 0, y = 0;
};

// The labels of the secret sectors with a centre, in sector order: each at
// its sector's point, moved down by a label height while it lies closer
// than one label height to an earlier label.
std::vector<SectorLabel> sectorLabels(const std::vector<secrets::SecretSector>& secrets, double height);

// Reads the geometry and secret sectors of the map a THINGS lump or TEXTMAP
// belongs to, and the bounds of its marks.  A binary map's other lumps are
// the first of each name in its run; a TEXTMAP that is not valid UDMF has
// been reported by the tally and gives no picture.  Memory grows with the
// map's geometry (its vertices, sidedefs and lines), as for talmorix /W,
// not with its things.
// The things marked: those of the table's kinds, and those of a type of no
// kind that the run's patches make a kill (by type, 0 to 65535; empty
// without patches), marked as monsters.
struct MarkedTypes {
    const ThingTable& table;
    std::span<const uint8_t> patchedKills;
};

MapPicture readMapPicture(wad::WadFile& file, const wad::MapDescription& map, secrets::Rule rule,
                          const MarkedTypes& things);

// Reads the map's things again and hands over the mark of each thing
// marked, in record order.
void forEachThingMark(wad::WadFile& file, const wad::MapDescription& map, const MarkedTypes& things,
                      const std::function<void(const ThingMark&)>& mark);

}  // namespace korva
