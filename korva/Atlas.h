// korva's atlas: one self-contained HTML page with a summary table of every
// analysed map and, for each map, its figures on the five skill levels and
// an SVG picture of its lines, secret sectors and things, with a skill
// selector made of radio inputs and CSS alone.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "korva/Document.h"
#include "korva/Tables.h"

namespace korva {

std::unique_ptr<KorvaDocument> makeAtlasDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                 const ThingTable& things);

// What the atlas of a file tells the index of a batch: the number of rows
// of its summary table and their totals, as the page shows them, so far.
struct AtlasSummary {
    uint64_t maps = 0;
    TableRow totals{};
};

// The atlas of a file whose summary goes into summary as its first walk
// tallies the maps.
std::unique_ptr<KorvaDocument> makeAtlasPage(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                             const ThingTable& things, AtlasSummary& summary);

// The rules of the atlas's style that do not concern the pictures.
std::span<const std::string_view> atlasPageStyle();

}  // namespace korva
