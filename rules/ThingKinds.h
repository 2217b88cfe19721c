// The kinds of thing that korva counts: one table of {name, thing type,
// label, singular, mark}.  It makes the ThingKind enum, and gives the JSON
// keys and CSV columns (the names), the report's labels, the type-to-kind
// map and the atlas's marks and their titles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korva {

// X(name, thing type, report label, one thing's name, mark), in the order
// of the documents.  The mark is how the atlas draws the kind.
#define KORVA_THING_KINDS(X)                                                                  \
    X(BulletBoxes, 2048, "Bullet Boxes", "Bullet Box", Ammo)                                  \
    X(BulletClips, 2007, "Bullet Clips", "Bullet Clip", Ammo)                                 \
    X(ShellBoxes, 2049, "Shell Boxes", "Shell Box", Ammo)                                     \
    X(FourShells, 2008, "4 Shells", "4 Shells", Ammo)                                         \
    X(RocketBoxes, 2046, "Boxes of Rockets", "Box of Rockets", Ammo)                          \
    X(SingleRockets, 2010, "Single Rockets", "Rocket", Ammo)                                  \
    X(EnergyPacks, 17, "Energy Packs", "Energy Pack", Ammo)                                   \
    X(EnergyCells, 2047, "Energy Cells", "Energy Cell", Ammo)                                 \
    X(Chainsaws, 2005, "Chainsaws", "Chainsaw", Ammo)                                         \
    X(Shotguns, 2001, "Shotguns", "Shotgun", Ammo)                                            \
    X(SuperShotguns, 82, "Super Shotguns", "Super Shotgun", Ammo)                             \
    X(Chainguns, 2002, "Chainguns", "Chaingun", Ammo)                                         \
    X(RocketLaunchers, 2003, "Rocket Launchers", "Rocket Launcher", Ammo)                     \
    X(PlasmaGuns, 2004, "Plasma Guns", "Plasma Gun", Ammo)                                    \
    X(Bfg9000s, 2006, "BFG9000s", "BFG9000", Ammo)                                            \
    X(Backpacks, 8, "Backpacks", "Backpack", Ammo)                                            \
    X(Stimpaks, 2011, "Stimpaks", "Stimpak", Health)                                          \
    X(Medikits, 2012, "Medikits", "Medikit", Health)                                          \
    X(HealthPotions, 2014, "Health Potions", "Health Potion", Health)                         \
    X(SpiritualArmor, 2015, "Spiritual Armor", "Spiritual Armor", Armor)                      \
    X(GreenArmor, 2018, "Green Armor", "Green Armor", Armor)                                  \
    X(BlueArmor, 2019, "Blue Armor", "Blue Armor", Armor)                                     \
    X(Megaspheres, 83, "Megaspheres", "Megasphere", PowerUp)                                  \
    X(SoulSpheres, 2013, "Soul Spheres", "Soul Sphere", PowerUp)                              \
    X(BerserkPacks, 2023, "Berserk Packs", "Berserk Pack", PowerUp)                           \
    X(Troopers, 3004, "Troopers", "Trooper", Monster)                                         \
    X(Sergeants, 9, "Sergeants", "Sergeant", Monster)                                         \
    X(Imps, 3001, "Imps", "Imp", Monster)                                                     \
    X(SsSoldiers, 84, "SS Soldiers", "SS Soldier", Monster)                                   \
    X(HeavyWeaponDudes, 65, "Heavy Weapon Dudes", "Heavy Weapon Dude", Monster)               \
    X(Demons, 3002, "Demons", "Demon", Monster)                                               \
    X(Spectres, 58, "Spectres", "Spectre", Monster)                                           \
    X(LostSouls, 3006, "Lost Souls", "Lost Soul", Monster)                                    \
    X(Cacodemons, 3005, "Cacodemons", "Cacodemon", Monster)                                   \
    X(HellKnights, 69, "Hell Knights", "Hell Knight", Monster)                                \
    X(BaronsOfHell, 3003, "Barons of Hell", "Baron of Hell", Monster)                         \
    X(Arachnotrons, 68, "Arachnotrons", "Arachnotron", Monster)                               \
    X(ArchViles, 64, "Arch Viles", "Arch Vile", Monster)                                      \
    X(PainElementals, 71, "Pain Elementals", "Pain Elemental", Monster)                       \
    X(Revenants, 66, "Revenants", "Revenant", Monster)                                        \
    X(Mancubi, 67, "Mancubi", "Mancubus", Monster)                                            \
    X(Spiderdemons, 7, "Spiderdemons", "Spiderdemon", Monster)                                \
    X(Cyberdemons, 16, "Cyberdemons", "Cyberdemon", Monster)                                  \
    X(Invulnerabilities, 2022, "Invulnerabilities", "Invulnerability", PowerUp)               \
    X(PartialInvisibilities, 2024, "Partial Invisibilities", "Partial Invisibility", PowerUp) \
    X(RadiationSuits, 2025, "Radiation Suits", "Radiation Suit", PowerUp)                     \
    X(ComputerMaps, 2026, "Computer Maps", "Computer Map", PowerUp)                           \
    X(LightVisors, 2045, "Light Visors", "Light Visor", PowerUp)                              \
    X(BlueKeys, 5, "Blue Keys", "Blue Key", BlueKey)                                          \
    X(BlueSkullkeys, 40, "Blue Skullkeys", "Blue Skullkey", BlueKey)                          \
    X(RedKeys, 13, "Red Keys", "Red Key", RedKey)                                             \
    X(RedSkullkeys, 38, "Red Skullkeys", "Red Skullkey", RedKey)                              \
    X(YellowKeys, 6, "Yellow Keys", "Yellow Key", YellowKey)                                  \
    X(YellowSkullkeys, 39, "Yellow Skullkeys", "Yellow Skullkey", YellowKey)

// How the atlas marks a kind: by its group (Ammo: ammunition, backpacks
// and weapons), keys in their key colour.
enum class MarkKind : uint8_t { Monster, Ammo, Health, Armor, PowerUp, BlueKey, RedKey, YellowKey };

enum ThingKind : uint8_t {
#define KORVA_KIND_ENUM(name, type, label, one, mark) name,
    KORVA_THING_KINDS(KORVA_KIND_ENUM)
#undef KORVA_KIND_ENUM
};

struct ThingKindRow {
    ThingKind kind;
    uint16_t type;
    std::string_view name;   // the JSON key and CSV column
    std::string_view label;  // the report's
    std::string_view one;    // one thing of the kind, as the atlas names it
    MarkKind mark;
};

inline constexpr ThingKindRow kThingKinds[] = {
#define KORVA_KIND_ROW(name, type, label, one, mark) {name, type, #name, label, one, MarkKind::mark},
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
