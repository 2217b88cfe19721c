#include "korva/Atlas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/TextEscape.h"
#include "korva/Korva.h"
#include "korva/MapPicture.h"
#include "korva/Report.h"
#include "korva/Tables.h"

namespace korva {

namespace {

// The page's style.  A mark is shown when the radio input of one of its
// skills is checked; multiplayer-only things only with /N.
constexpr std::string_view kStyle[] = {
    "body{font-family:sans-serif;margin:1em 2em;color:#202020;background:#fff}",
    "table{border-collapse:collapse;margin:0.5em 0}",
    "th,td{border:1px solid #c8c8c8;padding:0.15em 0.5em}",
    "td{text-align:right}",
    "td.text{text-align:left}",
    "section.map{border-top:2px solid #404040;margin-top:1.5em}",
    ".pick{margin-right:0.5em}",
    "label{margin-right:0.8em}",
    "svg.pic{display:block;width:100%;max-width:1200px;height:auto;max-height:85vh;background:#fbfaf5;"
    "margin-top:0.5em}",
    ".pic path{fill:none;vector-effect:non-scaling-stroke;stroke-linecap:round}",
    ".pic .one{stroke:#202020;stroke-width:1.5px}",
    ".pic .two{stroke:#a8a8a8;stroke-width:1px}",
    ".pic .secret{stroke:#e000e0;stroke-width:3px}",
    ".pic text{fill:#a000a0;font-weight:bold;text-anchor:middle;dominant-baseline:central;paint-order:stroke;"
    "stroke:#fbfaf5;stroke-width:3px;vector-effect:non-scaling-stroke}",
    ".pic .m{display:none;stroke:#000;stroke-width:0.5px;vector-effect:non-scaling-stroke}",
    ".k1:checked~.pic .s1,.k2:checked~.pic .s2,.k3:checked~.pic .s3,.k4:checked~.pic .s4,"
    ".k5:checked~.pic .s5{display:inline}",
    ".legend span{display:inline-block;margin-right:1em}",
    ".legend i{display:inline-block;width:0.8em;height:0.8em;margin-right:0.3em;border:1px solid #000;"
    "border-radius:50%}",
    ".legend i.square{border-radius:0}",
    ".legend i.line{height:0;border:0;border-top:3px solid #e000e0;border-radius:0;vertical-align:middle}",
};

constexpr std::string_view kHideMultiplayer = ".pic .net{display:none!important}";

// The class of each mark kind (MarkKind order), its colour, whether it is
// drawn as a square (the keys) rather than a dot, and its legend.
struct MarkStyle {
    std::string_view cssClass;
    std::string_view colour;
    bool square;
    std::string_view legend;
};
constexpr MarkStyle kMarkStyles[] = {
    {"monster", "#e00000", false, "monsters"},  {"ammo", "#c88000", false, "ammunition and weapons"},
    {"health", "#00b040", false, "health"},     {"armor", "#3070c0", false, "armor"},
    {"powerup", "#00c0c0", false, "power-ups"}, {"key-blue", "#0030ff", true, "blue keys"},
    {"key-red", "#ff2020", true, "red keys"},   {"key-yellow", "#ffd800", true, "yellow keys"},
};
static_assert(std::size(kMarkStyles) == static_cast<size_t>(MarkKind::YellowKey) + 1);
constexpr std::string_view kLineClasses[kLineKinds] = {"one", "two", "secret"};  // LineKind order
constexpr LineKind kLineOrder[kLineKinds] = {LineKind::TwoSided, LineKind::OneSided, LineKind::Secret};

// The rows of a map's five-skill table.
struct FigureRow {
    std::string_view heading;
    std::string (*text)(const SkillFigures& figures);
};
constexpr FigureRow kFigureRows[] = {
    {"Monsters", [](const SkillFigures& f) { return std::to_string(f.totals.monsterCount); }},
    {"Kills", [](const SkillFigures& f) { return std::to_string(f.kills); }},
    {"Items", [](const SkillFigures& f) { return std::to_string(f.items); }},
    {"Secrets", [](const SkillFigures& f) { return std::to_string(f.secrets); }},
    {"Monster strength", [](const SkillFigures& f) { return std::to_string(f.totals.monsterStrength); }},
    {"Ammo damage", [](const SkillFigures& f) { return std::to_string(f.totals.ammoDamage); }},
    {"Health", [](const SkillFigures& f) { return std::to_string(f.totals.health); }},
    {"Armor", [](const SkillFigures& f) { return std::to_string(f.totals.armor); }},
    {"Hitpoints/Health ratio", [](const SkillFigures& f) { return formatRatio(f.totals.healthRatio); }},
    {"Hitpoints/Ammo ratio", [](const SkillFigures& f) { return formatRatio(f.totals.ammoRatio); }},
};

// The margin around a picture, in map units.
constexpr double kMargin = 64.0;

// A coordinate in the SVG: an integer as it is, any other value to two
// decimals without trailing zeros, and a value of 10^15 or more in
// exponent form.
void appendNumber(std::string& text, double value) {
    char digits[64];
    std::to_chars_result printed{};
    const bool large = !(std::fabs(value) < 1e15);
    if (large)
        printed = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 12);
    else if (value == std::trunc(value))
        printed = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value));
    else
        printed = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    std::string_view number(digits, static_cast<size_t>(printed.ptr - digits));
    if (!large && number.find('.') != std::string_view::npos) {
        while (number.back() == '0') number.remove_suffix(1);
        if (number.back() == '.') number.remove_suffix(1);
    }
    if (number == "-0") number = "0";
    text.append(number);
}

// "skill 3", "skills 3-5", "skills 1-2, 4-5"; "no skill".
std::string skillsText(uint8_t skills) {
    std::string ranges;
    int count = 0;
    for (int skill = 1; skill <= 5; ++skill) {
        if (!(skills & skillBit(skill))) continue;
        int last = skill;
        while (last < 5 && (skills & skillBit(last + 1))) ++last;
        if (!ranges.empty()) ranges += ", ";
        ranges += std::to_string(skill);
        if (last > skill) ranges.append("-").append(std::to_string(last));
        count += last - skill + 1;
        skill = last;
    }
    if (count == 0) return "no skill";
    return (count == 1 ? "skill " : "skills ") + ranges;
}

// An id for a map's section: "map-" and the name, with every character but
// letters, digits, "-", "_" and "." as "_"; a name met before gets "~2",
// "~3" and so on, which no name gives.  Both walks of the file make the
// same ids in the same order.
class SectionIds {
public:
    std::string next(std::string_view name) {
        std::string id = "map-";
        for (const char c : name) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                               c == '_' || c == '.';
            id += plain ? c : '_';
        }
        if (id == "map-") id += "_";
        const uint32_t seen = seen_[id]++;
        if (seen > 0) id.append("~").append(std::to_string(seen + 1));
        return id;
    }
    void clear() { seen_.clear(); }

private:
    std::map<std::string, uint32_t> seen_;  // by name as written in the id
};

// The first walk writes the summary table, a row as each map is tallied;
// the second writes each map's section.
class AtlasDocument final : public StructuredDocument {
public:
    AtlasDocument(wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things)
        : StructuredDocument(out, settings, things) {}

    // The second walk draws the maps.
    MapNeeds needs() const override { return {SkillSet::EverySkill, true, !summary_}; }
    int walks() const override { return 2; }
    void beginWalk(const wad::RunFile& file, int walk) override {
        mapNumber_ = 0;
        if (walk == 1) return;
        start(file);
        endSummary();
        summary_ = false;
        ids_.clear();
    }
    // A damaged entry whose maps were read marks them: its note is theirs.
    void fileNote(const wad::RunFile&, const wad::FileNote& note) override {
        if (!summary_ || held_.note(note)) return;
        if (note.kind == wad::FileNote::Kind::Skipped)
            notes_.push_back(joined("Skipped ", note.name, ": ", note.reason, "."));
        else if (note.kind == wad::FileNote::Kind::Damaged)
            notes_.push_back(joined("The data of ", note.name, " is damaged."));
    }

    void beginMap(const wad::RunFile& file, const wad::MapHead&) override { start(file); }

    void endMap(const wad::RunFile&, const wad::MapValue<MapFigures>& map) override {
        const std::string id = ids_.next(map.head.name);
        const uint64_t number = mapNumber_++;
        if (summary_) {
            held_.map(map.head.entry, summaryRow(number, id, map));
            return;
        }
        // The first walk found out which maps are damaged.
        const bool damaged = nextDamaged_ < damagedMaps_.size() && damagedMaps_[nextDamaged_] == number;
        if (damaged) ++nextDamaged_;
        beginSection(id, map, damaged);
        if (!map.valid()) {
            out_.line(joined("<p class=\"error\">", wad::htmlEscaped(map.error), "</p>"));
        } else {
            writeFigures(map.figures.skills);
            if (map.figures.picture != nullptr && map.figures.picture->drawable) {
                writeSkillPicker();
                writePicture(map.head, *map.figures.picture, map.figures.marks);
            } else {
                out_.line(
                    "<p class=\"nopicture\">No picture: the map has no usable LINEDEFS, SIDEDEFS and VERTEXES.</p>");
            }
        }
        out_.line("</section>");
    }

    void endWalk(const wad::RunFile&, int) override { held_.end(); }

    void endFile(const wad::RunFile& file) override {
        start(file);
        if (summary_) endSummary();
        out_.line("</main>");
        out_.line(joined("<footer><p>", wad::htmlEscaped(banner()), "</p></footer>"));
        out_.line("</body>");
        out_.line("</html>");
    }

private:
    // The map's name as the headings show it, with a PK3 entry.
    static std::string mapTitle(const wad::MapHead& map) {
        std::string title = wad::htmlEscaped(map.name);
        if (!map.entry.empty())
            title.append(" <span class=\"entry\">(").append(wad::htmlEscaped(map.entry)).append(")</span>");
        return title;
    }

    void start(const wad::RunFile& file) {
        if (started_) return;
        started_ = true;
        const std::string name = wad::htmlEscaped(file.shownName());
        out_.line("<!DOCTYPE html>");
        out_.line("<html lang=\"en\">");
        out_.line("<head>");
        out_.line("<meta charset=\"utf-8\">");
        out_.line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
        out_.line(joined("<title>Atlas of ", name, "</title>"));
        out_.line("<style>");
        for (const std::string_view rule : kStyle) out_.line(rule);
        for (const MarkStyle& style : kMarkStyles) {
            out_.line(joined(".pic .", style.cssClass, ",.legend .", style.cssClass, "{fill:", style.colour,
                             ";background:", style.colour, "}"));
        }
        if (!settings_.netgameThings) out_.line(kHideMultiplayer);
        out_.line("</style>");
        out_.line("</head>");
        out_.line("<body>");
        out_.line(joined("<h1>Atlas of ", name, "</h1>"));
        const AnalyzerSettings& s = settings_;
        std::string about =
            joined("<p class=\"about\">Kills, items and secrets as ", secrets::ruleName(s.rule), " counts them; ");
        about += s.netgameThings ? "multiplayer things included" : "single-player things only";
        if (!s.ammoFromMonsters) about += "; no ammunition from monsters";
        if (!s.startupHealthAmmo) about += "; no startup health and ammunition";
        about.append("; pain elementals as ").append(std::to_string(s.painElementalSouls)).append(" lost souls.</p>");
        out_.line(about);
        std::string legend = "<p class=\"legend\">";
        for (const MarkStyle& style : kMarkStyles)
            legend.append(joined("<span><i class=\"", style.cssClass, style.square ? " square" : "", "\"></i>",
                                 style.legend, "</span>"));
        legend.append("<span><i class=\"line\"></i>the lines of secret sectors, with their numbers</span>");
        out_.line(legend.append("</p>"));
        out_.line("<main>");
        out_.line("<section class=\"summary\" id=\"summary\">");
        out_.line("<h2>Maps</h2>");
        out_.line("<table class=\"maps\">");
        std::string heading = "<thead><tr><th>Map</th><th>Format</th>";
        for (const TableColumn& column : kTableColumns) heading.append("<th>").append(column.heading).append("</th>");
        out_.line(heading.append("</tr></thead>"));
        out_.line("<tbody>");
    }

    // A summary row: the map, linking to its section, its format, and its
    // figures or, for a TEXTMAP that is not valid UDMF, its message.  The
    // rows of a PK3 entry's maps are held until the entry ends; a damaged
    // entry's are marked.
    struct SummaryRow {
        uint64_t number;    // of the map in the walk
        std::string link;   // the map's cell up to the end of its link
        std::string cells;  // the format's cell and the figures'
    };

    SummaryRow summaryRow(uint64_t number, const std::string& id, const wad::MapValue<MapFigures>& map) {
        SummaryRow row{number, joined("<td class=\"text\"><a href=\"#", id, "\">", mapTitle(map.head), "</a>"),
                       joined("</td><td class=\"text\">", wad::formatName(map.head.format), "</td>")};
        if (map.valid()) {
            for (const int32_t value : totals_.add(map.figures.skills))
                row.cells.append("<td>").append(std::to_string(value)).append("</td>");
        } else {
            row.cells.append(joined("<td class=\"text\" colspan=\"", std::to_string(std::size(kTableColumns)), "\">",
                                    wad::htmlEscaped(map.error), "</td>"));
        }
        return row;
    }

    void writeHeld(const SummaryRow& row, bool damaged) {
        if (!damaged) {
            out_.line(joined("<tr>", row.link, row.cells, "</tr>"));
            return;
        }
        damagedMaps_.push_back(row.number);
        out_.line(joined("<tr class=\"damaged\">", row.link, " <strong class=\"damaged\">", wad::kDamagedData,
                         "</strong>", row.cells, "</tr>"));
    }

    void endSummary() {
        out_.line("</tbody>");
        std::string totals = "<tfoot><tr><th colspan=\"2\">Total</th>";
        for (const int32_t value : totals_.totals())
            totals.append("<td>").append(std::to_string(value)).append("</td>");
        out_.line(totals.append("</tr></tfoot>"));
        out_.line("</table>");
        if (!notes_.empty()) {
            out_.line("<ul class=\"notes\">");
            for (const std::string& note : notes_) out_.line(joined("<li>", wad::htmlEscaped(note), "</li>"));
            out_.line("</ul>");
        }
        out_.line("</section>");
        notes_.clear();
    }

    void beginSection(const std::string& id, const wad::MapValue<MapFigures>& map, bool damaged) {
        out_.line(joined("<section class=\"map", damaged ? " damaged" : "", "\" id=\"", id, "\">"));
        out_.line(joined("<h2>", mapTitle(map.head), "</h2>"));
        if (damaged)
            out_.line(joined("<p class=\"damaged\"><strong>The data is damaged</strong> (",
                             wad::htmlEscaped(map.head.entry),
                             "): the figures and the picture are read from it as it is.</p>"));
        out_.line(joined("<p class=\"about\">", wad::formatName(map.head.format), " format, ",
                         std::to_string(map.records), map.records == 1 ? " thing" : " things", "</p>"));
    }

    void writeFigures(std::span<const SkillFigures> skills) {
        out_.line("<table class=\"figures\">");
        std::string heading = "<thead><tr><th></th>";
        for (const SkillFigures& figures : skills)
            heading.append("<th>Skill ").append(std::to_string(figures.skill)).append("</th>");
        out_.line(heading.append("</tr></thead>"));
        out_.line("<tbody>");
        for (const FigureRow& row : kFigureRows) {
            std::string line = joined("<tr><th>", row.heading, "</th>");
            for (const SkillFigures& figures : skills) line.append("<td>").append(row.text(figures)).append("</td>");
            out_.line(line.append("</tr>"));
        }
        out_.line("</tbody>");
        out_.line("</table>");
    }

    // The radio inputs come before the picture, whose marks they show.
    void writeSkillPicker() {
        ++pickers_;
        const std::string name = "skill-" + std::to_string(pickers_);
        std::string line = "<span class=\"pick\">Skill:</span>";
        for (int skill = 1; skill <= 5; ++skill) {
            const std::string id = joined(name, "-", std::to_string(skill));
            line.append(joined("<input type=\"radio\" name=\"", name, "\" id=\"", id, "\" class=\"k",
                               std::to_string(skill), "\"", skill == 4 ? " checked" : "", "><label for=\"", id, "\">",
                               std::to_string(skill), "</label>"));
        }
        out_.line(line);
    }

    // The picture, and the marks as the reader hands them over.
    void writePicture(const wad::MapHead& map, const MapPicture& p, const MarkReader& marks) {
        const double width = p.maxX - p.minX + 2 * kMargin;
        const double height = p.maxY - p.minY + 2 * kMargin;
        const double extent = std::max(width, height);
        std::string text = "<svg class=\"pic\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
        appendNumber(text, p.minX - kMargin);
        text += ' ';
        appendNumber(text, -p.maxY - kMargin);
        text += ' ';
        appendNumber(text, width);
        text += ' ';
        appendNumber(text, height);
        text.append("\" role=\"img\" aria-label=\"").append(wad::htmlEscaped(map.name)).append("\">");
        out_.line(text);

        for (const LineKind kind : kLineOrder) {
            const std::vector<PictureLine>& lines = p.lines[static_cast<size_t>(kind)];
            if (lines.empty()) continue;
            text = joined("<path class=\"", kLineClasses[static_cast<size_t>(kind)], "\" d=\"");
            for (const PictureLine& line : lines) {
                text += 'M';
                appendNumber(text, line.x1);
                text += ' ';
                appendNumber(text, -line.y1);
                text += 'L';
                appendNumber(text, line.x2);
                text += ' ';
                appendNumber(text, -line.y2);
            }
            out_.line(text.append("\"/>"));
        }

        const double radius = std::max(12.0, std::round(extent / 160.0));
        marks([&](const ThingMark& mark) { writeMark(mark, radius); });

        const double fontSize = std::max(48.0, std::round(extent / 60.0));
        for (const SectorLabel& label : sectorLabels(p.secrets, fontSize)) {
            text = "<text class=\"sector\" x=\"";
            appendNumber(text, label.x);
            text += "\" y=\"";
            appendNumber(text, label.y);
            text += "\" font-size=\"";
            appendNumber(text, fontSize);
            out_.line(text.append("\">").append(std::to_string(label.sector)).append("</text>"));
        }
        out_.line("</svg>");
    }

    void writeMark(const ThingMark& mark, double radius) {
        // A type of no kind that a patch makes a kill: a monster, named by its type.
        const bool typed = mark.kind == kNoKind;
        const MarkStyle& style =
            kMarkStyles[static_cast<size_t>(typed ? MarkKind::Monster : things_.kind(mark.kind).mark)];
        std::string text = style.square ? "<rect class=\"m " : "<circle class=\"m ";
        text.append(style.cssClass);
        for (int skill = 1; skill <= 5; ++skill)
            if (mark.skills & skillBit(skill)) text.append(" s").append(std::to_string(skill));
        if (mark.multiplayerOnly) text += " net";
        if (style.square) {
            text += "\" x=\"";
            appendNumber(text, mark.x - radius);
            text += "\" y=\"";
            appendNumber(text, -static_cast<double>(mark.y) - radius);
            text += "\" width=\"";
            appendNumber(text, 2 * radius);
            text += "\" height=\"";
            appendNumber(text, 2 * radius);
        } else {
            text += "\" cx=\"";
            appendNumber(text, mark.x);
            text += "\" cy=\"";
            appendNumber(text, -static_cast<double>(mark.y));
            text += "\" r=\"";
            appendNumber(text, radius);
        }
        text.append("\"><title>");
        if (typed)
            text.append("Type ").append(std::to_string(mark.type));
        else
            text.append(things_.kind(mark.kind).one);
        text.append(" #").append(std::to_string(mark.index));
        text.append(" at (").append(std::to_string(mark.x)).append(", ").append(std::to_string(mark.y));
        text.append("), ").append(skillsText(mark.skills));
        if (mark.multiplayerOnly) text += ", multiplayer only";
        text.append(style.square ? "</title></rect>" : "</title></circle>");
        out_.line(text);
    }

    bool started_ = false;
    bool summary_ = true;  // the first walk
    size_t pickers_ = 0;
    SectionIds ids_;
    TableTotals totals_;
    std::vector<std::string> notes_;  // the skipped and damaged entries of a PK3 whose maps are not shown
    wad::EntryMaps<SummaryRow> held_{[this](const SummaryRow& held, bool damaged) { writeHeld(held, damaged); }};
    uint64_t mapNumber_ = 0;             // the maps of the walk so far
    std::vector<uint64_t> damagedMaps_;  // the numbers of the maps of damaged entries, in order
    size_t nextDamaged_ = 0;             // the first of them not yet drawn
};

}  // namespace

std::unique_ptr<KorvaDocument> makeAtlasDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                 const ThingTable& things) {
    return std::make_unique<AtlasDocument>(out, settings, things);
}

}  // namespace korva
