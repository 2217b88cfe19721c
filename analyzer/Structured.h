// korva's structured output: one JSON document (RFC 8259) or one CSV table
// (RFC 4180) for the whole run, with the figures of all five skill levels
// of every analysed lump.  Written as the walk goes, a map at a time.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "DirectoryWalker.h"
#include "ReportOutput.h"
#include "Settings.h"
#include "Statistics.h"
#include "Tally.h"

namespace korva {

// The run's facts that the document starts with.
struct DocumentHead {
    std::string wad;  // the display name
    int32_t lumps = 0;
    AnalyzerSettings settings;
};

// The figures of one skill level of a map.
struct SkillFigures {
    int skill = 0;
    TallyTable table{};
    MapStatistics statistics;
};

class MapDocument : public FoundThings {
public:
    // A map's entry begins; the things of the searched type follow as
    // found() calls, then endMap or invalidMap.
    virtual void beginMap(const DocumentHead& head, const std::string& map, wad::LumpFormat format) = 0;
    virtual void endMap(int32_t records, std::span<const SkillFigures> skills) = 0;
    // A TEXTMAP that is not valid UDMF: records are the thing blocks closed.
    virtual void invalidMap(int32_t records, const std::string& error) = 0;
    // The end of a walk that read the header.
    virtual void finish(const DocumentHead& head) = 0;
};

std::unique_ptr<MapDocument> makeDocument(OutputFormat format, wad::ReportOutput& out);

// JSON string contents: " and \ escaped, bytes below 0x20, 0x7F and from
// 0x80 up as \u00XX (each byte read as Latin-1), so the document is ASCII.
std::string jsonEscaped(std::string_view text);

// A CSV field, quoted (quotes doubled) when it holds a comma, a quote, CR or LF.
std::string csvField(std::string_view text);

}  // namespace korva
