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

// Called with the open file, the handled entry and the current map's name
// (empty before the first map marker).  It may leave the position anywhere.
using LumpHandler = std::function<void(WadFile&, const DirectoryEntry&, const std::string& currentMap)>;

class DirectoryWalker {
public:
    DirectoryWalker(FileSystem& fileSystem, ReportOutput& out) : fileSystem_(fileSystem), out_(out) {}

    // Returns false when the file is not a WAD file (its message written),
    // true when the whole directory was walked.  Failures throw RuntimeError.
    bool run(const std::string& path, const std::string& displayName, bool announceMaps, const LumpName& handledLump,
             const LumpHandler& handler);

private:
    FileSystem& fileSystem_;
    ReportOutput& out_;
};

}  // namespace wad
