// What the walk finds, as events to a sink: the walk prints nothing, and
// each program writes its own lines from them.
#pragma once

#include <cstdint>
#include <string>

#include "container/WadFile.h"
#include "map/MapModel.h"

namespace wad {

class Resources;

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

    // Only when the walk is asked to find them (WalkOptions): the resources
    // found by name, once, after the header (or archiveOpened) and before
    // the first map marker.  They may be read during the call, which may
    // leave the file's position anywhere.
    virtual void resourcesFound(const Resources& /*resources*/) {}
};

}  // namespace wad
