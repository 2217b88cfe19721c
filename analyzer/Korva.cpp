/*
 * Runs the things analysis of one WAD file from its command line. runKorva passes analyzeWad to
 * the shared program runner as the body; analyzeWad reads the switches, then has a DirectoryWalker
 * call a handler for the lumps that hold a map's things. For text output the handler tallies into
 * the one Analysis and prints a report; for a structured format it tallies five skill levels and
 * gives them to a MapDocument. The switches have to be read before the walk, because both handlers
 * rely on the settings and the upper-cased map filter kept in Analysis.
 */
#include "Korva.h"

#include <array>
#include <iterator>

#include "DirectoryWalker.h"
#include "ProgramEntry.h"
#include "Report.h"
#include "Settings.h"
#include "Statistics.h"
#include "Structured.h"
#include "Tally.h"
#include "Version.h"

namespace korva {

namespace {

// Handed to the program runner line by line. The switches /L and /O are described apart from
// these, in moreHelp in runKorva.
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

// The run's program-wide state, reached by the THINGS handler.
struct Analysis {
    AnalyzerSettings settings;
    std::string displayName;
    TallyTable table{};
    MapStatistics statistics;
};

void analyzeThingsLump(Analysis& analysis, wad::ReportOutput& out, wad::WadFile& file, const wad::DirectoryEntry& entry,
                       wad::LumpFormat format, const std::string& currentMap) {
    const AnalyzerSettings& settings = analysis.settings;
    // An empty filter lets every map through. The comparison is exact, so it depends on analyzeWad
    // having upper-cased the filter.
    if (!settings.mapFilter.empty() && settings.mapFilter != currentMap) return;
    out.write("Analyzing things for ");
    out.write(currentMap);
    out.write(" of ");
    out.write(analysis.displayName);
    out.line("...");
    out.endLine();
    int32_t thingCount = 0;
    if (format == wad::LumpFormat::Textmap) {
        // The tally takes spans of filters and tables that run in parallel; the text report needs
        // a single skill selection, so both spans have length one.
        const UdmfFilter filter{reportSkills(settings), settings.netgameThings};
        FindLines lines(out, settings.findItemType);
        const TextmapTally tally = tallyTextmap(file, entry, std::span(&filter, 1), settings.findItemType, lines,
                                                std::span(&analysis.table, 1));
        // An invalid TEXTMAP gets its message in place of a report. Returning here also keeps the
        // statistics of the previous map from being printed under this map's name.
        if (!tally.valid) {
            out.line(wad::invalidTextmapLine(currentMap, tally.line));
            out.endLine();
            return;
        }
        thingCount = tally.thingCount;
    } else {
        const MapFormat things = format == wad::LumpFormat::Hexen ? MapFormat::Hexen : MapFormat::Doom;
        thingCount = tallyThings(file, entry, settings, out, analysis.table, things);
    }
    // This has to come before writeMapReport: it writes the ammunition, health, armor and strength
    // totals into the table, and the report reads them from there.
    analysis.statistics = computeMapStatistics(analysis.table, settings, thingCount, doublesAmmo(settings));
    writeMapReport(out, analysis.table, analysis.statistics, settings);
}

// The structured output's handler: all five skill levels of the lump,
// tallied in one pass, into the document.
void documentThingsLump(Analysis& analysis, MapDocument& document, const DocumentHead& head, wad::WadFile& file,
                        const wad::DirectoryEntry& entry, wad::LumpFormat format, const std::string& currentMap) {
    const AnalyzerSettings& settings = analysis.settings;
    if (!settings.mapFilter.empty() && settings.mapFilter != currentMap) return;
    // The map is opened before the tally because the document is also the receiver of the things
    // found during it. From here one of two calls closes the map: invalidMap for a bad TEXTMAP,
    // endMap otherwise.
    document.beginMap(head, currentMap, format);
    std::array<SkillFigures, 5> skills;
    int32_t records = 0;
    if (format == wad::LumpFormat::Textmap) {
        std::array<UdmfFilter, 5> filters;
        std::array<TallyTable, 5> tables;
        // Each filter holds one skill's bit, so tables[0] receives skill 1 and tables[4] skill 5.
        for (int s = 1; s <= 5; ++s) filters[s - 1] = {skillBit(s), settings.netgameThings};
        const TextmapTally tally = tallyTextmap(file, entry, filters, settings.findItemType, document, tables);
        if (!tally.valid) {
            document.invalidMap(tally.thingCount, wad::invalidTextmapLine(currentMap, tally.line));
            return;
        }
        records = tally.thingCount;
        for (size_t s = 0; s < 5; ++s) skills[s].table = tables[s];
    } else {
        // Skills 1 and 2 share their flag, and so do 4 and 5.
        const MapFormat things = format == wad::LumpFormat::Hexen ? MapFormat::Hexen : MapFormat::Doom;
        const std::array<ThingFilter, 3> filters = {makeFilter(things, skillBit(1), settings.netgameThings),
                                                    makeFilter(things, skillBit(3), settings.netgameThings),
                                                    makeFilter(things, skillBit(4), settings.netgameThings)};
        std::array<TallyTable, 3> tables;
        const RecordLayout& layout = things == MapFormat::Hexen ? kHexenThings : kDoomThings;
        records = tallyRecords(file, entry, layout, filters, settings.findItemType, document, tables);
        // Indexed by skill minus one: skill 2 is index 1 and takes table 0, while skill 5 is index
        // 4 and takes table 2.
        constexpr size_t kTableOfSkill[] = {0, 0, 1, 2, 2};
        for (size_t s = 0; s < 5; ++s) skills[s].table = tables[kTableOfSkill[s]];
    }
    for (int s = 1; s <= 5; ++s) {
        SkillFigures& figures = skills[s - 1];
        figures.skill = s;
        // Every skill works on its own copy of the table, since the call changes it. Skills 1 and
        // 2 start from the same binary tally but differ afterwards: 10 bullet clips and nothing
        // else that gives bullets make 200 bullets on skill 1 and 100 on skill 2.
        figures.statistics = computeMapStatistics(figures.table, settings, records, s == 1 || s == 5);
    }
    document.endMap(records, skills);
}

int analyzeWad(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem, wad::ReportOutput& out) {
    Analysis analysis;
    // The first argument is the WAD name, so the list must not be empty here.
    const std::string& wadArgument = arguments.front();
    // The format is scanned ahead of parseSwitches because the redirect callback, which runs
    // during that parse, has to know whether a banner belongs in the output.
    const OutputFormat outputFormat = scanOutputFormat({arguments.begin() + 1, arguments.end()});
    const bool text = outputFormat == OutputFormat::Text;
    // A report file is created while the switches are read, before the WAD
    // file is opened, so a name that denotes the WAD file is refused.
    const auto redirect = [&](const std::string& path) {
        if (!path.empty() && fileSystem.sameFile(path, wadArgument)) {
            out.consoleLine("File " + path + " is the WAD file and is not overwritten.");
            return false;
        }
        out.redirect(path);
        if (text) {
            out.line(banner());
            out.endLine();
        }
        return true;
    };
    const std::vector<std::string> switches(arguments.begin() + 1, arguments.end());
    // Failed switches end the run with exit code 1 before the walker is created.
    if (!parseSwitches(switches, analysis.settings, redirect)) return 1;
    analysis.settings.mapFilter = upperCase(analysis.settings.mapFilter);
    analysis.displayName = makeDisplayName(wadArgument);

    wad::DirectoryWalker walker(fileSystem, out);
    if (text) {
        walker.run(
            wadArgument, analysis.displayName, analysis.settings.mapFilter.empty(), wad::makeLumpName("THINGS"),
            [&](wad::WadFile& file, const wad::DirectoryEntry& entry, wad::LumpFormat format,
                const std::string& currentMap) { analyzeThingsLump(analysis, out, file, entry, format, currentMap); });
        return 0;
    }
    // A document holds nothing but itself: no header or map lines.
    walker.writeHeaderLines(false);
    const std::unique_ptr<MapDocument> document = makeDocument(outputFormat, out);
    DocumentHead head{analysis.displayName, 0, analysis.settings};
    const bool wadFile = walker.run(wadArgument, analysis.displayName, false, wad::makeLumpName("THINGS"),
                                    [&](wad::WadFile& file, const wad::DirectoryEntry& entry, wad::LumpFormat format,
                                        const std::string& currentMap) {
                                        // The head starts with a lump count of 0, and the walker's
                                        // count is copied in before each map so that beginMap sees
                                        // the current one.
                                        head.lumps = walker.lumpCount();
                                        documentThingsLump(analysis, *document, head, file, entry, format, currentMap);
                                    });
    // The closing part is written only when the walk reports success. The count is copied once
    // more because the handler may not have run at all, which would leave it at 0. The exit code
    // is 0 either way.
    if (wadFile) {
        head.lumps = walker.lumpCount();
        document->finish(head);
    }
    return 0;
}

// In a structured format nothing but the document is written, so the
// banner is left out; the format is read before anything is written.
bool writesBanner(const std::vector<std::string>& arguments) {
    // The size test covers a command line without switches and also keeps begin() + 1 from passing
    // the end of an empty list.
    return arguments.size() < 2 || scanOutputFormat({arguments.begin() + 1, arguments.end()}) == OutputFormat::Text;
}

}  // namespace

std::string banner() { return std::string("KORVA ") + wad::kVersion + " - things analyzer for DOOM WAD files"; }

// Fills in the texts and the two callbacks that the runner needs; the runner's result is the
// program's exit code.
int runKorva(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem) {
    wad::ProgramDescription program;
    program.banner = banner();
    program.usage.assign(std::begin(kUsage), std::end(kUsage));
    program.moreHelp = {"/Lx        - use skill level x from 1-5 (default - UV/NM)",
                        "/Oformat   - write the results as text, json or csv (default = text)"};
    program.writesBanner = writesBanner;
    program.body = analyzeWad;
    return wad::runProgram(program, arguments, fileSystem);
}

}  // namespace korva
