// The walk over a WAD file's directory, shared by both programs: it opens
// the file, checks the header, streams the directory in file order, tracks
// the current map and hands every handled lump, with the map it belongs
// to, to the program.  It prints nothing: what it finds goes to a sink of
// events, and each program writes its own lines from them.
#pragma once

#include <string>

#include "container/WadFile.h"
#include "container/WadFormat.h"
#include "container/zip/ZipArchive.h"
#include "map/MapModel.h"
#include "platform/FileSystem.h"

namespace wad {

// What the walk finds, in the order of the file.
class WalkEvents {
public:
    virtual ~WalkEvents() = default;
    // The file does not start with IWAD or PWAD; the walk ends.
    virtual void notWad() = 0;
    // The identification has been read and is a WAD's.
    virtual void wadIdentified() = 0;
    // The header's lump count has been read.
    virtual void lumpCountRead(int32_t lumpCount) = 0;
    // A map marker (ExMy or MAPxx); the maps that follow carry its name.
    virtual void mapMarker(const std::string& name) = 0;
    // A handled lump, every TEXTMAP and every entry of the handled name, in
    // directory order.  It may leave the file's position anywhere.
    virtual void map(WadFile& file, const MapDescription& map) = 0;

    // A PK3 (a zip archive) in place of a WAD: its central directory's
    // entries.  Its maps come as a WAD's do, each with its entry's name.
    virtual void archiveOpened(uint64_t /*files*/) {}
    // An entry of the archive that is not read, and why.
    virtual void entrySkipped(const std::string& /*entry*/, const std::string& /*reason*/) {}
    // An entry whose data is damaged (its CRC-32 does not match, or its
    // deflated stream is broken): after whatever was reported from it.
    virtual void entryDamaged(const std::string& /*entry*/) {}
};

// Which entries are map markers: ExMy and MAPxx (Classic), or also, as the
// ZDoom family reads maps, any entry that is itself no map lump (nor
// TEXTMAP or ENDMAP) and stands right before a THINGS or TEXTMAP entry,
// named by its bytes up to the first NUL.  A next entry that cannot be read
// whole makes no marker.
enum class MarkerRule { Classic, AnyNameBeforeMap };

class DirectoryWalker {
public:
    explicit DirectoryWalker(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

    // Walks the WAD file at path, handing over every entry named
    // handledLump and every TEXTMAP.  Returns false when the file is not a
    // WAD file, true when the whole directory was walked.  Failures throw
    // RuntimeError.
    //
    // A PK3 is walked through its central directory, in its order: each
    // maps/NAME.wad is one map named NAME, each NAME.wad at the root a WAD
    // walked whole; every other entry is skipped.
    bool run(const std::string& path, const LumpName& handledLump, WalkEvents& events,
             MarkerRule markers = MarkerRule::Classic);

private:
    void walkArchive(WadFile& file, uint64_t size, const zip::Directory& directory, const LumpName& handledLump,
                     WalkEvents& events, MarkerRule markers);

    FileSystem& fileSystem_;
};

}  // namespace wad
