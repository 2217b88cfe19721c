// The names and par times that a file's own lumps give its maps, as the
// ports show them ("C1M1: Outer Prison", 30 seconds).  The sources, in
// order of precedence: UMAPINFO, ZMAPINFO, MAPINFO (names beginning with
// "$" or given by lookup are looked up in the LANGUAGE lumps), EMAPINFO,
// and the DEHACKED patches ([STRINGS] and [PARS]), the file's own and then
// those from outside it (korva's /X).  The first source that names a map
// gives its name; its par time comes, on its own, from the first source
// that gives one.  Within a kind, every lump is read in directory order
// and a later definition overrides an earlier one's name and par one by
// one.  Every source is text written by hand: what cannot be read is
// skipped, never a failure.
//
// The LANGUAGE lumps answer a lookup from their [enu] sections before
// their [default] ones, whatever the order; among sections of one rank
// the last definition wins.  A lookup that none answers names nothing, so
// that a source of lower precedence may name the map.  The readers of each
// dialect are in mapinfo/Readers.h and mapinfo/DehackedStrings.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/Resources.h"

namespace wad {

// What the sources give one map.  The name is the bytes of the source, cut
// to their first 1,024 at a character boundary.
struct MapTitle {
    std::optional<std::string> name;
    std::optional<int32_t> par;  // seconds
    // The sources that gave this map its name or par: indexes into
    // MapNames::sources, ascending (a document of one map lists these).
    std::vector<size_t> sources;

    bool operator==(const MapTitle&) const = default;
};

// A source as the documents name it: a lump ("MAPINFO", its directory
// index, and in a PK3 the root WAD that holds it), a PK3's root entry
// ("umapinfo.txt") or a file from outside ("MYMOD.DEH").
struct NameSource {
    enum class Kind : uint8_t { Lump, Entry, File };
    Kind kind = Kind::Lump;
    std::string name;
    int32_t index = 0;
    std::string entry;

    bool operator==(const NameSource&) const = default;
};

struct MapNames {
    // By the map's lump name, as the walk names it; only maps the file
    // holds, and only those some source names or gives a par.
    std::map<std::string, MapTitle, std::less<>> maps;
    // The sources that gave a map its name or par, in reading order: by
    // kind in order of precedence (UMAPINFO, ZMAPINFO, MAPINFO, EMAPINFO,
    // DEHACKED, the outside patches), each kind in directory order; a
    // LANGUAGE lump that answered a lookup comes right after the first
    // MAPINFO or ZMAPINFO whose lookup it answered.
    std::vector<NameSource> sources;

    const MapTitle* find(std::string_view map) const {
        const auto found = maps.find(map);
        return found == maps.end() ? nullptr : &found->second;
    }
};

// A resource as the documents name it: a lump with its index (and its root
// WAD in a PK3), or a PK3's root entry.
NameSource nameSourceOf(const Resource& resource);

// A DEHACKED text from outside the file: it hands its bytes over in pieces
// of any size.
struct OutsidePatch {
    NameSource source;
    std::function<void(const std::function<void(std::span<const uint8_t>)>& piece)> read;
};

// Reads every source among the file's resources, and the outside patches
// after the file's own DEHACKED lumps.  A source whose bytes cannot be
// read (they run past the end of the file) is a RuntimeError at a site of
// its own; a source in a damaged entry is passed over.
MapNames readMapNames(const Resources& resources, std::span<const OutsidePatch> outside = {});

}  // namespace wad
