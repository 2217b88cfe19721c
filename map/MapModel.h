// The map model that both programs read a WAD file through: the map
// formats, the lumps that make up one map (its run of directory entries)
// and the description of a map that the walk hands to a program.
//
// A new map format is one MapFormat value, one detection rule (decideFormat
// in map/MapRuns.h, or the handled lump's name as for TEXTMAP) and one row
// in MapRecords.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "container/WadFormat.h"

namespace wad {

// DOOM's binary lumps, Hexen's binary lumps (a BEHAVIOR lump in the run
// behind the handled one), UDMF text (a TEXTMAP lump).
enum class MapFormat : uint8_t { Doom, Hexen, Udmf };

// "doom", "hexen" or "udmf", as the documents write it.
std::string_view formatName(MapFormat format);

// The names of the map lump group, in this order.
enum class MapLump : uint8_t {
    Things,
    Linedefs,
    Sidedefs,
    Vertexes,
    Segs,
    Ssectors,
    Nodes,
    Sectors,
    Reject,
    Blockmap,
    Behavior,
    Scripts,
};
inline constexpr size_t kMapLumpCount = 12;

// The map lump of a directory name, its 8 bytes loaded as one word
// (memcpy): the index of its MapLump, or kNotMapLump.
inline constexpr int kNotMapLump = -1;
int mapLumpIndex(uint64_t nameWord);

// The names the walk compares as words.
inline const uint64_t kThingsWord = nameWord(makeLumpName("THINGS"));
inline const uint64_t kTextmapWord = nameWord(makeLumpName("TEXTMAP"));
inline const uint64_t kEndmapWord = nameWord(makeLumpName("ENDMAP"));

// The lumps of one map: the longest stretch of consecutive directory
// entries around the handled one whose names are map lumps, the first
// entry of each name.  A TEXTMAP lump is a run of its own.
class MapRun {
public:
    // The entry of that name, or null when the run has none.
    const DirectoryEntry* find(MapLump lump) const {
        const auto i = static_cast<size_t>(lump);
        return (present_ >> i & 1u) ? &entries_[i] : nullptr;
    }
    // Keeps the entry unless the run already has one of its name.
    void add(MapLump lump, const DirectoryEntry& entry) {
        const auto i = static_cast<size_t>(lump);
        if (present_ >> i & 1u) return;
        entries_[i] = entry;
        present_ |= static_cast<uint16_t>(1u << i);
    }
    // Puts the entry in, in place of one of its name: a run read backward
    // keeps the first entry of each name so.
    void put(MapLump lump, const DirectoryEntry& entry) {
        const auto i = static_cast<size_t>(lump);
        entries_[i] = entry;
        present_ |= static_cast<uint16_t>(1u << i);
    }
    void clear() { present_ = 0; }

private:
    std::array<DirectoryEntry, kMapLumpCount> entries_{};
    uint16_t present_ = 0;  // bit i: entries_[i] holds the entry of MapLump i
};

// One handled lump (THINGS, SECTORS or TEXTMAP) with the map it belongs to.
struct MapDescription {
    std::string name;  // the current map's name; empty before the first map marker
    MapFormat format = MapFormat::Doom;
    DirectoryEntry entry;      // the handled lump
    MapRun run;                // the other lumps of the map (empty for a TEXTMAP)
    std::string archiveEntry;  // a PK3's entry that holds the map, as stored; empty for a WAD
};

}  // namespace wad
