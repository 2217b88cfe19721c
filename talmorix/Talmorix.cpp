#include "talmorix/Talmorix.h"

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "frame/ProgramEntry.h"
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

constexpr const char* kUsage[] = {
    "Usage: TALMORIX <wadname> [switches]",
    "",
    "<wadname>  - the name of the WAD file to analyze",
    "[switches] - no switches are supported right now",
};

constexpr std::string_view kMoreHelp[] = {
    "/Crule     - count secrets as doom, boom or zdoom do (default = doom)",
    "/W         - show where each secret sector is",
    "/Oformat   - write the results as text, json or csv (default = text)",
};

enum class Form { Text, Json, Csv };

struct Settings {
    secrets::Rule rule = secrets::Rule::Doom;
    bool where = false;  // /W
    Form form = Form::Text;
};

// The switches among the arguments after the WAD name: /C, /W and /O, the
// last valid value of each winning; every other argument is ignored.
Settings scanSwitches(const std::vector<std::string>& arguments) {
    Settings settings;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '/') continue;
        const std::string_view value = std::string_view(argument).substr(2);
        switch (wad::asciiUpper(argument[1])) {
            case 'C':
                if (const auto rule = secrets::ruleNamed(value)) settings.rule = *rule;
                break;
            case 'W': settings.where = true; break;
            case 'O': {
                std::string upper(value);
                for (char& c : upper) c = wad::asciiUpper(c);
                if (upper == "TEXT") settings.form = Form::Text;
                if (upper == "JSON") settings.form = Form::Json;
                if (upper == "CSV") settings.form = Form::Csv;
                break;
            }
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

// "Finding secrets for ...", its empty line and "Secret sectors:".
void writeHeading(wad::ReportOutput& out, const std::string& wadName, const wad::MapDescription& map) {
    out.write("Finding secrets for ");
    out.write(map.name);
    if (map.archiveEntry.empty()) {
        out.write(" of ");
        out.write(wadName);
        out.line("...");
    } else {
        out.line(wad::mapOf(wadName, map.archiveEntry));
    }
    out.endLine();
    out.line("Secret sectors:");
}

void writeSectorNumber(wad::ReportOutput& out, uint32_t sector) {
    char* p = out.beginLine();
    p = wad::putNumber(p, static_cast<int32_t>(sector));
    out.commitLine(wad::putLineEnd(p));
}

// The walk's events as talmorix's text: the WAD file is named as typed.
// Each secret's number is written as it is read; with /W, the numbers and
// centres once the map's geometry has been read.
class TextFinder final : public wad::WalkEvents {
public:
    TextFinder(wad::ReportOutput& out, const std::string& wadName, const Settings& settings)
        : out_(out), wadName_(wadName), settings_(settings) {}

    void notWad() override { wad::writeNotWadLine(out_, wadName_); }
    void wadIdentified() override { wad::writeWadFileLine(out_, wadName_); }
    void lumpCountRead(int32_t lumpCount) override { wad::writeLumpCountLines(out_, lumpCount); }
    void mapMarker(const std::string& map) override { wad::writeFoundMapLine(out_, map); }
    void archiveOpened(uint64_t files) override { wad::writeArchiveLines(out_, wadName_, files); }
    void entrySkipped(const std::string& entry, const std::string& reason) override {
        wad::writeSkippedLine(out_, entry, reason);
    }
    void entryDamaged(const std::string& entry) override { wad::writeDamagedLine(out_, entry); }

    void map(wad::WadFile& file, const wad::MapDescription& map) override {
        writeHeading(out_, wadName_, map);
        if (!settings_.where && map.format != wad::MapFormat::Udmf) {
            // The common case, each number written straight from the record loop.
            secrets::scanSectors(file, map.entry, map.format, secrets::secretTest(settings_.rule, map.format),
                                 kSectorsRecord, [&](uint32_t sector, uint16_t) { writeSectorNumber(out_, sector); });
            out_.endLine();
            return;
        }
        MapSecrets found;
        if (settings_.where) {
            found = readMapSecrets(file, map, settings_, true, {});
            for (const secrets::SecretSector& secret : found.secrets) writeWhere(secret);
        } else {
            found = readMapSecrets(file, map, settings_, false,
                                   [&](uint32_t sector, int32_t) { writeSectorNumber(out_, sector); });
        }
        if (!found.valid) out_.line(found.error);
        out_.endLine();
    }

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
    const std::string& wadName_;
    const Settings& settings_;
};

// The structured documents: every secret with its special and centre.  A
// file that is not a WAD file is named on standard error.
class DocumentFinder : public wad::WalkEvents {
public:
    DocumentFinder(wad::ReportOutput& out, const std::string& wadName, const Settings& settings)
        : out_(out), wadName_(wadName), settings_(settings) {}

    void notWad() override { wad::writeNotWadError(out_, wadName_); }
    void wadIdentified() override {}
    void lumpCountRead(int32_t) override {}
    void mapMarker(const std::string&) override {}
    void archiveOpened(uint64_t) override { archive_ = true; }
    void entrySkipped(const std::string& entry, const std::string& reason) override { skipped_.skipped(entry, reason); }
    void entryDamaged(const std::string& entry) override { skipped_.damaged(entry); }
    void map(wad::WadFile& file, const wad::MapDescription& map) override {
        start();
        const MapSecrets found = readMapSecrets(file, map, settings_, true, {});
        writeMap(map, found);
    }
    // The end of a walk over a WAD file.
    void finish() {
        start();
        end();
    }

protected:
    // The document's head, written once: before the first map or at the end.
    virtual void writeStart() = 0;
    virtual void writeMap(const wad::MapDescription& map, const MapSecrets& found) = 0;
    virtual void end() = 0;

    wad::ReportOutput& out_;
    const std::string& wadName_;
    const Settings& settings_;
    bool archive_ = false;
    wad::SkippedEntries skipped_;

private:
    void start() {
        if (started_) return;
        started_ = true;
        writeStart();
    }

    bool started_ = false;
};

class JsonFinder final : public DocumentFinder {
public:
    using DocumentFinder::DocumentFinder;

private:
    void writeStart() override {
        out_.write("{\"wad\":\"");
        out_.write(wad::jsonEscaped(wadName_));
        out_.write("\",\"rule\":\"");
        out_.write(secrets::ruleName(settings_.rule));
        out_.write(archive_ ? "\",\"archive\":true,\"maps\":[" : "\",\"maps\":[");
    }
    void writeMap(const wad::MapDescription& map, const MapSecrets& found) override {
        out_.write(maps_++ == 0 ? "\r\n{\"map\":\"" : ",\r\n{\"map\":\"");
        out_.write(wad::jsonEscaped(map.name));
        if (!map.archiveEntry.empty()) {
            out_.write("\",\"entry\":\"");
            out_.write(wad::jsonEscaped(map.archiveEntry));
        }
        out_.write("\",\"format\":\"");
        out_.write(wad::formatName(map.format));
        out_.write("\",\"sectors\":");
        out_.write(found.sectors);
        out_.write(",\"secrets\":[");
        for (size_t i = 0; i < found.secrets.size(); ++i) {
            const secrets::SecretSector& secret = found.secrets[i];
            out_.write(i == 0 ? "{\"sector\":" : ",{\"sector\":");
            out_.write(static_cast<int32_t>(secret.sector));
            out_.write(",\"special\":");
            out_.write(secret.special);
            out_.write(",\"x\":");
            writeCoordinate(secret.x);
            out_.write(",\"y\":");
            writeCoordinate(secret.y);
            out_.write("}");
        }
        out_.write("]");
        if (!found.valid) {
            out_.write(",\"error\":\"");
            out_.write(wad::jsonEscaped(found.error));
            out_.write("\"");
        }
        out_.write("}");
    }
    void end() override {
        out_.write("\r\n]");
        if (archive_) skipped_.writeJson(out_);
        out_.line("}");
    }

    void writeCoordinate(const std::optional<int32_t>& value) {
        if (value)
            out_.write(*value);
        else
            out_.write("null");
    }

    size_t maps_ = 0;
};

class CsvFinder final : public DocumentFinder {
public:
    using DocumentFinder::DocumentFinder;

private:
    void writeStart() override {
        out_.line(archive_ ? "wad,map,entry,format,sector,special,x,y,error"
                           : "wad,map,format,sector,special,x,y,error");
    }
    void writeMap(const wad::MapDescription& map, const MapSecrets& found) override {
        std::string head = wad::csvField(wadName_);
        head += ',';
        head += wad::csvField(map.name);
        if (archive_) {
            head += ',';
            head += wad::csvField(map.archiveEntry);
        }
        head += ',';
        head += wad::formatName(map.format);
        for (const secrets::SecretSector& secret : found.secrets) {
            out_.write(head);
            out_.write(",");
            out_.write(static_cast<int32_t>(secret.sector));
            out_.write(",");
            out_.write(secret.special);
            out_.write(",");
            if (secret.x) out_.write(*secret.x);
            out_.write(",");
            if (secret.y) out_.write(*secret.y);
            out_.line(",");
        }
        if (!found.valid) {
            out_.write(head);
            out_.write(",,,,,");
            out_.line(wad::csvField(found.error));
        }
    }
    void end() override {}
};

// The map markers of the rule: under zdoom, any entry right before a
// THINGS or TEXTMAP entry too.
wad::MarkerRule markerRule(secrets::Rule rule) {
    return rule == secrets::Rule::Zdoom ? wad::MarkerRule::AnyNameBeforeMap : wad::MarkerRule::Classic;
}

int findSecrets(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem, wad::ReportOutput& out) {
    const std::string& wadName = arguments.front();
    const Settings settings = scanSwitches(arguments);
    wad::DirectoryWalker walker(fileSystem);
    const wad::LumpName sectors = wad::makeLumpName("SECTORS");
    if (settings.form == Form::Text) {
        TextFinder finder(out, wadName, settings);
        walker.run(wadName, sectors, finder, markerRule(settings.rule));
        return 0;
    }
    std::unique_ptr<DocumentFinder> finder;
    if (settings.form == Form::Json)
        finder = std::make_unique<JsonFinder>(out, wadName, settings);
    else
        finder = std::make_unique<CsvFinder>(out, wadName, settings);
    if (!walker.run(wadName, sectors, *finder, markerRule(settings.rule))) return wad::kStatusNotWad;
    finder->finish();
    return 0;
}

}  // namespace

std::string banner() { return std::string("TALMORIX ") + wad::kVersion + " - secret sector finder for DOOM WAD files"; }

int runTalmorix(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem) {
    wad::ProgramDescription program;
    program.banner = banner();
    program.usage.assign(std::begin(kUsage), std::end(kUsage));
    program.moreHelp.assign(std::begin(kMoreHelp), std::end(kMoreHelp));
    // A document holds nothing but itself: no banner.
    program.writesBanner = [](const std::vector<std::string>& args) {
        return args.empty() || scanSwitches(args).form == Form::Text;
    };
    program.body = findSecrets;
    return wad::runProgram(program, arguments, fileSystem);
}

}  // namespace talmorix
