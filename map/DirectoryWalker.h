// The walk over a WAD file's directory, shared by both programs: it opens
// the file, checks the header, streams the directory in file order, tracks
// the current map and hands every handled lump, with the map it belongs
// to, to the program.  It prints nothing: what it finds goes to a sink of
// events (WalkEvents), and each program writes its own lines from them.
//
// The pieces: the header and the streamed directory (container/
// WadDirectory.h), the markers (MapMarkers.h), a handled lump's run and
// format (MapRuns.h), the loop over one WAD's directory (WadWalk.h), what
// is done with a PK3's entries (Pk3Policy.h) and the resources found by
// name (Resources.h).
#pragma once

#include <string>

#include "container/WadFormat.h"
#include "map/MapMarkers.h"
#include "map/MapModel.h"
#include "map/WalkEvents.h"
#include "platform/FileSystem.h"

namespace wad {

struct WalkOptions {
    MarkerRule markers = MarkerRule::Classic;
    // Find the resources by name (Resources.h) in a pass over the directory
    // before the maps, and hand them to WalkEvents::resourcesFound.
    bool findResources = false;
};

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
    bool run(const std::string& path, const LumpName& handledLump, WalkEvents& events, const WalkOptions& options);

private:
    FileSystem& fileSystem_;
};

}  // namespace wad
