/*
 * Turns the counts of one tally into MapTotals by weighting them with constant tables, keeping no
 * state between calls. computeMapTotals sums ammunition first, since the damage step needs the
 * final, perhaps doubled, amounts. Health, armor and monster strength follow, then the startup
 * allowance. The ratios come last because they divide the finished totals.
 */
#include "korva/Statistics.h"

#include <limits>

namespace korva {

namespace {

// Counts are read as unsigned 32-bit values so that every sum and product
// wraps without signed overflow.
uint32_t get(const ThingCounts& counts, ThingKind kind) { return static_cast<uint32_t>(counts[kind]); }
// A sum of 2^31 or more comes out negative: 0xFFFFFFFF becomes -1.
int32_t wrapped(uint32_t value) { return static_cast<int32_t>(value); }

struct AmmoRow {
    ThingKind kind;
    uint32_t bullets, shells, rockets, cells;
};

// The ammunition each item or weapon holds.
constexpr AmmoRow kAmmoRows[] = {
    {BulletBoxes, 50, 0, 0, 0}, {BulletClips, 10, 0, 0, 0},  {ShellBoxes, 0, 20, 0, 0},   {FourShells, 0, 4, 0, 0},
    {RocketBoxes, 0, 0, 5, 0},  {SingleRockets, 0, 0, 1, 0}, {EnergyPacks, 0, 0, 0, 100}, {EnergyCells, 0, 0, 0, 20},
    {Shotguns, 0, 8, 0, 0},     {SuperShotguns, 0, 8, 0, 0}, {Chainguns, 20, 0, 0, 0},    {RocketLaunchers, 0, 0, 2, 0},
    {PlasmaGuns, 0, 0, 0, 40},  {Bfg9000s, 0, 0, 0, 40},     {Backpacks, 10, 4, 1, 20},
};

// The four kinds of ammunition, in the order of AmmoRow and DropRow.
enum Ammo : size_t { Bullets, Shells, Rockets, Cells };

struct DropRow {
    ThingKind monster;
    Ammo ammo;
    uint32_t coefficient;
};

// The ammunition killed monsters drop.
constexpr DropRow kDropRows[] = {
    {Troopers, Bullets, 5},
    {SsSoldiers, Bullets, 5},
    {HeavyWeaponDudes, Bullets, 10},
    {Sergeants, Shells, 4},
};

struct DamageTerm {
    Ammo ammo;
    uint32_t damage;
    // The term counts when one of the weapons is on the map; a term
    // without weapons (bullets) always counts.
    size_t weaponCount;
    // Only the first weaponCount entries mean anything. The rest are zero-filled, and zero would
    // read as a kind, so loops must stop at weaponCount.
    ThingKind weapons[2];
};

// Ten shell boxes and one shotgun, not doubled, give 10 * 20 + 8 = 208 shells and 208 * 7 = 1456
// damage. Without either shotgun the 200 shells still show in the totals but add no damage.
constexpr DamageTerm kDamageTerms[] = {
    {Bullets, 1, 0, {}},
    {Shells, 7, 2, {Shotguns, SuperShotguns}},
    {Rockets, 20, 1, {RocketLaunchers}},
    {Cells, 2, 2, {PlasmaGuns, Bfg9000s}},
};

struct HealthRow {
    ThingKind kind;
    uint32_t health, armor;
};

constexpr HealthRow kHealthRows[] = {
    {Stimpaks, 10, 0},   {Medikits, 25, 0},       {HealthPotions, 1, 0}, {SpiritualArmor, 0, 1}, {GreenArmor, 0, 100},
    {BlueArmor, 0, 200}, {Megaspheres, 200, 200}, {SoulSpheres, 100, 0}, {BerserkPacks, 100, 0},
};

// Both are added once per tally, after any doubling. The ammunition share goes straight into the
// damage, so the bullet total doesn't show it.
constexpr uint32_t kStartupHealth = 100;
constexpr uint32_t kStartupAmmoDamage = 50;

bool counts(const ThingCounts& things, const DamageTerm& term) {
    if (term.weaponCount == 0) return true;
    for (size_t i = 0; i < term.weaponCount; ++i)
        if (things[term.weapons[i]] > 0) return true;
    return false;
}

// The operands are signed, so a wrapped total can make the result negative. Dividing as doubles
// keeps the fraction: 300 over 200 is 1.5.
double ratio(int32_t numerator, int32_t denominator) {
    if (denominator != 0) return static_cast<double>(numerator) / static_cast<double>(denominator);
    if (numerator == 0) return 0.0;
    const double infinity = std::numeric_limits<double>::infinity();
    return numerator < 0 ? -infinity : infinity;
}

}  // namespace

MapTotals computeMapTotals(const ThingCounts& things, const ThingTable& table, const AnalyzerSettings& settings,
                           int32_t thingCount, bool doubleAmmo) {
    uint32_t ammo[4] = {};
    for (const AmmoRow& row : kAmmoRows) {
        const uint32_t count = get(things, row.kind);
        ammo[Bullets] += count * row.bullets;
        ammo[Shells] += count * row.shells;
        ammo[Rockets] += count * row.rockets;
        ammo[Cells] += count * row.cells;
    }
    if (settings.ammoFromMonsters) {
        // Drops raise the ammunition but no weapon count, so shells from sergeants add damage only
        // if a shotgun kind is counted too.
        for (const DropRow& row : kDropRows) ammo[row.ammo] += get(things, row.monster) * row.coefficient;
    }
    // Skills 1 and 5 give twice the ammunition of every pickup.
    if (doubleAmmo) {
        // The reference writes back into ammo, so the damage computed below doubles as well.
        for (uint32_t& total : ammo) total *= 2;
    }

    uint32_t ammoDamage = 0;
    for (const DamageTerm& term : kDamageTerms)
        if (counts(things, term)) ammoDamage += ammo[term.ammo] * term.damage;

    uint32_t health = 0, armor = 0;
    for (const HealthRow& row : kHealthRows) {
        health += get(things, row.kind) * row.health;
        armor += get(things, row.kind) * row.armor;
    }

    uint32_t strength = 0, monsters = 0;
    for (const ThingTable::Monster& monster : table.monsters()) {
        const uint32_t count = get(things, static_cast<ThingKind>(monster.kind));
        strength += count * monster.hitPoints;
        monsters += count;
    }
    // Each pain elemental brings its lost souls (the souls widen with zero
    // bits): they count as lost souls.
    const uint32_t souls = settings.painElementalSouls * get(things, PainElementals);
    // With /P at 2, three pain elementals add 6 souls here, to the strength at a lost soul's hit
    // points, and to the monster count. The counts themselves stay unchanged, which is why
    // shownCount takes lost souls from the totals.
    const uint32_t lostSouls = get(things, LostSouls) + souls;
    strength += souls * table.kind(LostSouls).hitPoints;
    monsters += souls;

    if (settings.startupHealthAmmo) {
        health += kStartupHealth;
        ammoDamage += kStartupAmmoDamage;
    }

    MapTotals totals;
    totals.thingCount = thingCount;
    totals.monsterCount = wrapped(monsters);
    totals.bullets = wrapped(ammo[Bullets]);
    totals.shells = wrapped(ammo[Shells]);
    totals.rockets = wrapped(ammo[Rockets]);
    totals.cells = wrapped(ammo[Cells]);
    totals.health = wrapped(health);
    totals.armor = wrapped(armor);
    totals.ammoDamage = wrapped(ammoDamage);
    totals.monsterStrength = wrapped(strength);
    totals.lostSouls = wrapped(lostSouls);
    // With the startup health and no monsters this is 0 / 100 = 0. Without it, a map with monsters
    // but no health gives infinity.
    totals.healthRatio = ratio(totals.monsterStrength, totals.health);
    totals.ammoRatio = ratio(totals.monsterStrength, totals.ammoDamage);
    return totals;
}

}  // namespace korva
