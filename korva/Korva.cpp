#include "korva/Korva.h"

#include <iterator>

#include "frame/ProgramEntry.h"
#include "frame/Version.h"
#include "korva/Document.h"
#include "korva/Settings.h"
#include "korva/Tally.h"
#include "map/DirectoryWalker.h"
#include "map/udmf/Udmf.h"

namespace korva {

namespace {

constexpr const char* kUsage[] = {
    "Usage: KORVA <wadname> [switches]",
    "",
    "<wadname>  - the name of the WAD file to analyze",
    "",
    "Switches:",
    "",
    "/Mmapname  - analyze only one map - mapname (default - all maps)",
    "/A         - ignore ammo taken from monsters",
    "/Dx        - use detail level x from 1-5 (default = 3)",
    "/Fx        - find item x and report coordinates",
    "/I         - ignore startup health and ammo",
    "/N         - take netgames only items into account too",
    "/Px        - consider pain elementals as additional x lost souls (default = 2)",
    "/Rfilename - output results into filename",
    "/S         - use all skills, not only UV/NM",
    "/U         - don't ignore ammo for weapons that aren't in the level",
};

// The walk's events, handed to the document; each THINGS lump or TEXTMAP of
// the chosen maps is tallied for the document's skill levels.
class Analysis final : public wad::WalkEvents {
public:
    Analysis(const AnalyzerSettings& settings, const ThingColumns& columns, MapDocument& document)
        : settings_(settings), columns_(columns), document_(document) {}

    void notWad() override { document_.notWad(); }
    void wadIdentified() override { document_.wadIdentified(); }
    void lumpCountRead(int32_t lumpCount) override { document_.lumpCountRead(lumpCount); }
    void mapMarker(const std::string& map) override { document_.mapMarker(map); }
    void archiveOpened(uint64_t files) override { document_.archiveOpened(files); }
    void entrySkipped(const std::string& entry, const std::string& reason) override {
        document_.entrySkipped(entry, reason);
    }
    void entryDamaged(const std::string& entry) override { document_.entryDamaged(entry); }

    void map(wad::WadFile& file, const wad::MapDescription& map) override {
        if (!settings_.mapFilter.empty() && settings_.mapFilter != map.name) return;
        document_.beginMap(map.name, map.format, map.archiveEntry);
        const MapTally tally =
            tallyMap(file, map, settings_, document_.skillSet(), document_.wantsTallies(), document_, columns_);
        if (tally.valid) {
            document_.drawMap(file, map);
            document_.endMap(tally.records, tally.figures());
        } else {
            document_.invalidMap(tally.records, wad::invalidTextmapLine(map.name, tally.line));
        }
    }

private:
    const AnalyzerSettings& settings_;
    const ThingColumns& columns_;
    MapDocument& document_;
};

int analyzeWad(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem, wad::ReportOutput& out) {
    const std::string& wadArgument = arguments.front();
    const std::vector<std::string> switches(arguments.begin() + 1, arguments.end());
    const OutputFormat outputFormat = scanOutputFormat(switches);
    const bool structured = outputFormat != OutputFormat::Text;
    // A report file is created while the switches are read, before the WAD
    // file is opened, so a name that denotes the WAD file is refused.  A
    // structured document keeps standard output to itself: its messages go
    // to standard error.
    const auto redirect = [&](const std::string& path) {
        if (!path.empty() && fileSystem.sameFile(path, wadArgument)) {
            const std::string refusal = "File " + path + " is the WAD file and is not overwritten.";
            if (structured)
                out.errorLine(refusal);
            else
                out.consoleLine(refusal);
            return false;
        }
        out.redirect(path);
        if (outputFormat == OutputFormat::Text) {
            out.line(banner());
            out.endLine();
        }
        return true;
    };
    DocumentHead head;
    if (!parseSwitches(switches, head.settings, redirect)) return wad::kStatusRefused;
    head.settings.mapFilter = upperCase(head.settings.mapFilter);
    head.wad = makeDisplayName(wadArgument);
    head.archive = makeDisplayName(wadArgument, ".PK3");
    head.file = wadArgument;
    const ThingTable things = doomThingTable();
    const ThingColumns columns(things);
    head.things = &things;

    const std::unique_ptr<MapDocument> document = makeDocument(outputFormat, out, head);
    Analysis analysis(head.settings, columns, *document);
    wad::DirectoryWalker walker(fileSystem);
    // Under zdoom, maps are found as the ZDoom family finds them.
    const wad::MarkerRule markers =
        head.settings.rule == secrets::Rule::Zdoom ? wad::MarkerRule::AnyNameBeforeMap : wad::MarkerRule::Classic;
    for (int walk = 1; walk <= document->walks(); ++walk) {
        document->beginWalk(walk);
        if (!walker.run(wadArgument, wad::makeLumpName("THINGS"), analysis, markers))
            return structured ? wad::kStatusNotWad : 0;
    }
    document->finish();
    return 0;
}

// In a structured format nothing but the document is written, so the
// banner is left out; the format is read before anything is written.
bool writesBanner(const std::vector<std::string>& arguments) {
    return arguments.size() < 2 || scanOutputFormat({arguments.begin() + 1, arguments.end()}) == OutputFormat::Text;
}

}  // namespace

std::string banner() { return std::string("KORVA ") + wad::kVersion + " - things analyzer for DOOM WAD files"; }

int runKorva(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem) {
    wad::ProgramDescription program;
    program.banner = banner();
    program.usage.assign(std::begin(kUsage), std::end(kUsage));
    program.moreHelp = {"/Lx        - use skill level x from 1-5 (default - UV/NM)",
                        "/Oformat   - write the results as text, json or csv (default = text)",
                        "/Crule     - count secrets, kills and items as doom, boom or zdoom do (default = doom)",
                        "/T         - show the kills, items and secrets counted on each map"};
    program.writesBanner = writesBanner;
    program.body = analyzeWad;
    return wad::runProgram(program, arguments, fileSystem);
}

}  // namespace korva
