/*
 * Reads a WAD header field by field from the file's current position; for an embedded WAD it first
 * checks the length and the identification, then hands the rest to the same reader.
 */
#include "container/WadDirectory.h"

namespace wad {

WadHeader readHeader(WadFile& file, const std::array<uint8_t, 4>& identification,
                     const std::function<void(int32_t)>& lumpCountRead) {
    WadHeader header;
    header.identification = identification;
    header.lumpCount = asSigned32(readLe32(file.view(4, Site::WadLumpCount)));
    if (lumpCountRead) lumpCountRead(header.lumpCount);
    header.directoryOffset = readLe32(file.view(4, Site::WadDirectoryOffset));
    return header;
}

std::optional<WadHeader> readEmbeddedHeader(WadFile& file, uint64_t length) {
    std::array<uint8_t, 4> identification{};
    // Comes before the read, which would fail on too few bytes instead of returning none.
    if (length < identification.size()) return std::nullopt;
    file.read(identification.data(), identification.size(), Site::WadIdentification);
    if (!isWadIdentification(identification)) return std::nullopt;
    return readHeader(file, identification);
}

}  // namespace wad
