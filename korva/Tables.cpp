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
    TableDocument(wad::ReportOutput& out, const DocumentHead& head, TableStyle style)
        : StructuredDocument(out, head), style_(style) {}

    void archiveOpened(uint64_t) override {}
    void entrySkipped(const std::string&, const std::string&) override {}
    void entryDamaged(const std::string&) override {}

    void beginMap(const std::string& map, wad::MapFormat, const std::string&) override {
        start();
        map_ = cellText(map, style_);
    }
    void found(uint32_t, int32_t, int32_t) override {}

    void endMap(int32_t, std::span<const SkillFigures> skills) override { writeRow(map_, totals_.add(skills), false); }

    // A TEXTMAP that is not valid UDMF: its message in place of the figures.
    void invalidMap(int32_t, const std::string& error) override {
        if (style_ == TableStyle::MediaWiki) {
            out_.line("|-");
            out_.line(joined("| ", map_, " || colspan=\"", std::to_string(std::size(kTableColumns)), "\" | ",
                             cellText(error, style_)));
        } else {
            std::string line = joined("| ", map_, " | ", cellText(error, style_), " |");
            for (size_t c = 1; c < std::size(kTableColumns); ++c) line += " |";
            out_.line(line);
        }
    }

    void finish() override {
        start();
        writeRow(style_ == TableStyle::MediaWiki ? "Total" : "**Total**", totals_.totals(), true);
        if (style_ == TableStyle::MediaWiki) out_.line("|}");
    }

private:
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
    std::string map_;
    TableTotals totals_;
};

}  // namespace

std::unique_ptr<MapDocument> makeTableDocument(wad::ReportOutput& out, const DocumentHead& head, TableStyle style) {
    return std::make_unique<TableDocument>(out, head, style);
}

}  // namespace korva
