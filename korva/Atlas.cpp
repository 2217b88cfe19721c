#include "korva/Atlas.h"

#include <string>
#include <string_view>
#include <vector>

#include "frame/TextEscape.h"
#include "korva/FailureReasons.h"
#include "korva/Korva.h"
#include "korva/MapDrawing.h"
#include "korva/MapPicture.h"
#include "korva/Report.h"
#include "korva/Settings.h"
#include "korva/Tables.h"

namespace korva {

namespace {

// The page's style, then the pictures' (korva/MapDrawing.h); multiplayer-only
// things only with /N.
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
};

constexpr std::string_view kHideMultiplayer = ".pic .net{display:none!important}";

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

// An id for a map's section: "map-" and the name as a plain name (a
// name of no characters as "_"), unique in the run.  Both walks of the file
// make the same ids in the same order.
class SectionIds {
public:
    std::string next(std::string_view name) {
        const std::string plain = plainName(name);
        return names_.next("map-" + (plain.empty() ? std::string("_") : plain));
    }
    void clear() { names_.clear(); }

private:
    UniqueNames names_;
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

    void beginMap(const wad::RunFile& file, const wad::MapHead& map) override {
        start(file);
        mapRead_ = mapTitle(map);
    }

    void endMap(const wad::RunFile&, const wad::MapValue<MapFigures>& map) override {
        mapRead_.clear();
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
                writeAtlasPicture(out_, map.head.name, *map.figures.picture, map.figures.marks,
                                  settings_.netgameThings);
            } else {
                out_.line(
                    "<p class=\"nopicture\">No picture: the map has no usable LINEDEFS, SIDEDEFS and VERTEXES.</p>");
            }
        }
        out_.line("</section>");
    }

    void endWalk(const wad::RunFile&, int) override { held_.end(); }

    // The page closes with a section saying what failed, and where.
    void fileFailed(const wad::RunFile& file, const wad::RuntimeError& error) override {
        start(file);
        if (summary_) endSummary();
        summary_ = false;
        out_.line("<section class=\"failure\" id=\"failure\">");
        out_.line("<h2>The atlas is cut short</h2>");
        std::string text = "<p class=\"error\">";
        if (!mapRead_.empty()) text.append("While ").append(mapRead_).append(" was read: ");
        out_.line(text.append(wad::htmlEscaped(failureText(error).sentence())).append("</p>"));
        out_.line("</section>");
        endFile(file);
    }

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
        // The file's name as given, not the name the text report shows.
        const std::string name = wad::htmlEscaped(lastNamePart(file.argument));
        out_.line("<!DOCTYPE html>");
        out_.line("<html lang=\"en\">");
        out_.line("<head>");
        out_.line("<meta charset=\"utf-8\">");
        out_.line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
        out_.line(joined("<title>Atlas of ", name, "</title>"));
        out_.line("<style>");
        for (const std::string_view rule : kStyle) out_.line(rule);
        writeAtlasPictureStyle(out_);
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

    bool started_ = false;
    bool summary_ = true;  // the first walk
    std::string mapRead_;  // the title of the map being read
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
