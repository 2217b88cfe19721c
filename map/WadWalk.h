// The walk over one WAD's directory: the directory streamed in file order,
// the current map tracked by its markers, and every handled lump handed
// over with its map.
#pragma once

#include <cstdint>
#include <string>

#include "container/WadFile.h"
#include "container/WadFormat.h"
#include "map/MapMarkers.h"
#include "map/WalkEvents.h"

namespace wad {

// What a walk hands over, and to whom.
struct WalkTarget {
    uint64_t handledName;  // the handled lump's name as a word (nameWord); every TEXTMAP too
    MarkerRule markers;
    WalkEvents& events;
};

// A WAD whose header has been read, and the PK3 entry that holds it (empty
// for a WAD file).
struct WadSource {
    WadFile& file;
    const WadHeader& header;
    const std::string& entry;
};

// Every map of the WAD.
void walkDirectory(const WadSource& wad, const WalkTarget& target);

// The map of a PK3's maps/ entry: the inner WAD's first directory entry is
// its marker, whatever it is called, named mapName; the map is that
// entry's run (a TEXTMAP is a run of its own).  Other maps are ignored.
void walkFirstMap(const WadSource& wad, const WalkTarget& target, const std::string& mapName);

}  // namespace wad
