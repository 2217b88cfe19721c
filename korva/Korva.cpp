#include "korva/Korva.h"

#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "frame/OutputForms.h"
#include "frame/ProgramEntry.h"
#include "frame/RunDocument.h"
#include "frame/Version.h"
#include "korva/BatchAtlas.h"
#include "korva/Document.h"
#include "korva/FailureReasons.h"
#include "korva/MapPicture.h"
#include "korva/Patches.h"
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

// What the thing types mean, made once for the process and read by every
// file of a batch.
const ThingTable& thingTable() {
    static const ThingTable table = doomThingTable();
    return table;
}

// The columns of the rule's own engine table over thingTable(), made once
// for each rule: every file without a patch counts with them.
const ThingColumns& stockColumns(secrets::Rule rule) {
    static std::mutex lock;
    static std::map<secrets::Rule, std::unique_ptr<ThingColumns>> made;
    const std::lock_guard hold(lock);
    std::unique_ptr<ThingColumns>& columns = made[rule];
    if (!columns) columns = std::make_unique<ThingColumns>(thingTable(), EngineThings(rule).roles(thingTable()));
    return *columns;
}

// korva's reading of each THINGS lump or TEXTMAP of the chosen maps: the
// tally for the document's skill levels, and the picture and marks for a
// document that draws the map.  The kills and items follow the engine's
// thing table under the rule, as the file's patches and /X leave it.
class Analysis final : public wad::MapReader {
public:
    Analysis(const AnalyzerSettings& settings, const ThingTable& things, wad::FileSystem& fileSystem,
             KorvaDocument& document)
        : settings_(settings),
          things_(things),
          fileSystem_(fileSystem),
          document_(document),
          columns_(&stockColumns(settings.rule)) {}

    // The patches and the names of the maps are read where they show: under
    // /T and in the forms but text.
    std::vector<std::string> resourcesFound(const wad::RunFile& run, const wad::Resources& resources) override {
        EngineThings engine(settings_.rule);
        FileSources sources = readFileSources(resources, settings_.patchFile, fileSystem_, engine);
        const std::vector<AppliedPatch>& applied = sources.patches;
        names_ = std::move(sources.names);
        // Without a patch the rule's own table, made at the start, holds.
        if (!applied.empty()) {
            patched_ = std::make_unique<ThingColumns>(things_, engine.roles(things_));
            columns_ = patched_.get();
        }
        markPatchedTypes(engine, applied.empty() || !document_.needs().picture);
        document_.patchesApplied(applied);
        document_.namesRead(run, names_);
        std::vector<std::string> lines;
        for (const AppliedPatch& patch : applied) lines.push_back(patchLine(patch));
        return lines;
    }

    bool read(const wad::RunFile& run, wad::WadFile& file, const wad::MapDescription& map) override {
        if (!settings_.mapFilter.empty() && settings_.mapFilter != map.name) return false;
        wad::MapValue<MapFigures> value;
        value.head = {map.name, names_.find(map.name), map.format, map.archiveEntry};
        document_.beginMap(run, value.head);
        const MapNeeds needs = document_.needs();
        const MapTally tally = tallyMap(file, map, settings_, needs.skills, needs.tallies, document_, *columns_);
        value.records = tally.records;
        if (!tally.valid) {
            const std::string error = wad::invalidTextmapLine(map.name, tally.line);
            value.error = error;
            document_.endMap(run, value);
            return true;
        }
        value.figures.skills = tally.figures();
        if (needs.picture)
            endDrawnMap(run, file, map, value);
        else
            document_.endMap(run, value);
        return true;
    }

private:
    // What the patches make of each type for the atlas's marks: a kill of a
    // type of no kind, which is marked as a monster (a kill now that is none
    // in the rule's own table), and the FRIEND bit of the entry it spawns.
    void markPatchedTypes(const EngineThings& engine, bool unpatched) {
        patchedTypes_.clear();
        if (unpatched) return;
        const std::vector<TallyRole> patched = engine.roles(things_);
        const EngineThings stockEngine(settings_.rule);
        const std::vector<TallyRole> stock = stockEngine.roles(things_);
        const std::vector<const EngineThing*> now = engine.spawners();
        const std::vector<const EngineThing*> before = stockEngine.spawners();
        const auto friendOf = [](const EngineThing* thing) {
            return thing != nullptr && (thing->flags & kFriendFlag) != 0;
        };
        patchedTypes_.resize(patched.size());
        for (size_t type = 0; type < patched.size(); ++type) {
            uint8_t marks = 0;
            if (patched[type] == TallyRole::Kill && stock[type] != TallyRole::Kill &&
                things_.kindOf(static_cast<uint32_t>(type)) == kNoKind)
                marks |= kPatchedKill;
            if (friendOf(now[type]) && !friendOf(before[type])) marks |= kPatchedFriend;
            patchedTypes_[type] = marks;
        }
    }

    // The map's picture and its marks come with its figures.  The marks
    // are read whole before the document writes any part of the map, so
    // that a failure while they are read leaves none of it written.
    void endDrawnMap(const wad::RunFile& run, wad::WadFile& file, const wad::MapDescription& map,
                     wad::MapValue<MapFigures>& value) {
        const MapPicture picture = readMapPicture(file, map, settings_.rule, things_, patchedTypes_);
        marks_.clear();
        forEachThingMark(file, map, things_, picture.markRules,
                         [this](const ThingMark& mark) { marks_.push_back(mark); });
        value.figures.picture = &picture;
        value.figures.marks = [this](const std::function<void(const ThingMark&)>& mark) {
            for (const ThingMark& each : marks_) mark(each);
        };
        document_.endMap(run, value);
    }

    const AnalyzerSettings& settings_;
    const ThingTable& things_;
    wad::FileSystem& fileSystem_;
    KorvaDocument& document_;
    const ThingColumns* columns_;            // the rule's own, or patched_
    std::unique_ptr<ThingColumns> patched_;  // after a patch
    wad::MapNames names_;                    // of the file being walked; none where names do not show
    std::vector<uint8_t> patchedTypes_;      // by type (kPatchedKill, kPatchedFriend); empty without patches
    std::vector<ThingMark> marks_;           // of the map being drawn
};

const DocumentForm& chosenForm(std::span<const std::string> switches) {
    return wad::chosenForm(documentForms(), switches);
}

// Carries out each /R: refused for a name that denotes one of the run's
// files; under a form that writes a folder, the folder; else the report
// file, which a text report begins with its banner.  A structured
// document keeps standard output to itself: its messages go to standard
// error.
RedirectReport reportRedirect(const DocumentForm& form, const std::vector<std::string>& files,
                              wad::FileSystem& fileSystem, wad::ReportOutput& out, AnalyzerSettings& settings) {
    return [&form, &files, &fileSystem, &out, &settings](const std::string& path) {
        for (const std::string& file : files) {
            if (path.empty() || !fileSystem.sameFile(path, file)) continue;
            const std::string refusal = "File " + path + " is the WAD file and is not overwritten.";
            if (form.structured)
                out.errorLine(refusal);
            else
                out.consoleLine(refusal);
            return false;
        }
        if (form.writesFolder) {
            settings.folder = path;
            return true;
        }
        out.redirect(path);
        if (!form.structured) {
            out.line(banner());
            out.endLine();
        }
        return true;
    };
}

// An /X file that cannot be opened is met as a WAD file that is not found,
// before any report file is made: returns the run's exit status then.
std::optional<int> missingPatch(const wad::RunArguments& arguments, const DocumentForm& form,
                                wad::FileSystem& fileSystem, wad::ReportOutput& out) {
    AnalyzerSettings probe;
    parseSwitches(arguments.switches, probe, [](const std::string&) { return true; });
    if (!probe.patchFile || probe.patchFile->empty() || patchFileExists(fileSystem, *probe.patchFile)) return {};
    const std::string message = "Patch file " + *probe.patchFile + " not found.";
    if (!form.structured) {
        out.line(message);
        return 0;
    }
    out.errorLine(message);
    return wad::kStatusNotFound;
}

int analyzeWad(const wad::RunArguments& arguments, wad::FileSystem& fileSystem, wad::ReportOutput& out) {
    const DocumentForm& form = chosenForm(arguments.switches);
    // A report file is created while the switches are read, before the
    // files are opened, so a name that denotes one of them is refused.
    AnalyzerSettings settings;
    if (const std::optional<int> status = missingPatch(arguments, form, fileSystem, out)) return *status;
    if (!parseSwitches(arguments.switches, settings, reportRedirect(form, arguments.files, fileSystem, out, settings)))
        return wad::kStatusRefused;
    if (form.writesFolder && settings.folder.empty()) {
        out.errorLine("The pictures need /R with a folder.");
        return wad::kStatusRefused;
    }
    settings.mapFilter = upperCase(settings.mapFilter);
    settings.batchFile = arguments.outcome != nullptr;

    std::vector<wad::RunFile> files;
    for (const std::string& file : arguments.files)
        files.push_back({file, makeDisplayName(file), makeDisplayName(file, ".PK3")});
    const ThingTable& things = thingTable();
    const std::unique_ptr<KorvaDocument> document = form.make(out, settings, things);
    Analysis analysis(settings, things, fileSystem, *document);
    // Under zdoom, maps are found as the ZDoom family finds them.  With /M,
    // only the chosen map is named, in its heading.
    const wad::WalkPlan plan{wad::makeLumpName("THINGS"), secrets::markerRule(settings.rule), form.structured,
                             settings.mapFilter.empty(),
                             // The patches change the kills and items, which only /T and the
                             // forms other than the text report show.
                             settings.showTallies || form.structured, arguments.outcome};
    if (!wad::runDocument(fileSystem, out, plan, files, *document, analysis))
        return form.structured ? wad::kStatusNotWad : 0;
    return 0;
}

// The atlas and the pictures write a batch into the folder that /R names
// (made when missing): a page, or a subfolder of pictures, per file, and
// the atlas's index.html, which is none of the batch's files.
std::unique_ptr<wad::BatchJoiner> folderBatch(const DocumentForm& form, const wad::RunArguments& arguments,
                                              wad::FileSystem& fileSystem, wad::ReportOutput& out, int& status) {
    AnalyzerSettings settings;
    parseSwitches(arguments.switches, settings, [&settings](const std::string& path) {
        settings.folder = path;
        return true;
    });
    if (settings.folder.empty()) {
        out.errorLine(form.writesFolder ? "The pictures need /R with a folder."
                                        : "The atlas of a batch needs /R with a folder.");
        status = wad::kStatusRefused;
        return nullptr;
    }
    out.makeFolder(settings.folder);
    if (!form.writesFolder) {
        const std::string index = inFolder(settings.folder, "index.html");
        for (const std::string& file : arguments.files) {
            if (!fileSystem.sameFile(index, file)) continue;
            out.errorLine("File " + index + " is the WAD file and is not overwritten.");
            status = wad::kStatusRefused;
            return nullptr;
        }
        out.redirect(index);
    }
    return folderJoiner(out, settings.folder, form.writesFolder, arguments.files);
}

// A batch writes into the one report file that /R names, which is none of
// its files, or for the atlas and the pictures into its folder; the patch
// is looked for once.
std::unique_ptr<wad::BatchJoiner> batchJoiner(const wad::RunArguments& arguments, wad::FileSystem& fileSystem,
                                              wad::ReportOutput& out, int& status) {
    const DocumentForm& form = chosenForm(arguments.switches);
    if (const std::optional<int> missing = missingPatch(arguments, form, fileSystem, out)) {
        status = *missing;
        return nullptr;
    }
    if (!form.batch) return folderBatch(form, arguments, fileSystem, out, status);
    AnalyzerSettings settings;
    if (!parseSwitches(arguments.switches, settings,
                       reportRedirect(form, arguments.files, fileSystem, out, settings))) {
        status = wad::kStatusRefused;
        return nullptr;
    }
    return form.batch(out);
}

// In a structured format nothing but the document is written, so the
// banner is left out; the format is read before anything is written.
bool writesBanner(const std::vector<std::string>& arguments) {
    return !chosenForm(wad::runArguments(arguments).switches).structured;
}

}  // namespace

std::string banner() { return std::string("KORVA ") + wad::kVersion + " - things analyzer for DOOM WAD files"; }

int runKorva(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem) {
    wad::ProgramDescription program;
    program.name = "korva";
    program.banner = banner();
    program.usage.assign(std::begin(kUsage), std::end(kUsage));
    program.help = program.usage;
    program.help.insert(
        program.help.end(),
        {"", "/Lx        - use skill level x from 1-5 (default - UV/NM)", wad::formHelpLine(documentForms()),
         "/Crule     - count secrets, kills and items as doom, boom, mbf or zdoom do (default = doom)",
         "/T         - show the kills, items and secrets counted on each map",
         "/Xfilename - apply DEHACKED patch filename after the WAD's own; /X alone: none", wad::kBatchHelpLine,
         wad::kWorkersHelpLine});
    program.writesBanner = writesBanner;
    program.body = analyzeWad;
    program.batch = batchJoiner;
    program.checkedSwitches = {wad::ruleSwitch(),
                               wad::formSwitch(documentForms()),
                               {'L', "skill (1 to 5)", namesSkillLevel},
                               wad::fileCountSwitch()};
    program.failureReasons = failureReasons();
    return wad::runProgram(program, arguments, fileSystem);
}

}  // namespace korva
