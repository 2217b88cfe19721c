// A handled lump's map: the run of map lumps around it in the directory,
// read behind it and before it, and the format of a binary map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "container/WadDirectory.h"
#include "container/WadFile.h"
#include "map/MapModel.h"

namespace wad {

// The format of a binary map, decided by the entries behind its handled
// lump in turn: the first that is BEHAVIOR makes it Hexen, the first that
// is THINGS or no map lump makes it DOOM; any other map lump leaves it
// open (none), and so does the end of the directory, which makes it DOOM.
// lump: a mapLumpIndex.  (A TEXTMAP is UDMF by its name.)
std::optional<MapFormat> decideFormat(int lump);

// A handled lump's place in its directory: the entries in hand around it
// and where to read on.
struct LumpPlace {
    WadFile& file;
    uint32_t directoryOffset;
    uint32_t end;        // the directory's entry count
    DirectoryView view;  // the entries in hand, the handled one among them
    size_t at;           // the handled one's place in view

    uint32_t index() const { return view.first + static_cast<uint32_t>(at); }
};

struct LookAhead {
    MapFormat format = MapFormat::Doom;
    uint32_t seen = 0;  // the entries of the run behind the handled one
};

// The entries behind the handled lump, the view's first, then read on,
// never past the directory's end: the format and, with run, the rest of
// the run (up to the first entry that is no map lump) added to it.
// Without run the look ends once the format is decided.  An entry that
// cannot be read whole ends the look as the end of the directory does; the
// walk then fails at it as usual.
LookAhead lookAhead(const LumpPlace& place, MapRun* run);

// Puts into the run the map lumps that stand right before the handled
// lump, back to the first other entry or to index floor: first those in
// the view, then earlier ones, read in blocks.  Earlier entries take the
// place of later ones of the same name.  Returns whether the file was
// read, which leaves the view's entries stale.
bool lookBehind(const LumpPlace& place, uint32_t floor, MapRun& run);

}  // namespace wad
