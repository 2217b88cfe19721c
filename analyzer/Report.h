// The report printed for each analysed map, at detail levels 1 to 5.
#pragma once

#include <string>
#include <string_view>

#include "ReportOutput.h"
#include "Settings.h"
#include "Statistics.h"
#include "Tally.h"

namespace korva {

// Fixed point with five decimals, from the first 12 significant digits of
// the value's exact decimal expansion, rounded half away from zero at the
// fifth decimal and never to more than 11 significant digits.  An infinite
// ratio (a zero denominator) is "infinite", or "-infinite".
std::string formatRatio(double value);

// label, ":", blanks up to column 24, the count; nothing for a count of 0 or less.
void writeCountLine(wad::ReportOutput& out, std::string_view label, TallySlot slot, const TallyTable& table);

void writeMapReport(wad::ReportOutput& out, const TallyTable& table, const MapStatistics& statistics,
                    const AnalyzerSettings& settings);

}  // namespace korva
