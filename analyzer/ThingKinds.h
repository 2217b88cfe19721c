// The kinds of thing that korva counts: one table of {name, thing type,
// label}.  It makes the ThingKind enum, and gives the JSON keys and CSV
// columns (the names), the report's labels and the type-to-kind map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korva {

// X(name, thing type, report label), in the order of the documents.
#define KORVA_THING_KINDS(X)                                 \
    X(BulletBoxes, 2048, "Bullet Boxes")                     \
    X(BulletClips, 2007, "Bullet Clips")                     \
    X(ShellBoxes, 2049, "Shell Boxes")                       \
    X(FourShells, 2008, "4 Shells")                          \
    X(RocketBoxes, 2046, "Boxes of Rockets")                 \
    X(SingleRockets, 2010, "Single Rockets")                 \
    X(EnergyPacks, 17, "Energy Packs")                       \
    X(EnergyCells, 2047, "Energy Cells")                     \
    X(Chainsaws, 2005, "Chainsaws")                          \
    X(Shotguns, 2001, "Shotguns")                            \
    X(SuperShotguns, 82, "Super Shotguns")                   \
    X(Chainguns, 2002, "Chainguns")                          \
    X(RocketLaunchers, 2003, "Rocket Launchers")             \
    X(PlasmaGuns, 2004, "Plasma Guns")                       \
    X(Bfg9000s, 2006, "BFG9000s")                            \
    X(Backpacks, 8, "Backpacks")                             \
    X(Stimpaks, 2011, "Stimpaks")                            \
    X(Medikits, 2012, "Medikits")                            \
    X(HealthPotions, 2014, "Health Potions")                 \
    X(SpiritualArmor, 2015, "Spiritual Armor")               \
    X(GreenArmor, 2018, "Green Armor")                       \
    X(BlueArmor, 2019, "Blue Armor")                         \
    X(Megaspheres, 83, "Megaspheres")                        \
    X(SoulSpheres, 2013, "Soul Spheres")                     \
    X(BerserkPacks, 2023, "Berserk Packs")                   \
    X(Troopers, 3004, "Troopers")                            \
    X(Sergeants, 9, "Sergeants")                             \
    X(Imps, 3001, "Imps")                                    \
    X(SsSoldiers, 84, "SS Soldiers")                         \
    X(HeavyWeaponDudes, 65, "Heavy Weapon Dudes")            \
    X(Demons, 3002, "Demons")                                \
    X(Spectres, 58, "Spectres")                              \
    X(LostSouls, 3006, "Lost Souls")                         \
    X(Cacodemons, 3005, "Cacodemons")                        \
    X(HellKnights, 69, "Hell Knights")                       \
    X(BaronsOfHell, 3003, "Barons of Hell")                  \
    X(Arachnotrons, 68, "Arachnotrons")                      \
    X(ArchViles, 64, "Arch Viles")                           \
    X(PainElementals, 71, "Pain Elementals")                 \
    X(Revenants, 66, "Revenants")                            \
    X(Mancubi, 67, "Mancubi")                                \
    X(Spiderdemons, 7, "Spiderdemons")                       \
    X(Cyberdemons, 16, "Cyberdemons")                        \
    X(Invulnerabilities, 2022, "Invulnerabilities")          \
    X(PartialInvisibilities, 2024, "Partial Invisibilities") \
    X(RadiationSuits, 2025, "Radiation Suits")               \
    X(ComputerMaps, 2026, "Computer Maps")                   \
    X(LightVisors, 2045, "Light Visors")                     \
    X(BlueKeys, 5, "Blue Keys")                              \
    X(BlueSkullkeys, 40, "Blue Skullkeys")                   \
    X(RedKeys, 13, "Red Keys")                               \
    X(RedSkullkeys, 38, "Red Skullkeys")                     \
    X(YellowKeys, 6, "Yellow Keys")                          \
    X(YellowSkullkeys, 39, "Yellow Skullkeys")

enum ThingKind : uint8_t {
#define KORVA_KIND_ENUM(name, type, label) name,
    KORVA_THING_KINDS(KORVA_KIND_ENUM)
#undef KORVA_KIND_ENUM
};

struct ThingKindRow {
    ThingKind kind;
    uint16_t type;
    std::string_view name;   // the JSON key and CSV column
    std::string_view label;  // the report's
};

inline constexpr ThingKindRow kThingKinds[] = {
#define KORVA_KIND_ROW(name, type, label) {name, type, #name, label},
    KORVA_THING_KINDS(KORVA_KIND_ROW)
#undef KORVA_KIND_ROW
};

inline constexpr size_t kThingKindCount = std::size(kThingKinds);

// The things of a map, counted by kind; every count wraps modulo 2^32.
using ThingCounts = std::array<int32_t, kThingKindCount>;

// The kind that counts a thing type, or kNoKind.  Types above 65535 (UDMF
// has 32-bit types) have none.
inline constexpr uint8_t kNoKind = kThingKindCount;
uint8_t kindOfThingType(uint32_t type);

}  // namespace korva
