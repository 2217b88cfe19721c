/*
 * Writes one wiki table, in MediaWiki or Markdown markup, while the maps are being analysed.
 * beginMap stores the map's name, then either endMap writes a row of figures and adds them to the
 * running totals or invalidMap writes an error row. finish writes the totals row and must come
 * last. The heading is put out by whichever of beginMap and finish is called first.
 */
#include "Tables.h"

#include <array>
#include <string>
#include <string_view>

#include "WalkLines.h"

namespace korva {

namespace {

// Text put together piece by piece (GCC 12 warns, wrongly, of overlapping
// copies in chains of operator+ that start with a literal).
template <typename... Pieces>
std::string joined(const Pieces&... pieces) {
    std::string text;
    (text.append(pieces), ...);
    return text;
}

// A name in a cell: the characters that would end the cell are written as
// the markup allows.
std::string cellText(std::string_view text, TableStyle style) {
    // A bare pipe would start a new cell and a line break would end the row, so the pipe is
    // escaped and each CR or LF becomes a blank.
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

class TableDocument final : public MapDocument {
public:
    TableDocument(wad::ReportOutput& out, const DocumentHead& head, TableStyle style)
        : out_(out), head_(head), style_(style) {}

    // endMap picks figures by skill number, so it needs all five levels in skill order.
    SkillSet skillSet() const override { return SkillSet::EverySkill; }
    bool wantsTallies() const override { return true; }
    // A document keeps standard output to itself: its messages go to
    // standard error.
    void notWad() override { wad::writeNotWadError(out_, head_.wad); }
    // The table has no place for these events, nor for found things, so their handlers do nothing.
    void wadIdentified() override {}
    void lumpCountRead(int32_t) override {}
    void mapMarker(const std::string&) override {}
    void archiveOpened(uint64_t) override {}
    void entrySkipped(const std::string&, const std::string&) override {}
    void entryDamaged(const std::string&) override {}

    // The name is escaped once here and kept until the row is written, after the tally is done.
    void beginMap(const std::string& map, wad::MapFormat, const std::string&) override {
        start();
        map_ = cellText(map, style_);
    }
    void found(uint32_t, int32_t, int32_t) override {}

    void endMap(int32_t, std::span<const SkillFigures> skills) override {
        std::array<int32_t, std::size(kTableColumns)> row{};
        for (size_t c = 0; c < std::size(kTableColumns); ++c) {
            // A column names a skill and a member of SkillFigures. Skill 3 is read from skills[2],
            // through the member pointer in value.
            row[c] = skills[static_cast<size_t>(kTableColumns[c].skill - 1)].*kTableColumns[c].value;
            // Added as unsigned so that an overflowing total wraps and is not undefined behaviour.
            totals_[c] = static_cast<int32_t>(static_cast<uint32_t>(totals_[c]) + static_cast<uint32_t>(row[c]));
        }
        writeRow(map_, row, false);
    }

    // A TEXTMAP that is not valid UDMF: its message in place of the figures.
    void invalidMap(int32_t, const std::string& error) override {
        // The totals are left alone. MediaWiki lets the message span all the number columns.
        if (style_ == TableStyle::MediaWiki) {
            out_.line("|-");
            out_.line(joined("| ", map_, " || colspan=\"", std::to_string(std::size(kTableColumns)), "\" | ",
                             cellText(error, style_)));
        } else {
            std::string line = joined("| ", map_, " | ", cellText(error, style_), " |");
            // Markdown has no spanning cells: the message takes the first number column and the
            // loop, starting at 1, adds an empty cell for each of the others.
            for (size_t c = 1; c < std::size(kTableColumns); ++c) line += " |";
            out_.line(line);
        }
    }

    void finish() override {
        // If no map was begun, this still gives a complete table: the heading and a totals row of
        // zeros.
        start();
        writeRow(style_ == TableStyle::MediaWiki ? "Total" : "**Total**", totals_, true);
        if (style_ == TableStyle::MediaWiki) out_.line("|}");
    }

private:
    // Safe to call repeatedly, as started_ lets only the first call write.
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
        // The colon at the right of the later rules aligns the number columns to the right.
        std::string rule = "|---|";
        for (const TableColumn& column : kTableColumns) {
            heading.append(" ").append(column.heading).append(" |");
            rule += "---:|";
        }
        out_.line(heading);
        out_.line(rule);
    }

    // For a map MAP01 with figures 10 and 4, Markdown gives | MAP01 | 10 | 4 | on one line, while
    // MediaWiki gives a |- line followed by | MAP01 || 10 || 4.
    void writeRow(const std::string& name, const std::array<int32_t, std::size(kTableColumns)>& row, bool total) {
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

    // Held by reference, so the output must outlive the document.
    wad::ReportOutput& out_;
    DocumentHead head_;
    TableStyle style_;
    bool started_ = false;
    std::string map_;
    std::array<int32_t, std::size(kTableColumns)> totals_{};
};

}  // namespace

std::unique_ptr<MapDocument> makeTableDocument(wad::ReportOutput& out, const DocumentHead& head, TableStyle style) {
    return std::make_unique<TableDocument>(out, head, style);
}

}  // namespace korva
