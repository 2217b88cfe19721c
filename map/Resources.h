// The lumps a port reads by name besides the maps, found before the maps
// are walked by a pass over the directory alone: a WAD's lumps, a PK3's
// root entries and the lumps of its root WADs.  Only what is found is
// kept; a resource's bytes are read, whole or in pieces, when asked for.
// The same pass names the maps the walk will find, so that what the
// resources say of other maps need not be kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/WadFile.h"
#include "container/WadFormat.h"
#include "container/zip/ZipArchive.h"
#include "map/Pk3Policy.h"

namespace wad {

// A DEHACKED patch, the map information in its dialects, the string
// tables, the game's information: found by these names, in any case.
enum class ResourceKind : uint8_t { Dehacked, Mapinfo, Zmapinfo, Umapinfo, Emapinfo, Language, Gameinfo };

// One resource found: a lump of a WAD file, a PK3's root entry of its own
// (dehacked.txt), or a lump inside a PK3's root NAME.wad.
struct Resource {
    ResourceKind kind = ResourceKind::Dehacked;
    std::string name;                    // as stored: the lump's name (its bytes before the first NUL) or the entry's
    std::optional<zip::Entry> entry;     // the PK3 entry: the resource itself, or the root WAD that holds the lump
    std::optional<DirectoryEntry> lump;  // the lump, in the WAD file or in the entry's WAD
    int32_t index = 0;                   // the lump's index in its directory
};

// What the pass over a directory finds: the resources in directory order,
// and the names of the maps, sorted, each once.  The maps are a small
// superset of those the walk finds: under either marker rule, ExMy and
// MAPxx markers and every entry that is no map lump right before a THINGS
// or TEXTMAP entry; in a PK3 the maps/NAME.wad entries and the maps of its
// root WADs.
struct DirectoryFinds {
    std::vector<Resource> resources;
    std::vector<std::string> maps;
};

// The resources found in an open file, in directory order.
class Resources {
public:
    // fileSize and used: the archive's, for a PK3's resources (the entries
    // read, checked apart).
    Resources(WadFile& file, uint64_t fileSize, DirectoryFinds finds, const zip::EntryRanges* used = nullptr)
        : file_(file),
          fileSize_(fileSize),
          found_(std::move(finds.resources)),
          maps_(std::move(finds.maps)),
          used_(used) {}

    const std::vector<Resource>& found() const { return found_; }
    // The maps the walk may find, by name, sorted.
    const std::vector<std::string>& maps() const { return maps_; }

    // A resource's bytes, read whole; none when its entry's data is damaged
    // (its CRC-32 does not match, or its deflated stream is broken).  Bytes
    // that run past the end of the file, or into the next entry read, are
    // error 100.  It leaves the
    // file's position anywhere.
    std::optional<std::vector<uint8_t>> read(const Resource& resource) const;

    // The same bytes handed to piece in order, in pieces of at most one
    // window (a deflated entry is inflated whole first, as for read); false,
    // with no piece handed over, when the entry's data is damaged.  A lump
    // whose bytes run past the end of its file is error 100 at lumpSite.
    using Piece = std::function<void(std::span<const uint8_t>)>;
    bool readPieces(const Resource& resource, Site lumpSite, const Piece& piece) const;

private:
    WadFile& file_;
    uint64_t fileSize_;
    std::vector<Resource> found_;
    std::vector<std::string> maps_;
    const zip::EntryRanges* used_;
};

// The pass over a WAD's directory.  A directory cut short ends the pass
// with what it found: the walk then meets the damage as usual.
DirectoryFinds findWadResources(WadFile& file, const WadHeader& header);

// The pass over an archive: its root entries of those names with any
// extension (dehacked.txt, mapinfo.lmp), and those lumps in its root WADs.
// Entries that the walk cannot read are left out.  A root WAD or a central
// directory that is damaged gives what was found before the damage, and
// the walk meets the damage as usual.
DirectoryFinds findArchiveResources(WadFile& file, const Archive& archive);

// Whether that pass reads an archive's entry: a root WAD, or a root entry
// of one of the names, that it can read.
bool resourcePassReads(const Archive& archive, const zip::Entry& entry);

}  // namespace wad
