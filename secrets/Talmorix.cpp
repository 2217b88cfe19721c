#include "Talmorix.h"

#include <iterator>

#include "DirectoryWalker.h"
#include "ProgramEntry.h"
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

void findSecretSectors(wad::ReportOutput& out, const std::string& wadName, wad::WadFile& file,
                       const wad::DirectoryEntry& entry, const std::string& currentMap) {
    out.write("Finding secrets for ");
    out.write(currentMap);
    out.write(" of ");
    out.write(wadName);
    out.line("...");
    out.endLine();
    file.seek(entry.filePos);
    const int32_t sectorCount = entry.size / static_cast<int32_t>(kMapSectorSize);
    out.line("Secret sectors:");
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

int findSecrets(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem, wad::ReportOutput& out) {
    const std::string& wadName = arguments.front();
    wad::DirectoryWalker walker(fileSystem, out);
    walker.run(wadName, wadName, true, wad::makeLumpName("SECTORS"),
               [&](wad::WadFile& file, const wad::DirectoryEntry& entry, const std::string& currentMap) {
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
