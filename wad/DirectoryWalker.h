// The walk over a WAD file's directory, shared by both programs: it opens
// the file, checks the header, announces the file, streams the directory in
// file order, tracks the current map and hands every entry of one lump name
// to the program's handler.
#pragma once

#include <functional>
#include <string>

#include "FileSystem.h"
#include "ReportOutput.h"
#include "WadFile.h"
#include "WadFormat.h"

namespace wad {

// The map format that a handed-over lump belongs to.  A lump is in Hexen
// format when a BEHAVIOR entry follows it before the first entry that is
// not one of the map's binary lumps (LINEDEFS, SIDEDEFS, VERTEXES, SEGS,
// SSECTORS, NODES, SECTORS, REJECT, BLOCKMAP, BEHAVIOR, SCRIPTS) or the end
// of the directory.  A TEXTMAP lump is UDMF text.
enum class LumpFormat { Doom, Hexen, Textmap };

// Called with the open file, the handled entry, its map format and the
// current map's name (empty before the first map marker).  It may leave
// the position anywhere.
using LumpHandler = std::function<void(WadFile&, const DirectoryEntry&, LumpFormat, const std::string& currentMap)>;

class DirectoryWalker {
public:
    DirectoryWalker(FileSystem& fileSystem, ReportOutput& out) : fileSystem_(fileSystem), out_(out) {}

    // Whether the walk writes its "WAD file used: " and "Number of lumps: "
    // lines (the default); a document of a format of its own leaves them out.
    // The "not a valid WAD file" message is written either way.
    void writeHeaderLines(bool write) { headerLines_ = write; }

    // The header's lump count, once the walk has read it.
    int32_t lumpCount() const { return lumpCount_; }

    // Hands every entry named handledLump, and every TEXTMAP, to the
    // handler.  Returns false when the file is not a WAD file (its message
    // written), true when the whole directory was walked.  Failures throw
    // RuntimeError.
    bool run(const std::string& path, const std::string& displayName, bool announceMaps, const LumpName& handledLump,
             const LumpHandler& handler);

private:
    FileSystem& fileSystem_;
    ReportOutput& out_;
    bool headerLines_ = true;
    int32_t lumpCount_ = 0;
};

}  // namespace wad
