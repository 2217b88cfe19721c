// The THINGS lump's records, the skill and multiplayer filter and the count
// of things per kind.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ReportOutput.h"
#include "Settings.h"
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

inline constexpr size_t kMapThingSize = 10;

struct MapThing {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t angle = 0;
    uint16_t type = 0;
    uint16_t flags = 0;
};

inline MapThing decodeMapThing(const uint8_t* bytes) {
    MapThing thing;
    thing.x = wad::asSigned16(wad::readLe16(bytes));
    thing.y = wad::asSigned16(wad::readLe16(bytes + 2));
    thing.angle = wad::readLe16(bytes + 4);
    thing.type = wad::readLe16(bytes + 6);
    thing.flags = wad::readLe16(bytes + 8);
    return thing;
}

// Flag bits that the filter examines.
inline constexpr uint16_t kFlagUltraViolence = 4;  // present on UV and NM
inline constexpr uint16_t kFlagNetgameOnly = 16;   // only in multiplayer games

bool isThingExcluded(uint16_t flags, const AnalyzerSettings& settings);

std::optional<TallySlot> slotForThingType(uint16_t type);

// Clears the table, reads the lump's records, writes the find-item lines and
// counts the things that pass the filter.  Returns thingCount, the lump's
// size divided by 10.
int32_t tallyThings(wad::WadFile& file, const wad::DirectoryEntry& entry, const AnalyzerSettings& settings,
                    wad::ReportOutput& out, TallyTable& table);

}  // namespace korva
