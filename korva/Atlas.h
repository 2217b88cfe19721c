// korva's atlas: one self-contained HTML page with a summary table of every
// analysed map and, for each map, its figures on the five skill levels and
// an SVG picture of its lines, secret sectors and things, with a skill
// selector made of radio inputs and CSS alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korva/Document.h"
#include "korva/Tables.h"

namespace korva {

std::unique_ptr<KorvaDocument> makeAtlasDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                 const ThingTable& things);

// What the atlas of a file tells the index of a batch: the number of rows
// of its summary table and their totals, as the page shows them.  A file
// of a batch (AnalyzerSettings::batchFile) hands it over on standard
// output, where the page does not go, as one line once its page is
// complete or closed after a failure.
struct AtlasSummary {
    uint64_t maps = 0;
    TableRow totals{};

    bool operator==(const AtlasSummary&) const = default;
};

// The summary as that line, and read back from it; nothing from any other
// line.
std::string summaryLine(const AtlasSummary& summary);
std::optional<AtlasSummary> readSummaryLine(std::string_view line);

// The rules of the atlas's style that do not concern the pictures.
std::span<const std::string_view> atlasPageStyle();

}  // namespace korva
