// korva's structured output: one JSON document (RFC 8259) or one CSV table
// (RFC 4180) for the whole run, with the figures of all five skill levels
// of every analysed lump.  Written as the walk goes, a map at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "frame/TextEscape.h"
#include "korva/Document.h"

namespace korva {

std::unique_ptr<KorvaDocument> makeJsonDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                const ThingTable& things);
std::unique_ptr<KorvaDocument> makeCsvDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                               const ThingTable& things);

// The CSV table's header line, without its line end; a PK3's names the
// entry after the map.
std::string csvHeader(const ThingTable& things, bool archive);

using wad::csvField;

}  // namespace korva
