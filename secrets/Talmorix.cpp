#include "Talmorix.h"

#include <iterator>

#include "DirectoryWalker.h"
#include "ProgramEntry.h"
#include "Udmf.h"
#include "Version.h"

namespace talmorix {

namespace {

constexpr size_t kMapSectorSize = 26;
constexpr size_t kSpecialOffset = 22;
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

void findSecretSectors(wad::ReportOutput& out, const std::string& wadName, wad::WadFile& file,
                       const wad::DirectoryEntry& entry, const std::string& currentMap) {
    writeHeading(out, wadName, currentMap);
    file.seek(entry.filePos);
    const int32_t sectorCount = entry.size / static_cast<int32_t>(kMapSectorSize);
    const auto total = static_cast<uint32_t>(sectorCount < 0 ? 0 : sectorCount);
    uint32_t index = 0;
    while (index < total) {
        const uint8_t* records = nullptr;
        const size_t run = file.viewRecords(kMapSectorSize, total - index, records, wad::Site::SectorsRecord);
        for (size_t r = 0; r < run; ++r, records += kMapSectorSize) {
            if (wad::readLe16(records + kSpecialOffset) == kSecretSpecial) {
                char* p = out.beginLine();
                p = wad::putNumber(p, static_cast<int32_t>(index + static_cast<uint32_t>(r)));
                out.commitLine(wad::putLineEnd(p));
            }
        }
        index += static_cast<uint32_t>(run);
    }
    out.endLine();
}

constexpr std::string_view kSectorKeys[] = {"special"};
constexpr wad::UdmfBlockKeys kSectorBlocks[] = {{"sector", kSectorKeys}};

// The sector blocks of a TEXTMAP, numbered from 0; a secret one is written
// when its closing brace is read.
class TextmapSectors final : public wad::UdmfHandler {
public:
    explicit TextmapSectors(wad::ReportOutput& out) : out_(out) {}
    void beginBlock(size_t) override { secret_ = false; }
    void value(size_t, size_t, const wad::UdmfValue& value) override {
        secret_ = value.kind == wad::UdmfValue::Kind::Integer && value.integer == kSecretSpecial;
    }
    void endBlock(size_t) override {
        if (secret_) {
            out_.write(static_cast<int32_t>(index_));
            out_.endLine();
        }
        ++index_;
    }

private:
    wad::ReportOutput& out_;
    uint32_t index_ = 0;
    bool secret_ = false;
};

void findTextmapSecrets(wad::ReportOutput& out, const std::string& wadName, wad::WadFile& file,
                        const wad::DirectoryEntry& entry, const std::string& currentMap) {
    writeHeading(out, wadName, currentMap);
    TextmapSectors sectors(out);
    const wad::UdmfResult result = wad::readUdmf(file, entry, kSectorBlocks, sectors);
    if (!result.valid) out.line(wad::invalidTextmapLine(currentMap, result.line));
    out.endLine();
}

int findSecrets(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem, wad::ReportOutput& out) {
    const std::string& wadName = arguments.front();
    wad::DirectoryWalker walker(fileSystem, out);
    // SECTORS lumps of Hexen-format maps have the DOOM layout.
    walker.run(wadName, wadName, true, wad::makeLumpName("SECTORS"),
               [&](wad::WadFile& file, const wad::DirectoryEntry& entry, wad::LumpFormat format,
                   const std::string& currentMap) {
                   if (format == wad::LumpFormat::Textmap)
                       findTextmapSecrets(out, wadName, file, entry, currentMap);
                   else
                       findSecretSectors(out, wadName, file, entry, currentMap);
               });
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
