// The figures derived from a map's tally: ammunition, health and armor
// totals, ammunition damage, monster strength and count, and two ratios.
#pragma once

#include <cstdint>

#include "Settings.h"
#include "Tally.h"

namespace korva {

struct MapStatistics {
    int32_t thingCount = 0;
    int32_t monsterCount = 0;
    double healthRatio = 0.0;
    double ammoRatio = 0.0;
};

// Writes the derived totals into the table, adds the pain elementals' lost
// souls to LostSouls in place, and returns the map's statistics.  Runs once
// per tally.  All integer arithmetic wraps modulo 2^32.
//
// doubleAmmo doubles the four ammunition totals after the dropped
// ammunition is added, as the game does on skills 1 and 5.
//
// A ratio over a zero denominator is 0 when its numerator is 0 as well, and
// otherwise an infinity with the numerator's sign.
MapStatistics computeMapStatistics(TallyTable& table, const AnalyzerSettings& settings, int32_t thingCount,
                                   bool doubleAmmo = false);

// Whether a text report doubles the ammunition: /L1 or /L5, without /S.
bool doublesAmmo(const AnalyzerSettings& settings);

}  // namespace korva
