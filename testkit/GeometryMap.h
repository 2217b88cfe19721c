// A small binary map whose secret sectors have known centres, for the
// tests of where the secret sectors are, of talmorix's documents and of
// korva's atlas.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/WadBuilder.h"

namespace wadtest {

// Two squares side by side that share a two-sided line (sectors 0 and 1),
// a square at negative coordinates (sector 3), a secret sector without
// lines (2) and one that is no secret (4); a linedef with a vertex out of
// range, one with a sidedef out of range.
struct GeometryMap {
    Bytes vertexes = vertexesLump(
        {{0, 0}, {64, 0}, {64, 64}, {0, 64}, {129, 0}, {129, 64}, {-64, -64}, {-1, -64}, {-1, -1}, {-64, -1}});
    std::vector<Line> lines = {
        {0, 1, 0},  {1, 2, 0, 1},      {2, 3, 0}, {3, 0, 0},  // sector 0, the middle line two-sided
        {1, 4, 1},  {4, 5, 1},         {5, 2, 1},             // sector 1
        {6, 7, 2},  {7, 8, 2},         {8, 9, 2}, {9, 6, 2},  // sector 3 (sidedef 2)
        {0, 99, 1}, {4, 5, 9, 0xFFFF},                        // a vertex, a sidedef out of range
    };
    std::vector<uint16_t> sidedefs = {0, 1, 3};
    std::vector<uint16_t> specials = {9, 9, 9, 9, 0};

    Bytes build(bool hexen = false, std::string_view without = "") const {
        WadBuilder b;
        b.marker("MAP01").lump("THINGS");
        if (without != "LINEDEFS") b.lump("LINEDEFS", linedefsLump(lines, hexen));
        if (without != "SIDEDEFS") b.lump("SIDEDEFS", sidedefsLump(sidedefs));
        if (without != "VERTEXES") b.lump("VERTEXES", vertexes);
        b.lump("SECTORS", sectorsLump(specials));
        if (hexen) b.lump("BEHAVIOR", Bytes(16, 0));
        return b.build();
    }

    // The map with one geometry lump named last and cut by the end of the
    // file (the directory first); with things, a THINGS lump first.
    Bytes cutAtEnd(const std::string& cut, const std::optional<Bytes>& things = std::nullopt) const {
        const auto data = [&](const std::string& lump) {
            return lump == "LINEDEFS" ? linedefsLump(lines) : lump == "SIDEDEFS" ? sidedefsLump(sidedefs) : vertexes;
        };
        WadBuilder b;
        b.marker("MAP01");
        if (things) b.lump("THINGS", *things);
        b.lump("SECTORS", sectorsLump(specials));
        for (const char* other : {"LINEDEFS", "SIDEDEFS", "VERTEXES"})
            if (cut != other) b.lump(other, data(other));
        Bytes wad = b.lump(cut, data(cut)).directoryFirst().build();
        wad.erase(wad.end() - 3, wad.end());
        return wad;
    }
};

}  // namespace wadtest
