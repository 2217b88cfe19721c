// The figures derived from a map's counts: ammunition, health and armor
// totals, ammunition damage, monster strength and count, and two ratios.
#pragma once

#include <cstdint>

#include "korva/Settings.h"
#include "rules/ThingTable.h"

namespace korva {

struct MapTotals {
    int32_t thingCount = 0;  // the lump's records
    int32_t monsterCount = 0;
    int32_t bullets = 0, shells = 0, rockets = 0, cells = 0;
    int32_t health = 0, armor = 0;
    int32_t ammoDamage = 0;
    int32_t monsterStrength = 0;
    // The lost souls with those of the pain elementals (/P each), as the
    // report shows them.
    int32_t lostSouls = 0;
    double healthRatio = 0.0;
    double ammoRatio = 0.0;
};

// The totals of one tally.  All integer arithmetic wraps modulo 2^32.  The
// monsters are the kinds the table marks as monsters, each adding its hit
// points to the monster strength.
//
// doubleAmmo doubles the four ammunition totals after the dropped
// ammunition is added, as the game does on skills 1 and 5.
//
// A ratio over a zero denominator is 0 when its numerator is 0 as well, and
// otherwise an infinity with the numerator's sign.
MapTotals computeMapTotals(const ThingCounts& counts, const ThingTable& table, const AnalyzerSettings& settings,
                           int32_t thingCount, bool doubleAmmo);

// A kind's count as the report and the documents show it: the lost souls
// with the pain elementals' souls, every other kind as counted.
inline int32_t shownCount(const ThingCounts& counts, const MapTotals& totals, ThingKind kind) {
    return kind == LostSouls ? totals.lostSouls : counts[kind];
}

}  // namespace korva
