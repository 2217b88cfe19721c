// The THINGS lump's records, the skill and multiplayer filter and the count
// of things per kind.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "ReportOutput.h"
#include "Settings.h"
#include "Udmf.h"
#include "WadFile.h"
#include "WadFormat.h"

namespace korva {

enum TallySlot : int8_t {
    BulletBoxes = 0,
    BulletClips = 1,
    ShellBoxes = 2,
    FourShells = 3,
    RocketBoxes = 4,
    SingleRockets = 5,
    EnergyPacks = 6,
    EnergyCells = 7,
    TotalBullets = 8,
    TotalShells = 9,
    TotalRockets = 10,
    TotalCells = 11,
    Chainsaws = 12,
    Shotguns = 13,
    SuperShotguns = 14,
    Chainguns = 15,
    RocketLaunchers = 16,
    PlasmaGuns = 17,
    Bfg9000s = 18,
    Backpacks = 19,
    Stimpaks = 20,
    Medikits = 21,
    HealthPotions = 22,
    SpiritualArmor = 23,
    GreenArmor = 24,
    BlueArmor = 25,
    Megaspheres = 26,
    SoulSpheres = 27,
    BerserkPacks = 28,
    TotalHealth = 29,
    TotalArmor = 30,
    TotalAmmoDamage = 31,
    UnusedSlot = 32,  // holds no count; zeroed with the others
    Troopers = 33,
    Sergeants = 34,
    Imps = 35,
    SsSoldiers = 36,
    HeavyWeaponDudes = 37,
    Demons = 38,
    Spectres = 39,
    LostSouls = 40,
    Cacodemons = 41,
    HellKnights = 42,
    BaronsOfHell = 43,
    Arachnotrons = 44,
    ArchViles = 45,
    PainElementals = 46,
    Revenants = 47,
    Mancubi = 48,
    Spiderdemons = 49,
    Cyberdemons = 50,
    TotalMonsterStrength = 51,
    Invulnerabilities = 52,
    PartialInvisibilities = 53,
    RadiationSuits = 54,
    ComputerMaps = 55,
    LightVisors = 56,
    BlueKeys = 57,
    BlueSkullkeys = 58,
    RedKeys = 59,
    RedSkullkeys = 60,
    YellowKeys = 61,
    YellowSkullkeys = 62,
};

inline constexpr size_t kTallySlotCount = 63;
using TallyTable = std::array<int32_t, kTallySlotCount>;

// The slot's name as written here (BulletBoxes, ...); empty for slot 32.
std::string_view tallySlotName(size_t slot);

// True for the 54 slots that count a thing type.
bool isCountedSlot(size_t slot);

// The two binary THINGS layouts: DOOM's 10-byte records and the 20-byte
// records of Hexen-format maps (tid, x, y, z, angle, type, flags, special
// and five arguments).  Offsets of the fields that the tally reads.
struct RecordLayout {
    size_t size;
    size_t x, y, type, flags;
};
inline constexpr RecordLayout kDoomThings{10, 0, 2, 6, 8};
inline constexpr RecordLayout kHexenThings{20, 2, 4, 10, 12};

enum class MapFormat { Doom, Hexen, Udmf };

// DOOM and Hexen flag bits: present on skills 1 and 2, on skill 3, and on
// skills 4 and 5 (UV and NM).
inline constexpr uint16_t kFlagEasy = 1;
inline constexpr uint16_t kFlagMedium = 2;
inline constexpr uint16_t kFlagUltraViolence = 4;
// Only in multiplayer games: DOOM sets this bit.
inline constexpr uint16_t kFlagNetgameOnly = 16;
// Present in single-player games: a Hexen-format thing without it exists
// only in multiplayer games.
inline constexpr uint16_t kHexenFlagSingle = 0x0100;

// Skill levels as a mask: bit 0 is skill 1 ... bit 4 is skill 5.  A thing
// counts when it is present on any skill of the mask; the empty mask counts
// every thing whatever its skills (/S).
inline constexpr uint8_t kSkillsUltraViolence = 0x18;  // skills 4 and 5
inline constexpr uint8_t skillBit(int skill) { return static_cast<uint8_t>(1u << (skill - 1)); }

// The skills that the text report counts: /L's level, UV/NM by default,
// every skill with /S.
uint8_t reportSkills(const AnalyzerSettings& settings);

// A binary thing is counted when (flags & mask) == wanted.
struct ThingFilter {
    uint16_t mask;
    uint16_t wanted;
};

// netgame: count also the things that exist only in multiplayer games.
ThingFilter makeFilter(MapFormat format, uint8_t skills, bool netgame);

inline bool isThingExcluded(uint16_t flags, ThingFilter filter) { return (flags & filter.mask) != filter.wanted; }

// The slot that counts a thing type, or kNoSlot.  Types above 65535 (UDMF
// has 32-bit types) have none.
inline constexpr uint8_t kNoSlot = kTallySlotCount;
uint8_t slotForThingType(uint32_t type);

// Receives the things of the searched type, in record order.
class FoundThings {
public:
    virtual ~FoundThings() = default;
    virtual void found(uint32_t index, int32_t x, int32_t y) = 0;
};

// The find-item line and its empty line, straight into the output.
class FindLines final : public FoundThings {
public:
    FindLines(wad::ReportOutput& out, int32_t type);
    void found(uint32_t index, int32_t x, int32_t y) override;

private:
    wad::ReportOutput& out_;
    // "Found item TYPE as #", the same on every line, made once.
    std::array<char, 32> head_{};
    size_t headLength_ = 0;
};

// Clears the tables, reads the lump's records, reports the things of
// findItemType (when it is 0 or more) and counts the things into one table
// per filter, all in one pass.  Returns thingCount, the lump's size divided
// by the record size.
int32_t tallyRecords(wad::WadFile& file, const wad::DirectoryEntry& entry, const RecordLayout& layout,
                     std::span<const ThingFilter> filters, int32_t findItemType, FoundThings& found,
                     std::span<TallyTable> tables);

// Which UDMF things count: those present on a skill of the mask (every
// thing for the empty mask), and, unless netgame, only those in
// single-player games.
struct UdmfFilter {
    uint8_t skills;
    bool netgame;
};

struct TextmapTally {
    bool valid = true;
    uint32_t line = 0;       // of an invalid text
    int32_t thingCount = 0;  // the thing blocks closed
};

// The things of a TEXTMAP: the thing blocks in order, numbered from 0 like
// records, each reported and counted when its closing brace is read.
TextmapTally tallyTextmap(wad::WadFile& file, const wad::DirectoryEntry& entry, std::span<const UdmfFilter> filters,
                          int32_t findItemType, FoundThings& found, std::span<TallyTable> tables);

// The text report's tally: the settings' filter, the find-item lines.
int32_t tallyThings(wad::WadFile& file, const wad::DirectoryEntry& entry, const AnalyzerSettings& settings,
                    wad::ReportOutput& out, TallyTable& table, MapFormat format = MapFormat::Doom);

}  // namespace korva
