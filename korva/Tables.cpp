#include "korva/Tables.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

namespace {

// Text in a cell: the characters that would end the cell are written as
// the markup allows, a line end as a space.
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

// Whether a name is letters and digits alone, which no markup reads.
bool plainWord(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// A name as people wrote it, whatever the markup would make of it: in a
// wiki table inside <nowiki> (a name of letters and digits alone stays as
// it is), where "|" is "&#124;" and the references that nowiki still reads
// ("&", and "<" that could end it) are written as references too; in
// Markdown with a backslash before each character the markup reads.  A
// line end is a space.
std::string nameText(std::string_view name, TableStyle style) {
    const bool wiki = style == TableStyle::MediaWiki;
    if (wiki && plainWord(name)) return std::string(name);
    constexpr std::string_view kMarkdownSpecial = "\\*_`[]<>#|";
    std::string cell = wiki ? "<nowiki>" : "";
    for (const char c : name) {
        if (c == '\r' || c == '\n')
            cell += ' ';
        else if (wiki && c == '|')
            cell += "&#124;";
        else if (wiki && c == '&')
            cell += "&amp;";
        else if (wiki && c == '<')
            cell += "&lt;";
        else if (!wiki && kMarkdownSpecial.find(c) != std::string_view::npos)
            cell.append(1, '\\').append(1, c);
        else
            cell += c;
    }
    if (wiki) cell += "</nowiki>";
    return cell;
}

// The lines that open a table: the wiki's table start and heading row, or
// Markdown's heading row and its rule.
std::vector<std::string> tableHead(TableStyle style) {
    if (style == TableStyle::MediaWiki) {
        std::string heading = "! Map";
        for (const TableColumn& column : kTableColumns) heading.append(" !! ").append(column.heading);
        return {"{| class=\"wikitable sortable\"", heading};
    }
    std::string heading = "| Map |";
    std::string rule = "|---|";
    for (const TableColumn& column : kTableColumns) {
        heading.append(" ").append(column.heading).append(" |");
        rule += "---:|";
    }
    return {heading, rule};
}

class TableDocument final : public StructuredDocument {
public:
    TableDocument(wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things, TableStyle style)
        : StructuredDocument(out, settings, things), style_(style) {}

    void beginMap(const wad::RunFile&, const wad::MapHead&) override { start(); }

    // The rows of a PK3 entry's maps are held until the entry ends: a
    // damaged entry's maps keep their figures, their name marked.
    void endMap(const wad::RunFile&, const wad::MapValue<MapFigures>& map) override {
        HeldRow row{nameText(map.head.name, style_), std::string(map.error), {}};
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
        for (const std::string& line : tableHead(style_)) out_.line(line);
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

// A batch's one table: each file's rows with the file first, in the row's
// own mark; a file's message (what failed) as a row of its own.
class TableJoiner final : public wad::BatchJoiner {
public:
    TableJoiner(wad::ReportOutput& out, TableStyle style) : out_(out), style_(style), head_(tableHead(style)) {}

    void begin() override {
        if (style_ == TableStyle::MediaWiki) {
            out_.line(head_[0]);
            out_.line("! File !! " + head_[1].substr(2));
        } else {
            out_.line("| File " + head_[0]);
            out_.line("|---" + head_[1]);
        }
    }
    void file(wad::BatchPart& part) override {
        const std::string file = nameText(part.path, style_);
        if (part.empty()) {
            if (part.failed) writeMessage(file, part.message);
            return;
        }
        part.forEachLine([&](std::string_view line) {
            if (line == head_[0] || line == head_[1] || line == "|}") return;
            const bool wiki = style_ == TableStyle::MediaWiki;
            if (line == "|-" && wiki) {
                out_.line(line);
            } else if (line.starts_with("| ")) {
                out_.line(joined("| ", file, wiki ? " || " : " | ", line.substr(2)));
            } else if (line.starts_with("! ") && wiki) {
                out_.line(joined("! ", file, " !! ", line.substr(2)));
            } else {
                writeMessage(file, line);
            }
        });
    }
    void end(const wad::BatchSummary&) override {
        if (style_ == TableStyle::MediaWiki) out_.line("|}");
    }

private:
    // A line that is no row, or the message of a file that wrote no table,
    // in place of the map and its figures.
    void writeMessage(const std::string& file, std::string_view message) {
        if (style_ == TableStyle::MediaWiki) {
            out_.line("|-");
            out_.line(joined("| ", file, " || colspan=\"", std::to_string(std::size(kTableColumns) + 1), "\" | ",
                             cellText(message, style_)));
        } else {
            std::string line = joined("| ", file, " | ", cellText(message, style_), " |");
            for (size_t c = 0; c < std::size(kTableColumns); ++c) line += " |";
            out_.line(line);
        }
    }

    wad::ReportOutput& out_;
    TableStyle style_;
    std::vector<std::string> head_;
};

}  // namespace

std::unique_ptr<wad::BatchJoiner> tableJoiner(wad::ReportOutput& out, TableStyle style) {
    return std::make_unique<TableJoiner>(out, style);
}

std::unique_ptr<KorvaDocument> makeTableDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                 const ThingTable& things, TableStyle style) {
    return std::make_unique<TableDocument>(out, settings, things, style);
}

}  // namespace korva
