// korva's tables for wiki pages: one MediaWiki or GitHub-flavoured
// Markdown table with a row per analysed lump (the map, then the kills,
// items and secrets of skills 1-2, 3 and 4-5 under the /C rule) and a row
// of totals.
#pragma once

#include <memory>

#include "Document.h"

namespace korva {

enum class TableStyle { MediaWiki, Markdown };

std::unique_ptr<MapDocument> makeTableDocument(wad::ReportOutput& out, const DocumentHead& head, TableStyle style);

}  // namespace korva
