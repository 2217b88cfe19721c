#include "talmorix/Talmorix.h"

#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "frame/Failures.h"
#include "frame/JsonWriter.h"
#include "frame/MapTitles.h"
#include "frame/OutputForms.h"
#include "frame/ProgramEntry.h"
#include "frame/RunDocument.h"
#include "frame/SwitchWarnings.h"
#include "frame/TextEscape.h"
#include "frame/Version.h"
#include "frame/WalkLines.h"
#include "map/DirectoryWalker.h"
#include "map/MapReader.h"
#include "map/udmf/Udmf.h"
#include "platform/Ascii.h"
#include "rules/Rules.h"
#include "rules/SecretSectors.h"

namespace talmorix {

namespace {

// talmorix's places of failure: a SECTORS, LINEDEFS, SIDEDEFS or VERTEXES
// record cut by the end of the file (talmorix reads no things).
constexpr wad::Site kSectorsRecord = wad::programSite(0x0004, 0x0001);
constexpr wad::MapSites kMapSites{wad::Site{}, kSectorsRecord, wad::programSite(0x0004, 0x0002),
                                  wad::programSite(0x0004, 0x0003), wad::programSite(0x0004, 0x0004)};

// The reasons of talmorix's own places of failure (frame/Failures.h).
constexpr wad::SiteReason kFailureReasons[] = {
    {kMapSites.sectors, "a SECTORS record runs past the end of the file", "a SECTORS record could not be read"},
    {kMapSites.linedefs, "a LINEDEFS record runs past the end of the file", "a LINEDEFS record could not be read"},
    {kMapSites.sidedefs, "a SIDEDEFS record runs past the end of the file", "a SIDEDEFS record could not be read"},
    {kMapSites.vertexes, "a VERTEXES record runs past the end of the file", "a VERTEXES record could not be read"},
};

wad::FailureText failureText(const wad::RuntimeError& error) { return wad::failureText(error, kFailureReasons); }

constexpr const char* kUsage[] = {
    "Usage: TALMORIX <wadname> [switches]",
    "",
    "<wadname>  - the name of the WAD file to analyze",
    "[switches] - no switches are supported right now",
};

// --help shows the switches after the usage, in place of its last line.
constexpr const char* kHelpSwitches = "[switches] - the switches below";

struct Settings {
    secrets::Rule rule = secrets::Rule::Doom;
    bool where = false;  // /W
};

// The switches after the WAD name: /C and /W (/O is read from kForms), the
// last valid value of each winning; every other argument is ignored.
Settings scanSwitches(std::span<const std::string> switches) {
    Settings settings;
    for (const std::string& argument : switches) {
        if (argument.size() < 2 || argument[0] != '/') continue;
        const std::string_view value = std::string_view(argument).substr(2);
        switch (wad::asciiUpper(argument[1])) {
            case 'C':
                if (const auto rule = secrets::ruleNamed(value)) settings.rule = *rule;
                break;
            case 'W': settings.where = true; break;
            default: break;
        }
    }
    return settings;
}

// One handled lump's secrets.
struct MapSecrets {
    int32_t sectors = 0;  // records, or sector blocks read
    std::vector<secrets::SecretSector> secrets;
    bool valid = true;
    std::string error;  // of an invalid TEXTMAP
};

// Reads a map's secret sectors and, when asked, their centres.  Without
// centres and where the rule needs no namespace, each secret is handed to
// stream as it is read instead of being gathered.
MapSecrets readMapSecrets(wad::WadFile& file, const wad::MapDescription& map, const Settings& settings, bool centres,
                          const secrets::SectorSeen& stream) {
    secrets::SecretFinder finder(settings.rule, map.format, stream);
    wad::MapParts parts;
    parts.handled = wad::MapLump::Sectors;
    parts.sectors = true;
    parts.lines = centres;
    const wad::MapRead read = wad::readMap(file, map, parts, kMapSites, finder);
    MapSecrets result;
    result.sectors = read.sectors;
    result.secrets = finder.finish();
    if (!read.text.valid) {
        result.valid = false;
        result.error = wad::invalidTextmapLine(map.name, read.text.line);
    }
    return result;
}

// talmorix's figures of a map: its secret sectors, with their specials and,
// when read, their centres.
struct SecretFigures {
    std::span<const secrets::SecretSector> secrets;
};

class TextFinder;

class SecretsDocument : public wad::MapDocument<SecretFigures> {
public:
    // The document that writes each secret's number as it is read, without
    // centres, before endMap: the text without /W, handed the numbers
    // straight from the record loop.  The others (null) have the secrets,
    // with their centres, in the map's value.
    virtual TextFinder* numbersAsRead() { return nullptr; }
};

// talmorix's text, after the lines of the walk's notes (runDocument's; the
// file is named as typed): each map's heading and its secrets.  Each
// secret's number is written as it is read; with /W, the numbers and
// centres once the map's geometry has been read.
class TextFinder final : public SecretsDocument {
public:
    TextFinder(wad::ReportOutput& out, const Settings& settings) : out_(out), where_(settings.where) {}

    TextFinder* numbersAsRead() override { return where_ ? nullptr : this; }

    // "Finding secrets for ...", its empty line and "Secret sectors:".
    void beginMap(const wad::RunFile& file, const wad::MapHead& map) override {
        wad::writeMapHeadingLine(out_, "Finding secrets for ", map.name, file.shownName(), map.entry);
        // Names are read only under /W.
        wad::writeTitleLines(out_, map.title, false);
        out_.endLine();
        out_.line("Secret sectors:");
    }
    // A number as it is read.
    void secretRead(uint32_t sector) {
        char* p = out_.beginLine();
        p = wad::putNumber(p, static_cast<int32_t>(sector));
        out_.commitLine(wad::putLineEnd(p));
    }
    void endMap(const wad::RunFile&, const wad::MapValue<SecretFigures>& map) override {
        if (where_)
            for (const secrets::SecretSector& secret : map.figures.secrets) writeWhere(secret);
        if (!map.valid()) out_.line(map.error);
        out_.endLine();
    }
    void endFile(const wad::RunFile&) override {}

private:
    // "85 at 624,-608", or "85 (no lines)" without a centre.
    void writeWhere(const secrets::SecretSector& secret) {
        out_.write(static_cast<int32_t>(secret.sector));
        if (!secret.x) {
            out_.line(" (no lines)");
            return;
        }
        out_.write(" at ");
        out_.write(*secret.x);
        out_.write(",");
        out_.write(*secret.y);
        out_.endLine();
    }

    wad::ReportOutput& out_;
    bool where_;
};

// A map of the structured documents, held while its PK3 entry is read.
struct HeldSecrets {
    std::string name;
    wad::MapTitle title;
    std::string entry;
    wad::MapFormat format;
    int32_t records;
    std::vector<secrets::SecretSector> secrets;
    std::string error;

    static HeldSecrets of(const wad::MapValue<SecretFigures>& map) {
        return {std::string(map.head.name),
                wad::titleCopy(map.head.title),
                std::string(map.head.entry),
                map.head.format,
                map.records,
                {map.figures.secrets.begin(), map.figures.secrets.end()},
                std::string(map.error)};
    }
};

// The structured documents: every secret with its special and centre.
class StructuredFinder : public SecretsDocument {
public:
    StructuredFinder(wad::ReportOutput& out, const Settings& settings) : out_(out), rule_(settings.rule) {}

    void beginMap(const wad::RunFile& file, const wad::MapHead& map) override {
        start(file);
        mapRead_ = map.name;
    }
    // The maps of a PK3 entry are held until the entry ends.
    void endMap(const wad::RunFile&, const wad::MapValue<SecretFigures>& map) override {
        mapRead_.clear();
        held_.map(map.head.entry, HeldSecrets::of(map));
    }
    void endWalk(const wad::RunFile&, int) override { held_.end(); }

protected:
    // The document's head, written once: before the first map or at the end.
    virtual void start(const wad::RunFile& file) = 0;
    virtual void writeHeld(const HeldSecrets& map, bool damaged) = 0;

    wad::ReportOutput& out_;
    secrets::Rule rule_;
    wad::EntryMaps<HeldSecrets> held_{[this](const HeldSecrets& held, bool damaged) { writeHeld(held, damaged); }};
    std::string mapRead_;  // the map being read, which a failure leaves out
};

class JsonFinder final : public StructuredFinder {
public:
    JsonFinder(wad::ReportOutput& out, const Settings& settings, bool compact = false)
        : StructuredFinder(out, settings), json_(out, compact) {}

    // A damaged entry whose maps were read marks them: its note is theirs.
    void fileNote(const wad::RunFile&, const wad::FileNote& note) override {
        if (held_.note(note)) return;
        if (note.kind == wad::FileNote::Kind::Skipped)
            skipped_.skipped(std::string(note.name), std::string(note.reason));
        else if (note.kind == wad::FileNote::Kind::Damaged)
            skipped_.damaged(std::string(note.name));
    }
    void namesRead(const wad::RunFile&, const wad::MapNames& names) override { nameSources_ = names.sources; }
    void endFile(const wad::RunFile& file) override {
        start(file);
        skipped_.endJsonDocument(json_, file.archive);
    }
    void fileFailed(const wad::RunFile& file, const wad::RuntimeError& error) override {
        start(file);
        const wad::FailureText failure = failureText(error);
        skipped_.endJsonDocument(json_, file.archive, &failure, mapRead_);
    }

private:
    // A damaged entry's map keeps its secrets and gains the error.
    void writeHeld(const HeldSecrets& map, bool damaged) override {
        writeMap(map, damaged ? wad::kDamagedData : std::string_view(map.error));
    }

    void writeMap(const HeldSecrets& map, std::string_view error) {
        json_.beginObject();
        json_.key("map");
        json_.string(map.name);
        wad::writeTitleMembers(json_, &map.title, false);
        if (!map.entry.empty()) {
            json_.key("entry");
            json_.string(map.entry);
        }
        json_.key("format");
        json_.string(wad::formatName(map.format));
        json_.member("sectors", map.records);
        json_.key("secrets");
        json_.beginArray();
        for (const secrets::SecretSector& secret : map.secrets) {
            json_.beginObject();
            json_.member("sector", static_cast<int32_t>(secret.sector));
            json_.member("special", secret.special);
            json_.key("x");
            writeCoordinate(secret.x);
            json_.key("y");
            writeCoordinate(secret.y);
            json_.endObject();
        }
        json_.endArray();
        if (!error.empty()) {
            json_.key("error");
            json_.string(error);
        }
        json_.endObject();
    }

    void start(const wad::RunFile& file) override {
        if (started_) return;
        started_ = true;
        json_.beginObject();
        json_.key("wad");
        json_.string(file.shownName());
        json_.key("rule");
        json_.string(secrets::ruleName(rule_));
        if (file.archive) {
            json_.key("archive");
            json_.boolean(true);
        }
        wad::writeSourceList(json_, "nameSources", nameSources_);
        json_.key("maps");
        json_.beginLinedArray();
    }

    void writeCoordinate(const std::optional<int32_t>& value) {
        if (value)
            json_.number(*value);
        else
            json_.null();
    }

    wad::JsonWriter json_;
    wad::SkippedEntries skipped_;
    bool started_ = false;
    std::vector<wad::NameSource> nameSources_;
};

// The CSV header of a PK3, whose rows name the entry.
constexpr const char* kArchiveCsvHeader = "wad,map,title,entry,format,sector,special,x,y,error";

class CsvFinder final : public StructuredFinder {
public:
    using StructuredFinder::StructuredFinder;

    void fileNote(const wad::RunFile&, const wad::FileNote& note) override { held_.note(note); }
    void endFile(const wad::RunFile& file) override { start(file); }
    // The last row: the file, the map being read (if any) and the failure.
    void fileFailed(const wad::RunFile& file, const wad::RuntimeError& error) override {
        start(file);
        out_.write(wadField_);
        out_.write(",");
        out_.write(wad::csvField(mapRead_));
        out_.write(archive_ ? ",,,,,,,," : ",,,,,,,");
        out_.line(wad::csvField(failureText(error).sentence()));
    }

private:
    // The rows of a map: a damaged entry's carry the error, and a damaged
    // map without a secret gets a row of its own for it, as an invalid
    // TEXTMAP does.
    void writeHeld(const HeldSecrets& map, bool damaged) override {
        std::string head = wadField_;
        head += ',';
        head += wad::csvField(map.name);
        head += wad::titleFields(&map.title, false);
        if (archive_) {
            head += ',';
            head += wad::csvField(map.entry);
        }
        head += ',';
        head += wad::formatName(map.format);
        const std::string rowError = damaged ? wad::csvField(wad::kDamagedData) : std::string();
        for (const secrets::SecretSector& secret : map.secrets) {
            out_.write(head);
            out_.write(",");
            out_.write(static_cast<int32_t>(secret.sector));
            out_.write(",");
            out_.write(secret.special);
            out_.write(",");
            if (secret.x) out_.write(*secret.x);
            out_.write(",");
            if (secret.y) out_.write(*secret.y);
            out_.write(",");
            out_.line(rowError);
        }
        if (!map.error.empty() || (damaged && map.secrets.empty())) {
            out_.write(head);
            out_.write(",,,,,");
            out_.line(wad::csvField(damaged ? wad::kDamagedData : std::string_view(map.error)));
        }
    }

    // The header row, written once: before the first map or at the end.
    void start(const wad::RunFile& file) override {
        if (started_) return;
        started_ = true;
        wadField_ = wad::csvField(file.shownName());
        archive_ = file.archive;
        out_.line(file.archive ? kArchiveCsvHeader : "wad,map,title,format,sector,special,x,y,error");
    }

    bool started_ = false;
    std::string wadField_;  // the file's name as the rows' first field
    bool archive_ = false;  // the rows name the entry
};

using MakeFinder = std::unique_ptr<SecretsDocument> (*)(wad::ReportOutput& out, const Settings& settings);

template <typename Finder>
std::unique_ptr<SecretsDocument> makeFinder(wad::ReportOutput& out, const Settings& settings) {
    return std::make_unique<Finder>(out, settings);
}

// talmorix's output forms, the text first (the default).
constexpr wad::OutputForm<MakeFinder> kForms[] = {
    {"text", false, makeFinder<TextFinder>, false, wad::textJoiner},
    {"json", true, makeFinder<JsonFinder>, false, [](wad::ReportOutput& out) { return wad::jsonJoiner(out, "wad"); }},
    {"csv", true, makeFinder<CsvFinder>, false,
     [](wad::ReportOutput& out) { return wad::csvJoiner(out, kArchiveCsvHeader); }},
    {"jsonl", true,
     [](wad::ReportOutput& out, const Settings& settings) -> std::unique_ptr<SecretsDocument> {
         return std::make_unique<JsonFinder>(out, settings, true);
     },
     false, [](wad::ReportOutput& out) { return wad::jsonLinesJoiner(out, "wad"); }},
};

const wad::OutputForm<MakeFinder>& chosenForm(std::span<const std::string> switches) {
    return wad::chosenForm(std::span<const wad::OutputForm<MakeFinder>>(kForms), switches);
}

// talmorix's reading of each SECTORS lump or TEXTMAP: the secrets for the
// document's value, or each number handed over as it is read.
class SecretSearch final : public wad::MapReader {
public:
    SecretSearch(const Settings& settings, SecretsDocument& document) : settings_(settings), document_(document) {}

    // The names of the maps are read where they show: under /W and in JSON
    // and CSV.
    std::vector<std::string> resourcesFound(const wad::RunFile& run, const wad::Resources& resources) override {
        names_ = wad::readMapNames(resources);
        document_.namesRead(run, names_);
        return {};
    }

    bool read(const wad::RunFile& run, wad::WadFile& file, const wad::MapDescription& map) override {
        const wad::MapHead head{map.name, names_.find(map.name), map.format, map.archiveEntry};
        document_.beginMap(run, head);
        wad::MapValue<SecretFigures> value;
        value.head = head;
        MapSecrets found;
        if (TextFinder* const text = document_.numbersAsRead()) {
            const auto read = [text](uint32_t sector, auto) { text->secretRead(sector); };
            if (map.format != wad::MapFormat::Udmf) {
                // The common case, each number handed over straight from the record loop.
                value.records = secrets::scanSectors(
                    file, map.entry, map.format, secrets::secretTest(settings_.rule, map.format), kSectorsRecord, read);
                document_.endMap(run, value);
                return true;
            }
            found = readMapSecrets(file, map, settings_, false, read);
        } else {
            found = readMapSecrets(file, map, settings_, true, {});
        }
        value.records = found.sectors;
        value.figures.secrets = found.secrets;
        value.error = found.error;
        document_.endMap(run, value);
        return true;
    }

private:
    const Settings& settings_;
    SecretsDocument& document_;
    wad::MapNames names_;  // of the file being walked; none where names do not show
};

int findSecrets(const wad::RunArguments& arguments, wad::FileSystem& fileSystem, wad::ReportOutput& out) {
    const Settings settings = scanSwitches(arguments.switches);
    const wad::OutputForm<MakeFinder>& form = chosenForm(arguments.switches);
    std::vector<wad::RunFile> files;
    for (const std::string& file : arguments.files) files.push_back({file, file, file});
    const std::unique_ptr<SecretsDocument> document = form.make(out, settings);
    SecretSearch search(settings, *document);
    const wad::WalkPlan plan{wad::makeLumpName("SECTORS"),      markerRule(settings.rule), form.structured, true,
                             settings.where || form.structured, arguments.outcome};
    if (!wad::runDocument(fileSystem, out, plan, files, *document, search))
        return form.structured ? wad::kStatusNotWad : 0;
    return 0;
}

}  // namespace

std::span<const wad::SiteReason> failureReasons() { return kFailureReasons; }

std::string banner() { return std::string("TALMORIX ") + wad::kVersion + " - secret sector finder for DOOM WAD files"; }

int runTalmorix(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem) {
    wad::ProgramDescription program;
    program.name = "talmorix";
    program.banner = banner();
    program.usage.assign(std::begin(kUsage), std::end(kUsage));
    program.help = program.usage;
    program.help.back() = kHelpSwitches;
    program.help.insert(program.help.end(),
                        {"", "/Crule     - count secrets as doom, boom, mbf or zdoom do (default = doom)",
                         "/W         - show where each secret sector is",
                         wad::formHelpLine(std::span<const wad::OutputForm<MakeFinder>>(kForms)), wad::kBatchHelpLine,
                         wad::kWorkersHelpLine});
    // A document holds nothing but itself: no banner.
    program.writesBanner = [](const std::vector<std::string>& args) {
        return !chosenForm(wad::runArguments(args).switches).structured;
    };
    program.body = findSecrets;
    program.batch = [](const wad::RunArguments& arguments, wad::FileSystem&, wad::ReportOutput& out, int&) {
        return chosenForm(arguments.switches).batch(out);
    };
    program.checkedSwitches = {wad::ruleSwitch(), wad::formSwitch(std::span<const wad::OutputForm<MakeFinder>>(kForms)),
                               wad::fileCountSwitch()};
    program.failureReasons = kFailureReasons;
    return wad::runProgram(program, arguments, fileSystem);
}

}  // namespace talmorix
