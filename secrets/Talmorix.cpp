/*
 * Lists, map by map, the numbers of the sectors whose special is 9. runTalmorix gives runProgram
 * the texts and findSecrets, which walks the WAD file's directory with a SecretFinder taking the
 * walk's events. The map's format decides between decoding fixed-size records and parsing a
 * TEXTMAP, and both ways write the same heading, one number a line and an empty line. No list is
 * gathered: a number goes to the output as its sector is read.
 */
#include "Talmorix.h"

#include <iterator>

#include "DirectoryWalker.h"
#include "MapRecords.h"
#include "ProgramEntry.h"
#include "Udmf.h"
#include "Version.h"
#include "WalkLines.h"

namespace talmorix {

namespace {

// talmorix's place of failure: a SECTORS record cut by the end of the file.
constexpr wad::Site kSectorsRecord = wad::programSite(0x0004, 0x0001);

// Compared with the whole special, so 137 (128 + 9) does not count.
constexpr uint16_t kSecretSpecial = 9;

constexpr const char* kUsage[] = {
    "Usage: TALMORIX <wadname> [switches]",
    "",
    "<wadname>  - the name of the WAD file to analyze",
    "[switches] - no switches are supported right now",
};

// "Finding secrets for ...", its empty line and "Secret sectors:".
void writeHeading(wad::ReportOutput& out, const std::string& wadName, const std::string& currentMap) {
    out.write("Finding secrets for ");
    out.write(currentMap);
    out.write(" of ");
    out.write(wadName);
    out.line("...");
    out.endLine();
    out.line("Secret sectors:");
}

// The layout is a template argument, so the record size is a constant in the loop. The loop needs
// viewRecords to return at least 1 while records remain, or it would not end.
template <wad::SectorLayout kLayout>
void listSecretSectors(wad::ReportOutput& out, wad::WadFile& file, uint32_t total) {
    uint32_t index = 0;
    while (index < total) {
        const uint8_t* records = nullptr;
        const size_t run = file.viewRecords(kLayout.size, total - index, records, kSectorsRecord);
        for (size_t r = 0; r < run; ++r, records += kLayout.size) {
            if (wad::decodeSectorSpecial(kLayout, records) == kSecretSpecial) {
                char* p = out.beginLine();
                // A run may be shorter than asked, so r counts within it: after a first run of 6,
                // r = 1 is sector 7.
                p = wad::putNumber(p, static_cast<int32_t>(index + static_cast<uint32_t>(r)));
                out.commitLine(wad::putLineEnd(p));
            }
        }
        index += static_cast<uint32_t>(run);
    }
}

void findSecretSectors(wad::ReportOutput& out, const std::string& wadName, wad::WadFile& file,
                       const wad::MapDescription& map) {
    writeHeading(out, wadName, map.name);
    // Must precede the listing, because viewRecords is given no position.
    file.seek(map.entry.filePos);
    wad::withRecordLayouts(map.format, [&](auto row) {
        constexpr const wad::SectorLayout& kLayout = wad::kMapRecordLayouts[decltype(row)::value].sectors;
        // The cast keeps the division signed, so a negative size stays negative and becomes 0
        // below instead of a huge count. A partial record at the end is dropped: 60 bytes of
        // 26-byte records give 2.
        const int32_t sectorCount = map.entry.size / static_cast<int32_t>(kLayout.size);
        listSecretSectors<kLayout>(out, file, static_cast<uint32_t>(sectorCount < 0 ? 0 : sectorCount));
    });
    out.endLine();
}

constexpr std::string_view kSectorKeys[] = {"special"};
constexpr wad::UdmfBlockKeys kSectorBlocks[] = {{"sector", kSectorKeys}};

// The sector blocks of a TEXTMAP, numbered from 0; a secret one is written
// when its closing brace is read.
class TextmapSectors final : public wad::UdmfHandler {
public:
    explicit TextmapSectors(wad::ReportOutput& out) : out_(out) {}
    // Without the reset, a sector with no special would inherit the previous one's answer.
    void beginBlock(size_t) override { secret_ = false; }
    // The indexes can be ignored because kSectorBlocks names one block with one key. If the key is
    // repeated, the last value decides.
    void value(size_t, size_t, const wad::UdmfValue& value) override {
        secret_ = value.kind == wad::UdmfValue::Kind::Integer && value.integer == kSecretSpecial;
    }
    void endBlock(size_t) override {
        if (secret_) {
            out_.write(static_cast<int32_t>(index_));
            out_.endLine();
        }
        // Counts secret and ordinary sectors alike, since the number written is the block's place
        // among all sectors.
        ++index_;
    }

private:
    wad::ReportOutput& out_;
    uint32_t index_ = 0;
    bool secret_ = false;
};

void findTextmapSecrets(wad::ReportOutput& out, const std::string& wadName, wad::WadFile& file,
                        const wad::MapDescription& map) {
    writeHeading(out, wadName, map.name);
    TextmapSectors sectors(out);
    const wad::UdmfResult result = wad::readUdmf(file, map.entry, kSectorBlocks, sectors);
    // The secrets read before the error are already written, so this line follows them.
    if (!result.valid) out.line(wad::invalidTextmapLine(map.name, result.line));
    out.endLine();
}

// The walk's events as talmorix's text: the WAD file is named as typed.
class SecretFinder final : public wad::WalkEvents {
public:
    SecretFinder(wad::ReportOutput& out, const std::string& wadName) : out_(out), wadName_(wadName) {}

    void notWad() override { wad::writeNotWadLine(out_, wadName_); }
    void wadIdentified() override { wad::writeWadFileLine(out_, wadName_); }
    void lumpCountRead(int32_t lumpCount) override { wad::writeLumpCountLines(out_, lumpCount); }
    void mapMarker(const std::string& map) override { wad::writeFoundMapLine(out_, map); }
    void map(wad::WadFile& file, const wad::MapDescription& map) override {
        if (map.format == wad::MapFormat::Udmf)
            findTextmapSecrets(out_, wadName_, file, map);
        else
            findSecretSectors(out_, wadName_, file, map);
    }

private:
    wad::ReportOutput& out_;
    // A reference, so the name must outlive the finder.
    const std::string& wadName_;
};

// Needs at least one argument and ignores those after the first. The result is 0 even when the
// walk reports that the file is no WAD.
int findSecrets(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem, wad::ReportOutput& out) {
    SecretFinder finder(out, arguments.front());
    wad::DirectoryWalker(fileSystem).run(arguments.front(), wad::makeLumpName("SECTORS"), finder);
    return 0;
}

}  // namespace

std::string banner() { return std::string("TALMORIX ") + wad::kVersion + " - secret sector finder for DOOM WAD files"; }

int runTalmorix(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem) {
    wad::ProgramDescription program;
    program.banner = banner();
    program.usage.assign(std::begin(kUsage), std::end(kUsage));
    program.body = findSecrets;
    return wad::runProgram(program, arguments, fileSystem);
}

}  // namespace talmorix
