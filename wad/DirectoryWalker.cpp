#include "DirectoryWalker.h"

#include <array>

namespace wad {

bool DirectoryWalker::run(const std::string& path, const std::string& displayName, bool announceMaps,
                          const LumpName& handledLump, const LumpHandler& handler) {
    std::unique_ptr<InputFile> input;
    if (const int error = fileSystem_.openInput(path, input); error != 0) throw RuntimeError(error, Site::WadOpen);
    WadFile file(std::move(input));

    WadHeader header;
    file.read(header.identification.data(), header.identification.size(), Site::WadIdentification);
    if (!isWadIdentification(header.identification)) {
        out_.write("File ");
        out_.write(displayName);
        out_.line(" is not a valid WAD file.");
        file.close(Site::WadClose);
        return false;
    }
    out_.write("WAD file used: ");
    out_.line(displayName);

    header.lumpCount = asSigned32(readLe32(file.view(4, Site::WadLumpCount)));
    out_.write("Number of lumps: ");
    out_.write(header.lumpCount);
    out_.endLine();
    out_.endLine();

    header.directoryOffset = readLe32(file.view(4, Site::WadDirectoryOffset));
    file.seek(header.directoryOffset, Site::WadDirectorySeek);

    std::string currentMap;
    for (int32_t entryNumber = 1; entryNumber <= header.lumpCount; ++entryNumber) {
        const DirectoryEntry entry = decodeDirectoryEntry(file.view(kDirectoryEntrySize, Site::WadDirectoryEntry));
        const auto resumePosition = static_cast<uint32_t>(file.position());
        if (isMapMarker(entry.name)) {
            currentMap = mapNameOf(entry.name);
            if (announceMaps) {
                out_.write("Found map: ");
                out_.line(currentMap);
            }
        } else if (entry.name == handledLump) {
            handler(file, entry, currentMap);
            file.seek(resumePosition, Site::WadResumeSeek);
        }
        // The loop ends at lumpCount without overflowing the entry number.
        if (entryNumber == INT32_MAX) break;
    }
    file.close(Site::WadClose);
    return true;
}

}  // namespace wad
