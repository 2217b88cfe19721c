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

const uint64_t kBehavior = nameWord(makeLumpName("BEHAVIOR").data());
const uint64_t kTextmap = nameWord(makeLumpName("TEXTMAP").data());

constexpr int kNotMapLump = -1;

// The format of a binary map: Hexen when a BEHAVIOR entry follows the
// handled one before the first entry that is not one of the map's binary
// lumps other than THINGS, or the end of the directory.  A TEXTMAP is UDMF.
struct FormatRule {
    MapFormat format = MapFormat::Doom;
    bool decided = false;

    // Sees the entries behind the handled one in turn.
    void see(int lump) {
        if (decided) return;
        if (lump == static_cast<int>(MapLump::Behavior)) {
            format = MapFormat::Hexen;
            decided = true;
        } else if (lump == kNotMapLump || lump == static_cast<int>(MapLump::Things)) {
            decided = true;
        }
    }
};

// Reads the entries behind a handled one, from the file position, into the
// run while their names are map lumps, and decides the format on the way:
// first the entries already in the buffer (entries[next] up to
// entries[run]), then, for a long group, entries read on, never past the
// directory's count (left).  An entry that cannot be read whole ends the
// run, as the end of the directory does; the walk then fails at it as
// usual.
MapFormat lookAhead(WadFile& file, const uint8_t* entries, size_t next, size_t run, uint32_t left, MapRun& mapRun) {
    FormatRule rule;
    for (;;) {
        for (; next < run && left > 0; ++next, --left) {
            const uint8_t* bytes = entries + next * kDirectoryEntrySize;
            const int lump = mapLumpIndex(nameWord(bytes + 8));
            rule.see(lump);
            if (lump == kNotMapLump) return rule.format;
            mapRun.add(static_cast<MapLump>(lump), decodeDirectoryEntry(bytes));
        }
        if (left == 0) return rule.format;
        try {
            run = file.viewRecords(kDirectoryEntrySize, left, entries, Site::WadDirectoryEntry);
        } catch (const RuntimeError& error) {
            if (error.errorNumber() != kErrorShortRead) throw;
            return rule.format;
        }
        next = 0;
    }
}

}  // namespace

bool DirectoryWalker::run(const std::string& path, const LumpName& handledLump, WalkEvents& events) {
    std::unique_ptr<InputFile> input;
    if (const int error = fileSystem_.openInput(path, input); error != 0) throw RuntimeError(error, Site::WadOpen);
    // A WAD is read through its directory, which needs seeks: a pipe fails here.
    if (const int error = input->requireSeekable(); error != 0) throw RuntimeError(error, Site::WadOpen);
    WadFile file(std::move(input));

    WadHeader header;
    file.read(header.identification.data(), header.identification.size(), Site::WadIdentification);
    if (!isWadIdentification(header.identification)) {
        events.notWad();
        file.close(Site::WadClose);
        return false;
    }
    events.wadIdentified();
    header.lumpCount = asSigned32(readLe32(file.view(4, Site::WadLumpCount)));
    events.lumpCountRead(header.lumpCount);
    header.directoryOffset = readLe32(file.view(4, Site::WadDirectoryOffset));
    file.seek(header.directoryOffset);

    // The directory is streamed in runs of whole entries straight out of the
    // file's buffer; a handed-over map ends a run, since the program moves
    // the position.  The map lumps seen since the last other entry are the
    // front of the next handled lump's run.
    MapDescription map;
    MapRun before;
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
            const uint64_t word = nameWord(name);
            const int lump = mapLumpIndex(word);
            if (lump == kNotMapLump) {
                before.clear();
                // Only names that start with E or M can be map markers.
                if (name[0] == 'E' || name[0] == 'M') {
                    const DirectoryEntry entry = decodeDirectoryEntry(bytes);
                    if (isMapMarker(entry.name)) {
                        map.name = mapNameOf(entry.name);
                        events.mapMarker(map.name);
                        continue;  // a marker is never compared with the handled name
                    }
                }
            } else {
                before.add(static_cast<MapLump>(lump), decodeDirectoryEntry(bytes));
            }
            const bool textmap = word == kTextmap;
            if (word == handledName || textmap) {
                const auto resumePosition = static_cast<uint32_t>(runStart + done * kDirectoryEntrySize);
                map.entry = decodeDirectoryEntry(bytes);
                if (textmap) {
                    map.format = MapFormat::Udmf;
                    map.run.clear();
                } else {
                    map.run = before;
                    map.format = lookAhead(file, entries, done, run, remaining - static_cast<uint32_t>(done), map.run);
                }
                events.map(file, map);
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
