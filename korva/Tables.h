// korva's tables for wiki pages: one MediaWiki or GitHub-flavoured
// Markdown table with a row per analysed lump (the map, then the kills,
// items and secrets of skills 1-2, 3 and 4-5 under the /C rule) and a row
// of totals.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "korva/Document.h"

namespace korva {

// The columns of the tables (and of the atlas's summary): the kills, items
// and secrets of skills 1-2, 3 and 4-5.  In the DOOM and Hexen formats
// skills 1 and 2 count the same things, and so do 4 and 5; skill 1 and
// skill 4 (UV) stand for them.
struct TableColumn {
    std::string_view heading;
    int skill;
    int32_t SkillFigures::*value;
};

inline constexpr TableColumn kTableColumns[] = {
    {"Kills (1-2)", 1, &SkillFigures::kills},     {"Items (1-2)", 1, &SkillFigures::items},
    {"Secrets (1-2)", 1, &SkillFigures::secrets}, {"Kills (3)", 3, &SkillFigures::kills},
    {"Items (3)", 3, &SkillFigures::items},       {"Secrets (3)", 3, &SkillFigures::secrets},
    {"Kills (4-5)", 4, &SkillFigures::kills},     {"Items (4-5)", 4, &SkillFigures::items},
    {"Secrets (4-5)", 4, &SkillFigures::secrets},
};

using TableRow = std::array<int32_t, std::size(kTableColumns)>;

// The cells of each map's row and the totals row.
class TableTotals {
public:
    // The map's row from its five skill levels, added to the totals (the
    // sums wrap modulo 2^32).
    TableRow add(std::span<const SkillFigures> skills) {
        TableRow row{};
        for (size_t c = 0; c < std::size(kTableColumns); ++c) {
            row[c] = skills[static_cast<size_t>(kTableColumns[c].skill - 1)].*kTableColumns[c].value;
            totals_[c] = static_cast<int32_t>(static_cast<uint32_t>(totals_[c]) + static_cast<uint32_t>(row[c]));
        }
        return row;
    }
    const TableRow& totals() const { return totals_; }

private:
    TableRow totals_{};
};

enum class TableStyle { MediaWiki, Markdown };

std::unique_ptr<KorvaDocument> makeTableDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                 const ThingTable& things, TableStyle style);

// The joining of a batch's tables (/B): one table with a File column first.
std::unique_ptr<wad::BatchJoiner> tableJoiner(wad::ReportOutput& out, TableStyle style);

}  // namespace korva
