#include "korva/Tables.h"

#include <array>
#include <string>
#include <string_view>

namespace korva {

namespace {

// A name in a cell: the characters that would end the cell are written as
// the markup allows.
std::string cellText(std::string_view text, TableStyle style) {
    std::string cell;
    for (const char c : text) {
        if (c == '|')
            cell += style == TableStyle::Markdown ? "\\|" : "&#124;";
        else if (c == '\r' || c == '\n')
            cell += ' ';
        else
            cell += c;
    }
    return cell;
}

class TableDocument final : public StructuredDocument {
public:
    TableDocument(wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things, TableStyle style)
        : StructuredDocument(out, settings, things), style_(style) {}

    void beginMap(const wad::RunFile&, const wad::MapHead&) override { start(); }

    // The rows of a PK3 entry's maps are held until the entry ends: a
    // damaged entry's maps keep their figures, their name marked.
    void endMap(const wad::RunFile&, const wad::MapValue<MapFigures>& map) override {
        HeldRow row{cellText(map.head.name, style_), std::string(map.error), {}};
        if (map.valid()) row.figures = totals_.add(map.figures.skills);
        held_.map(map.head.entry, std::move(row));
    }

    void fileNote(const wad::RunFile&, const wad::FileNote& note) override { held_.note(note); }
    void endWalk(const wad::RunFile&, int) override { held_.end(); }

    void endFile(const wad::RunFile&) override {
        start();
        writeRow(style_ == TableStyle::MediaWiki ? "Total" : "**Total**", totals_.totals(), true);
        if (style_ == TableStyle::MediaWiki) out_.line("|}");
    }

private:
    struct HeldRow {
        std::string name;  // as a cell
        std::string error;
        TableRow figures;
    };

    void writeHeld(const HeldRow& row, bool damaged) {
        if (!row.error.empty())
            writeInvalid(row.name, damaged ? wad::kDamagedData : std::string_view(row.error));
        else if (damaged)
            writeRow(joined(row.name, " (", wad::kDamagedData, ")"), row.figures, false);
        else
            writeRow(row.name, row.figures, false);
    }

    // A TEXTMAP that is not valid UDMF: its message in place of the figures.
    void writeInvalid(const std::string& name, std::string_view error) {
        if (style_ == TableStyle::MediaWiki) {
            out_.line("|-");
            out_.line(joined("| ", name, " || colspan=\"", std::to_string(std::size(kTableColumns)), "\" | ",
                             cellText(error, style_)));
        } else {
            std::string line = joined("| ", name, " | ", cellText(error, style_), " |");
            for (size_t c = 1; c < std::size(kTableColumns); ++c) line += " |";
            out_.line(line);
        }
    }

    void start() {
        if (started_) return;
        started_ = true;
        if (style_ == TableStyle::MediaWiki) {
            out_.line("{| class=\"wikitable sortable\"");
            std::string heading = "! Map";
            for (const TableColumn& column : kTableColumns) heading.append(" !! ").append(column.heading);
            out_.line(heading);
            return;
        }
        std::string heading = "| Map |";
        std::string rule = "|---|";
        for (const TableColumn& column : kTableColumns) {
            heading.append(" ").append(column.heading).append(" |");
            rule += "---:|";
        }
        out_.line(heading);
        out_.line(rule);
    }

    void writeRow(const std::string& name, const TableRow& row, bool total) {
        std::string line;
        if (style_ == TableStyle::MediaWiki) {
            out_.line("|-");
            // The totals row is a heading row, which a sortable table keeps last.
            const char* mark = total ? "! " : "| ";
            const char* between = total ? " !! " : " || ";
            line = joined(mark, name);
            for (const int32_t value : row) line.append(between).append(std::to_string(value));
        } else {
            line = joined("| ", name, " |");
            for (const int32_t value : row) line.append(" ").append(std::to_string(value)).append(" |");
        }
        out_.line(line);
    }

    TableStyle style_;
    bool started_ = false;
    TableTotals totals_;
    wad::EntryMaps<HeldRow> held_{[this](const HeldRow& held, bool damaged) { writeHeld(held, damaged); }};
};

}  // namespace

std::unique_ptr<KorvaDocument> makeTableDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                 const ThingTable& things, TableStyle style) {
    return std::make_unique<TableDocument>(out, settings, things, style);
}

}  // namespace korva
