// The text report, korva's default document: the file's header lines, each
// map's heading and find-item lines, and its report at detail levels 1 to 5.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "frame/ReportOutput.h"
#include "korva/Document.h"
#include "korva/Settings.h"
#include "korva/Statistics.h"
#include "rules/ThingTable.h"

namespace korva {

// Fixed point with five decimals, from the first 12 significant digits of
// the value's exact decimal expansion, rounded half away from zero at the
// fifth decimal and never to more than 11 significant digits.  An infinite
// ratio (a zero denominator) is "infinite", or "-infinite".
std::string formatRatio(double value);

// label, ":", blanks up to column 24, the count; nothing for a count of 0 or less.
void writeCountLine(wad::ReportOutput& out, std::string_view label, int32_t count);

// The report of one map for the figures of the report's skill level, the
// kinds named by the table.
void writeMapReport(wad::ReportOutput& out, const SkillFigures& figures, const AnalyzerSettings& settings,
                    const ThingTable& table);

std::unique_ptr<KorvaDocument> makeTextDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                const ThingTable& things);

}  // namespace korva
