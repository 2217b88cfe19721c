#include "DirectoryWalker.h"

#include <array>
#include <cstring>

namespace wad {

namespace {

// The 8 bytes of a lump name as one word, for a single comparison.
uint64_t nameWord(const uint8_t* name) {
    uint64_t word;
    std::memcpy(&word, name, sizeof word);
    return word;
}

const std::array<uint64_t, 11> kBinaryMapLumps = [] {
    std::array<uint64_t, 11> words{};
    const char* names[] = {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS", "NODES",
                           "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
    for (size_t i = 0; i < words.size(); ++i) words[i] = nameWord(makeLumpName(names[i]).data());
    return words;
}();

const uint64_t kBehavior = nameWord(makeLumpName("BEHAVIOR").data());
const uint64_t kTextmap = nameWord(makeLumpName("TEXTMAP").data());

bool isBinaryMapLump(uint64_t name) {
    for (const uint64_t word : kBinaryMapLumps)
        if (word == name) return true;
    return false;
}

// Looks at the entries behind a handled one, from the file position, for a
// BEHAVIOR entry of the same map: first the entries already in the buffer
// (entries[next] up to entries[run]), then, for a long group, entries read
// on.  An entry that cannot be read whole ends the look, as the end of the
// directory does; the walk then fails at it as usual.
LumpFormat lookAhead(WadFile& file, const uint8_t* entries, size_t next, size_t run, uint32_t left) {
    for (;;) {
        for (; next < run && left > 0; ++next, --left) {
            const uint64_t name = nameWord(entries + next * kDirectoryEntrySize + 8);
            if (name == kBehavior) return LumpFormat::Hexen;
            if (!isBinaryMapLump(name)) return LumpFormat::Doom;
        }
        if (left == 0) return LumpFormat::Doom;
        try {
            run = file.viewRecords(kDirectoryEntrySize, left, entries, Site::WadDirectoryEntry);
        } catch (const RuntimeError& error) {
            if (error.errorNumber() != kErrorShortRead) throw;
            return LumpFormat::Doom;
        }
        next = 0;
    }
}

}  // namespace

bool DirectoryWalker::run(const std::string& path, const std::string& displayName, bool announceMaps,
                          const LumpName& handledLump, const LumpHandler& handler) {
    std::unique_ptr<InputFile> input;
    if (const int error = fileSystem_.openInput(path, input); error != 0) throw RuntimeError(error, Site::WadOpen);
    // A WAD is read through its directory, which needs seeks: a pipe fails here.
    if (const int error = input->requireSeekable(); error != 0) throw RuntimeError(error, Site::WadOpen);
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
    if (headerLines_) {
        out_.write("WAD file used: ");
        out_.line(displayName);
    }

    header.lumpCount = asSigned32(readLe32(file.view(4, Site::WadLumpCount)));
    lumpCount_ = header.lumpCount;
    if (headerLines_) {
        out_.write("Number of lumps: ");
        out_.write(header.lumpCount);
        out_.endLine();
        out_.endLine();
    }

    header.directoryOffset = readLe32(file.view(4, Site::WadDirectoryOffset));
    file.seek(header.directoryOffset);

    // The directory is streamed in runs of whole entries straight out of the
    // file's buffer; a handler call ends a run, since the handler moves the
    // position.
    std::string currentMap;
    const uint64_t handledName = nameWord(handledLump.data());
    uint32_t remaining = header.lumpCount > 0 ? static_cast<uint32_t>(header.lumpCount) : 0;
    while (remaining > 0) {
        const uint8_t* entries = nullptr;
        const size_t run = file.viewRecords(kDirectoryEntrySize, remaining, entries, Site::WadDirectoryEntry);
        const uint64_t runStart = file.position() - run * kDirectoryEntrySize;
        size_t done = 0;
        while (done < run) {
            const uint8_t* bytes = entries + done * kDirectoryEntrySize;
            ++done;
            const uint8_t* name = bytes + 8;
            // Only names that start with E or M can be map markers.
            if (name[0] == 'E' || name[0] == 'M') {
                const DirectoryEntry entry = decodeDirectoryEntry(bytes);
                if (isMapMarker(entry.name)) {
                    currentMap = mapNameOf(entry.name);
                    if (announceMaps) {
                        out_.write("Found map: ");
                        out_.line(currentMap);
                    }
                    continue;  // a marker is never compared with the handled name
                }
            }
            const uint64_t word = nameWord(name);
            const bool textmap = word == kTextmap;
            if (word == handledName || textmap) {
                const auto resumePosition = static_cast<uint32_t>(runStart + done * kDirectoryEntrySize);
                const DirectoryEntry entry = decodeDirectoryEntry(bytes);
                const LumpFormat format =
                    textmap ? LumpFormat::Textmap
                            : lookAhead(file, entries, done, run, remaining - static_cast<uint32_t>(done));
                handler(file, entry, format, currentMap);
                file.seek(resumePosition);
                break;
            }
        }
        remaining -= static_cast<uint32_t>(done);
    }
    file.close(Site::WadClose);
    return true;
}

}  // namespace wad
