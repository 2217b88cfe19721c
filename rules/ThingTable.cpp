/*
 * Builds the table that says what each thing type means: its kind, its role in the tally and how
 * it is drawn. The constructor sorts the types and checks them once, so that find can use a binary
 * search and a tally can rely on one role for each kind. The types drawn without a kind are a
 * separate list with its own lookup, and a type may be in both. doomThingTable fills the table
 * from the constant rows for stock DOOM.
 */
#include "rules/ThingTable.h"

#include <algorithm>
#include <stdexcept>

namespace korva {

// The vectors are moved into the members, so the body works on types_ and not on the emptied
// parameter. Throws std::logic_error when the types contradict each other, which means a table
// that exists has passed the checks below.
ThingTable::ThingTable(const std::array<KindMeaning, kThingKindCount>& kinds, std::vector<TypeMeaning> types,
                       std::vector<DrawnType> drawn)
    : kinds_(kinds), types_(std::move(types)), drawn_(std::move(drawn)) {
    // Gathers the monsters in the order of the kinds, each with the hit points of one. The mark
    // alone decides this, not the role.
    for (size_t k = 0; k < kThingKindCount; ++k)
        if (kinds_[k].mark == MarkKind::Monster) monsters_.push_back({static_cast<uint8_t>(k), kinds_[k].hitPoints});
    // Puts equal types side by side, which the duplicate check relies on, and gives find the order
    // its binary search needs.
    std::sort(types_.begin(), types_.end(), [](const TypeMeaning& a, const TypeMeaning& b) { return a.type < b.type; });
    // Each type once; the tally counts a kind's things in one column, so a
    // kind has one role.
    std::array<const TypeMeaning*, kThingKindCount> roleOfKind{};
    for (size_t i = 0; i < types_.size(); ++i) {
        const TypeMeaning& meaning = types_[i];
        if (i > 0 && types_[i - 1].type == meaning.type) throw std::logic_error("a thing type twice in the table");
        // kNoKind equals the number of kinds, so it is the one value past the last index that is
        // allowed. Larger values have to be refused before the kind is used as an index into
        // roleOfKind.
        if (meaning.kind > kNoKind) throw std::logic_error("a thing type of no kind of the table");
        // Types without a kind share no column, so their roles may differ: in the DOOM table 72 is
        // a Kill and 9046 a Secret.
        if (meaning.kind == kNoKind) continue;
        // A reference into the array, so the assignment below records this type for its kind. The
        // pointers stay valid because types_ no longer changes size or order.
        const TypeMeaning*& first = roleOfKind[meaning.kind];
        if (first != nullptr && first->role != meaning.role) throw std::logic_error("a kind in two roles");
        first = &meaning;
    }
}

// The search gives the first type not below the one asked for, which may be a different type or
// the end, hence both tests. With the DOOM table, 3000 lands on 3001 and gives null. The result
// points into the table and must not outlive it.
const TypeMeaning* ThingTable::find(uint32_t type) const {
    const auto at = std::lower_bound(types_.begin(), types_.end(), type,
                                     [](const TypeMeaning& meaning, uint32_t t) { return meaning.type < t; });
    return at != types_.end() && at->type == type ? &*at : nullptr;
}

// Walks the list as it was given, unsorted and not checked for duplicates, so the first row of a
// type wins. Null means only that the type is not in this extra list; a type with a kind is
// described by its KindMeaning.
const DrawnType* ThingTable::drawn(uint32_t type) const {
    for (const DrawnType& row : drawn_)
        if (row.type == type) return &row;
    return nullptr;
}

namespace {

// The stock DOOM things as the project counts them: one type per kind, in
// the order of the kinds; the hit points are the monster strength's, the
// radius and a monster's spawn health the game's own.
struct DoomThing {
    uint16_t type;
    TallyRole role;
    KindMeaning kind;
};

using enum TallyRole;

// The three numbers that end a row are hit points, radius and spawn health: a Demon has 14, 30 and
// 150. Rows that are not monsters have 0 for the first and last. A row's position becomes its kind
// number in doomThingTable, so the rows must keep the order of the ThingKind enum; swapping two
// would count things under the wrong kind. LostSouls alone has the role ZdoomKill, which keeps it
// apart from the other monsters.
constexpr DoomThing kDoomThings[] = {
    {2048, None, {"BulletBoxes", "Bullet Boxes", "Bullet Box", MarkKind::Ammo, 0, 20, 0}},
    {2007, None, {"BulletClips", "Bullet Clips", "Bullet Clip", MarkKind::Ammo, 0, 20, 0}},
    {2049, None, {"ShellBoxes", "Shell Boxes", "Shell Box", MarkKind::Ammo, 0, 20, 0}},
    {2008, None, {"FourShells", "4 Shells", "4 Shells", MarkKind::Ammo, 0, 20, 0}},
    {2046, None, {"RocketBoxes", "Boxes of Rockets", "Box of Rockets", MarkKind::Ammo, 0, 20, 0}},
    {2010, None, {"SingleRockets", "Single Rockets", "Rocket", MarkKind::Ammo, 0, 20, 0}},
    {17, None, {"EnergyPacks", "Energy Packs", "Energy Pack", MarkKind::Ammo, 0, 20, 0}},
    {2047, None, {"EnergyCells", "Energy Cells", "Energy Cell", MarkKind::Ammo, 0, 20, 0}},
    {2005, None, {"Chainsaws", "Chainsaws", "Chainsaw", MarkKind::Weapon, 0, 20, 0}},
    {2001, None, {"Shotguns", "Shotguns", "Shotgun", MarkKind::Weapon, 0, 20, 0}},
    {82, None, {"SuperShotguns", "Super Shotguns", "Super Shotgun", MarkKind::Weapon, 0, 20, 0}},
    {2002, None, {"Chainguns", "Chainguns", "Chaingun", MarkKind::Weapon, 0, 20, 0}},
    {2003, None, {"RocketLaunchers", "Rocket Launchers", "Rocket Launcher", MarkKind::Weapon, 0, 20, 0}},
    {2004, None, {"PlasmaGuns", "Plasma Guns", "Plasma Gun", MarkKind::Weapon, 0, 20, 0}},
    {2006, None, {"Bfg9000s", "BFG9000s", "BFG9000", MarkKind::Weapon, 0, 20, 0}},
    {8, None, {"Backpacks", "Backpacks", "Backpack", MarkKind::Ammo, 0, 20, 0}},
    {2011, None, {"Stimpaks", "Stimpaks", "Stimpak", MarkKind::Health, 0, 20, 0}},
    {2012, None, {"Medikits", "Medikits", "Medikit", MarkKind::Health, 0, 20, 0}},
    {2014, Item, {"HealthPotions", "Health Potions", "Health Potion", MarkKind::Health, 0, 20, 0}},
    {2015, Item, {"SpiritualArmor", "Spiritual Armor", "Spiritual Armor", MarkKind::Armor, 0, 20, 0}},
    {2018, None, {"GreenArmor", "Green Armor", "Green Armor", MarkKind::Armor, 0, 20, 0}},
    {2019, None, {"BlueArmor", "Blue Armor", "Blue Armor", MarkKind::Armor, 0, 20, 0}},
    {83, Item, {"Megaspheres", "Megaspheres", "Megasphere", MarkKind::PowerUp, 0, 20, 0}},
    {2013, Item, {"SoulSpheres", "Soul Spheres", "Soul Sphere", MarkKind::PowerUp, 0, 20, 0}},
    {2023, Item, {"BerserkPacks", "Berserk Packs", "Berserk Pack", MarkKind::PowerUp, 0, 20, 0}},
    {3004, Kill, {"Troopers", "Troopers", "Trooper", MarkKind::Monster, 2, 20, 20}},
    {9, Kill, {"Sergeants", "Sergeants", "Sergeant", MarkKind::Monster, 3, 20, 30}},
    {3001, Kill, {"Imps", "Imps", "Imp", MarkKind::Monster, 6, 20, 60}},
    {84, Kill, {"SsSoldiers", "SS Soldiers", "SS Soldier", MarkKind::Monster, 5, 20, 50}},
    {65, Kill, {"HeavyWeaponDudes", "Heavy Weapon Dudes", "Heavy Weapon Dude", MarkKind::Monster, 7, 20, 70}},
    {3002, Kill, {"Demons", "Demons", "Demon", MarkKind::Monster, 14, 30, 150}},
    {58, Kill, {"Spectres", "Spectres", "Spectre", MarkKind::Monster, 14, 30, 150}},
    {3006, ZdoomKill, {"LostSouls", "Lost Souls", "Lost Soul", MarkKind::Monster, 10, 16, 100}},
    {3005, Kill, {"Cacodemons", "Cacodemons", "Cacodemon", MarkKind::Monster, 36, 31, 400}},
    {69, Kill, {"HellKnights", "Hell Knights", "Hell Knight", MarkKind::Monster, 50, 24, 500}},
    {3003, Kill, {"BaronsOfHell", "Barons of Hell", "Baron of Hell", MarkKind::Monster, 100, 24, 1000}},
    {68, Kill, {"Arachnotrons", "Arachnotrons", "Arachnotron", MarkKind::Monster, 50, 64, 500}},
    {64, Kill, {"ArchViles", "Arch Viles", "Arch Vile", MarkKind::Monster, 70, 20, 700}},
    {71, Kill, {"PainElementals", "Pain Elementals", "Pain Elemental", MarkKind::Monster, 40, 31, 400}},
    {66, Kill, {"Revenants", "Revenants", "Revenant", MarkKind::Monster, 30, 20, 300}},
    {67, Kill, {"Mancubi", "Mancubi", "Mancubus", MarkKind::Monster, 60, 48, 600}},
    {7, Kill, {"Spiderdemons", "Spiderdemons", "Spiderdemon", MarkKind::Monster, 300, 128, 3000}},
    {16, Kill, {"Cyberdemons", "Cyberdemons", "Cyberdemon", MarkKind::Monster, 400, 40, 4000}},
    {2022, Item, {"Invulnerabilities", "Invulnerabilities", "Invulnerability", MarkKind::PowerUp, 0, 20, 0}},
    {2024,
     Item,
     {"PartialInvisibilities", "Partial Invisibilities", "Partial Invisibility", MarkKind::PowerUp, 0, 20, 0}},
    {2025, None, {"RadiationSuits", "Radiation Suits", "Radiation Suit", MarkKind::PowerUp, 0, 20, 0}},
    {2026, Item, {"ComputerMaps", "Computer Maps", "Computer Map", MarkKind::PowerUp, 0, 20, 0}},
    {2045, Item, {"LightVisors", "Light Visors", "Light Visor", MarkKind::PowerUp, 0, 20, 0}},
    {5, None, {"BlueKeys", "Blue Keys", "Blue Key", MarkKind::BlueKey, 0, 20, 0}},
    {40, None, {"BlueSkullkeys", "Blue Skullkeys", "Blue Skullkey", MarkKind::BlueKey, 0, 20, 0}},
    {13, None, {"RedKeys", "Red Keys", "Red Key", MarkKind::RedKey, 0, 20, 0}},
    {38, None, {"RedSkullkeys", "Red Skullkeys", "Red Skullkey", MarkKind::RedKey, 0, 20, 0}},
    {6, None, {"YellowKeys", "Yellow Keys", "Yellow Key", MarkKind::YellowKey, 0, 20, 0}},
    {39, None, {"YellowSkullkeys", "Yellow Skullkeys", "Yellow Skullkey", MarkKind::YellowKey, 0, 20, 0}},
};
// Catches a row added to or dropped from only one of the two lists, which would make the loop in
// doomThingTable read past the end or miss a kind. It compares sizes only, so a wrong order still
// compiles.
static_assert(std::size(kDoomThings) == kThingKindCount);

// The types that count beyond the kinds: the Commander Keen (a kill) and
// the secret thing of the ZDoom family.
constexpr TypeMeaning kDoomTallyOnly[] = {{72, kNoKind, Kill}, {9046, kNoKind, Secret}};

// The types drawn beyond the kinds, with the game's radius (the secret
// thing's is ZDoom's default).
constexpr DrawnType kDoomDrawnTypes[] = {
    {1, "Player 1 start", MarkKind::PlayerStart, 16}, {2, "Player 2 start", MarkKind::PlayerStart, 16},
    {3, "Player 3 start", MarkKind::PlayerStart, 16}, {4, "Player 4 start", MarkKind::PlayerStart, 16},
    {9046, "Secret", MarkKind::SecretThing, 20},
};

}  // namespace

// Splits each row in two: its meaning goes to the slot of its kind, and its type and role to the
// list of types. Here each kind has one type, though the table accepts several types for a kind if
// their roles agree.
ThingTable doomThingTable() {
    std::array<KindMeaning, kThingKindCount> kinds{};
    std::vector<TypeMeaning> types;
    for (size_t k = 0; k < kThingKindCount; ++k) {
        kinds[k] = kDoomThings[k].kind;
        types.push_back({kDoomThings[k].type, static_cast<uint8_t>(k), kDoomThings[k].role});
    }
    // Appending is enough, as the constructor sorts the types. 9046 is listed here for its role
    // and again among the drawn types for its mark, while the player starts 1 to 4 are only drawn,
    // so find gives null for them.
    types.insert(types.end(), std::begin(kDoomTallyOnly), std::end(kDoomTallyOnly));
    return ThingTable(kinds, std::move(types), {std::begin(kDoomDrawnTypes), std::end(kDoomDrawnTypes)});
}

}  // namespace korva
