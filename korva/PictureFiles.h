// korva's picture files (/Osvg): with /R naming a folder (made when
// missing), one standalone SVG document per map, its drawing the atlas's on
// one skill (korva/MapDrawing.h), named from the map's name.
#pragma once

#include <memory>

#include "korva/Document.h"

namespace korva {

std::unique_ptr<KorvaDocument> makePictureFiles(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                const ThingTable& things);

}  // namespace korva
