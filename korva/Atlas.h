// korva's atlas: one self-contained HTML page with a summary table of every
// analysed map and, for each map, its figures on the five skill levels and
// an SVG picture of its lines, secret sectors and things, with a skill
// selector made of radio inputs and CSS alone.
#pragma once

#include <memory>

#include "korva/Document.h"

namespace korva {

std::unique_ptr<KorvaDocument> makeAtlasDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                 const ThingTable& things);

}  // namespace korva
