/*
 * Turns a map's raw counts into totals, a monster count and two difficulty ratios. The work is
 * driven by constant tables that give what one item or monster contributes, and the results go
 * back into slots of the same table as the counts. The steps of computeMapStatistics build on each
 * other through those slots: ammunition, drops, doubling, damage, health, lost souls, strength,
 * startup values and last the ratios.
 */
#include "Statistics.h"

#include <limits>

namespace korva {

namespace {

// Counts are read and written as unsigned 32-bit values so that every sum
// and product wraps without signed overflow.
uint32_t get(const TallyTable& table, TallySlot slot) { return static_cast<uint32_t>(table[slot]); }
void set(TallyTable& table, TallySlot slot, uint32_t value) { table[slot] = static_cast<int32_t>(value); }

// The amounts are for a single item, and one row can feed several totals: a backpack adds 10
// bullets, 4 shells, 1 rocket and 20 cells.
struct AmmoRow {
    TallySlot slot;
    uint32_t bullets, shells, rockets, cells;
};

// The ammunition each item or weapon holds.
constexpr AmmoRow kAmmoRows[] = {
    {BulletBoxes, 50, 0, 0, 0}, {BulletClips, 10, 0, 0, 0},  {ShellBoxes, 0, 20, 0, 0},   {FourShells, 0, 4, 0, 0},
    {RocketBoxes, 0, 0, 5, 0},  {SingleRockets, 0, 0, 1, 0}, {EnergyPacks, 0, 0, 0, 100}, {EnergyCells, 0, 0, 0, 20},
    {Shotguns, 0, 8, 0, 0},     {SuperShotguns, 0, 8, 0, 0}, {Chainguns, 20, 0, 0, 0},    {RocketLaunchers, 0, 0, 2, 0},
    {PlasmaGuns, 0, 0, 0, 40},  {Bfg9000s, 0, 0, 0, 40},     {Backpacks, 10, 4, 1, 20},
};

struct DropRow {
    TallySlot monster;
    TallySlot total;
    uint32_t coefficient;
};

// The ammunition killed monsters drop.
constexpr DropRow kDropRows[] = {
    {Troopers, TotalBullets, 5},
    {SsSoldiers, TotalBullets, 5},
    {HeavyWeaponDudes, TotalBullets, 10},
    {Sergeants, TotalShells, 4},
};

// Turns an ammunition total into damage. A total of 20 shells is worth 140 if a shotgun or super
// shotgun is on the map, and nothing otherwise.
struct DamageTerm {
    TallySlot total;
    uint32_t damage;
    // The term counts when one of the weapons is on the map; a term
    // without weapons (bullets) always counts.
    size_t weaponCount;
    // Only the first weaponCount entries are read; the rest are filler.
    TallySlot weapons[2];
};

constexpr DamageTerm kDamageTerms[] = {
    {TotalBullets, 1, 0, {}},
    {TotalShells, 7, 2, {Shotguns, SuperShotguns}},
    {TotalRockets, 20, 1, {RocketLaunchers}},
    {TotalCells, 2, 2, {PlasmaGuns, Bfg9000s}},
};

struct HealthRow {
    TallySlot slot;
    uint32_t health, armor;
};

constexpr HealthRow kHealthRows[] = {
    {Stimpaks, 10, 0},   {Medikits, 25, 0},       {HealthPotions, 1, 0}, {SpiritualArmor, 0, 1}, {GreenArmor, 0, 100},
    {BlueArmor, 0, 200}, {Megaspheres, 200, 200}, {SoulSpheres, 100, 0}, {BerserkPacks, 100, 0},
};

struct MonsterRow {
    TallySlot slot;
    uint32_t strength;
};

// These rows define both strength and the monster count, so a monster left out of them would be
// missing from both.
constexpr MonsterRow kMonsterRows[] = {
    {Troopers, 2},       {Sergeants, 3},      {Imps, 6},          {SsSoldiers, 5},      {HeavyWeaponDudes, 7},
    {Demons, 14},        {Spectres, 14},      {LostSouls, 10},    {Cacodemons, 36},     {HellKnights, 50},
    {BaronsOfHell, 100}, {Arachnotrons, 50},  {ArchViles, 70},    {PainElementals, 40}, {Revenants, 30},
    {Mancubi, 60},       {Spiderdemons, 300}, {Cyberdemons, 400},
};

constexpr uint32_t kStartupHealth = 100;
constexpr uint32_t kStartupAmmoDamage = 50;

bool counts(const TallyTable& table, const DamageTerm& term) {
    if (term.weaponCount == 0) return true;
    for (size_t i = 0; i < term.weaponCount; ++i)
        if (table[term.weapons[i]] > 0) return true;
    return false;
}

// The arguments are signed, so a total that wrapped past the 32-bit signed range enters as a
// negative number. The zero cases are settled here and no NaN arises.
double ratio(int32_t numerator, int32_t denominator) {
    if (denominator != 0) return static_cast<double>(numerator) / static_cast<double>(denominator);
    if (numerator == 0) return 0.0;
    const double infinity = std::numeric_limits<double>::infinity();
    return numerator < 0 ? -infinity : infinity;
}

}  // namespace

bool doublesAmmo(const AnalyzerSettings& settings) {
    return !settings.allSkills && (settings.skillLevel == 1 || settings.skillLevel == 5);
}

// Two troopers and one bullet clip, with drops and startup values on and no doubling: 10 + 2 * 5 =
// 20 bullets, ammunition damage 20 + 50 = 70, health 100 and strength 4. The ratios are 4 / 100 =
// 0.04 and 4 / 70, about 0.057.
MapStatistics computeMapStatistics(TallyTable& table, const AnalyzerSettings& settings, int32_t thingCount,
                                   bool doubleAmmo) {
    uint32_t bullets = 0, shells = 0, rockets = 0, cells = 0;
    for (const AmmoRow& row : kAmmoRows) {
        const uint32_t count = get(table, row.slot);
        bullets += count * row.bullets;
        shells += count * row.shells;
        rockets += count * row.rockets;
        cells += count * row.cells;
    }
    set(table, TotalBullets, bullets);
    set(table, TotalShells, shells);
    set(table, TotalRockets, rockets);
    set(table, TotalCells, cells);

    // Drops are added to the stored totals, so those must have been set from the pickups first.
    if (settings.ammoFromMonsters) {
        for (const DropRow& row : kDropRows)
            set(table, row.total, get(table, row.total) + get(table, row.monster) * row.coefficient);
    }

    // Skills 1 and 5 give twice the ammunition of every pickup.
    if (doubleAmmo) {
        for (const TallySlot total : {TotalBullets, TotalShells, TotalRockets, TotalCells})
            set(table, total, get(table, total) * 2);
    }

    // Comes after the doubling, so damage is doubled along with the ammunition.
    uint32_t ammoDamage = 0;
    for (const DamageTerm& term : kDamageTerms)
        if (counts(table, term)) ammoDamage += get(table, term.total) * term.damage;
    set(table, TotalAmmoDamage, ammoDamage);

    uint32_t health = 0, armor = 0;
    for (const HealthRow& row : kHealthRows) {
        health += get(table, row.slot) * row.health;
        armor += get(table, row.slot) * row.armor;
    }
    set(table, TotalHealth, health);
    set(table, TotalArmor, armor);

    // The souls per pain elemental widen with zero bits.
    const uint32_t souls = settings.painElementalSouls;
    set(table, LostSouls, get(table, LostSouls) + souls * get(table, PainElementals));

    // Summed after LostSouls was raised, so the extra souls count as monsters. Three pain
    // elementals with 2 souls each and no other monsters give 3 * 40 + 6 * 10 = 180 strength and 9
    // monsters. A second call on the same table would add the souls again.
    uint32_t strength = 0, monsters = 0;
    for (const MonsterRow& row : kMonsterRows) {
        strength += get(table, row.slot) * row.strength;
        monsters += get(table, row.slot);
    }
    set(table, TotalMonsterStrength, strength);

    // Added last, so the startup values are not doubled and do not show in the bullet total.
    // Without them, a map that has no health items divides by zero health.
    if (settings.startupHealthAmmo) {
        set(table, TotalHealth, get(table, TotalHealth) + kStartupHealth);
        set(table, TotalAmmoDamage, get(table, TotalAmmoDamage) + kStartupAmmoDamage);
    }

    MapStatistics statistics;
    statistics.thingCount = thingCount;
    statistics.monsterCount = static_cast<int32_t>(monsters);
    statistics.healthRatio = ratio(table[TotalMonsterStrength], table[TotalHealth]);
    statistics.ammoRatio = ratio(table[TotalMonsterStrength], table[TotalAmmoDamage]);
    return statistics;
}

}  // namespace korva
