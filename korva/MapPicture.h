// What the atlas draws of a map: its lines by kind and its secret sectors
// with their centres, read from the map's LINEDEFS, SIDEDEFS, VERTEXES and
// SECTORS, or its TEXTMAP; and a mark for each thing of a counted kind,
// each player start and each thing that counts as a secret, read from its
// THINGS or TEXTMAP as the marks are written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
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

// The classes of the atlas's marks: the monsters by their spawn health
// (under 100, under 1000, 1000 and more), then the other marks in MarkKind
// order.
enum class MarkClass : uint8_t {
    WeakMonster,
    Monster,
    StrongMonster,
    Weapon,
    Ammo,
    Health,
    Armor,
    PowerUp,
    BlueKey,
    RedKey,
    YellowKey,
    PlayerStart,
    SecretThing
};
inline constexpr size_t kMarkClasses = static_cast<size_t>(MarkClass::SecretThing) + 1;

// A mark of a thing of a counted kind, a player start, or a thing that
// counts as a secret (a thing of a kind that does gets its kind's mark and
// then a secret mark): its record (or thing block) number, its class and
// radius in map units, its position and angle, the skills it appears on
// (bit 0 skill 1 ... bit 4 skill 5), whether it exists only in multiplayer
// games, whether it is a friend as the rule counts friends, and its name.
struct ThingMark {
    uint32_t index = 0;
    MarkClass mark = MarkClass::Monster;
    uint16_t radius = 0;
    int32_t x = 0, y = 0;
    int32_t angle = 0;
    uint8_t skills = 0;
    bool multiplayerOnly = false;
    bool friendly = false;
    std::string_view one;  // "Imp", "Player 1 start", "Secret"; empty for a patched type
    uint32_t type = 0;     // the thing's type
};

// A type of no kind that a patch makes a kill: marked as a monster and
// named by its type.  A type that a patch gives the FRIEND bit: its
// monsters are friends where the rule has friends.
inline constexpr uint8_t kPatchedKill = 1;
inline constexpr uint8_t kPatchedFriend = 2;

// What the rule makes of a map's things for its marks: whether friends are
// told apart, whether things count as secrets, and whether UDMF's
// countsecret makes one.
struct MarkRules {
    bool friends = false;
    bool secretThings = false;
    bool countsecret = false;
    // By type, what the run's patches make of it (kPatchedKill,
    // kPatchedFriend); empty without patches.
    std::span<const uint8_t> patched;
};

// The marks of a class by skill (index 0 skill 1): all of them, and those
// that exist only in multiplayer games.
struct MarkCounts {
    std::array<std::array<uint32_t, 5>, kMarkClasses> all{}, multiplayerOnly{};
};

struct MapPicture {
    // Whether there is geometry to draw: the three lumps (or the TEXTMAP's
    // blocks) gave at least one line with both its vertices.
    bool drawable = false;
    std::array<std::vector<PictureLine>, kLineKinds> lines;
    // The secret sectors under the rule, with their centres as talmorix /W
    // finds them.
    std::vector<secrets::SecretSector> secrets;
    // The bounds of the lines and of the marks' centres.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The largest radius of a mark, in map units; the marks by class.
    uint16_t markRadius = 0;
    MarkCounts counts;
    MarkRules markRules;  // for reading the marks again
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
// been reported by the tally and gives no picture.  The marks are read
// once for their bounds, largest radius and counts.  Memory grows with the
// map's geometry (its vertices, sidedefs and lines), as for talmorix /W,
// not with its things.
MapPicture readMapPicture(wad::WadFile& file, const wad::MapDescription& map, secrets::Rule rule,
                          const ThingTable& things, std::span<const uint8_t> patched = {});

// Reads the map's things again and hands over the marks, in record order.
void forEachThingMark(wad::WadFile& file, const wad::MapDescription& map, const ThingTable& things,
                      const MarkRules& rules, const std::function<void(const ThingMark&)>& mark);

}  // namespace korva
