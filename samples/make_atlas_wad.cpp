// Writes the atlas sample: the same small map in the DOOM, Hexen and UDMF
// formats, a grid of square rooms with one secret room, and things of
// every mark on different skills.  Usage: make_atlas_wad FILE
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/WadBuilder.h"

using wadtest::Bytes;

namespace {

constexpr int kColumns = 4, kRows = 3, kRoom = 512;
constexpr int kSecretRoom = 7;  // the room at column 3, row 1

struct Grid {
    std::vector<std::pair<int16_t, int16_t>> vertices;
    std::vector<wadtest::Line> lines;
    std::vector<uint16_t> sidedefs;  // each sidedef's sector
    std::vector<uint16_t> specials;  // each room's special
};

uint16_t vertexAt(int column, int row) { return static_cast<uint16_t>(row * (kColumns + 1) + column); }
int roomAt(int column, int row) { return row * kColumns + column; }

// A line between two rooms (or a room and the outside, -1), with a sidedef
// for each side that faces a room.
void addLine(Grid& grid, uint16_t v1, uint16_t v2, int front, int back) {
    wadtest::Line line{v1, v2, static_cast<uint16_t>(grid.sidedefs.size())};
    grid.sidedefs.push_back(static_cast<uint16_t>(front));
    if (back >= 0) {
        line.back = static_cast<uint16_t>(grid.sidedefs.size());
        grid.sidedefs.push_back(static_cast<uint16_t>(back));
    }
    grid.lines.push_back(line);
}

Grid makeGrid(uint16_t secretSpecial) {
    Grid grid;
    for (int row = 0; row <= kRows; ++row)
        for (int column = 0; column <= kColumns; ++column)
            grid.vertices.emplace_back(static_cast<int16_t>(column * kRoom), static_cast<int16_t>(row * kRoom));
    for (int room = 0; room < kColumns * kRows; ++room)
        grid.specials.push_back(room == kSecretRoom ? secretSpecial : 0);
    // The horizontal lines, then the vertical ones; the room above or to
    // the right of a line is its front.
    for (int row = 0; row <= kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int above = row < kRows ? roomAt(column, row) : -1;
            const int below = row > 0 ? roomAt(column, row - 1) : -1;
            const uint16_t a = vertexAt(column, row), b = vertexAt(column + 1, row);
            if (above >= 0)
                addLine(grid, b, a, above, below);
            else
                addLine(grid, a, b, below, -1);
        }
    for (int column = 0; column <= kColumns; ++column)
        for (int row = 0; row < kRows; ++row) {
            const int right = column < kColumns ? roomAt(column, row) : -1;
            const int left = column > 0 ? roomAt(column - 1, row) : -1;
            const uint16_t a = vertexAt(column, row), b = vertexAt(column, row + 1);
            if (right >= 0)
                addLine(grid, a, b, right, left);
            else
                addLine(grid, b, a, left, -1);
        }
    return grid;
}

// Things as {x, y, type, DOOM skill and multiplayer flags}.
struct Placed {
    int16_t x, y;
    uint16_t type, flags;
};
const std::vector<Placed> kThings = {
    {256, 256, 1, 7},     {160, 700, 3004, 7},    {360, 700, 3004, 1},  {700, 300, 3001, 7},   {820, 300, 3001, 6},
    {940, 300, 3001, 4},  {1300, 300, 9, 7},      {1500, 800, 3002, 6}, {1700, 800, 58, 4},    {1800, 1300, 3005, 4},
    {1300, 1300, 69, 6},  {900, 1300, 71, 4},     {400, 1300, 3003, 4}, {600, 1000, 2012, 7},  {700, 1000, 2011, 7},
    {800, 1000, 2014, 3}, {1200, 600, 2018, 7},   {1700, 300, 2019, 3}, {1100, 1000, 2001, 7}, {1200, 1100, 2048, 7},
    {300, 1200, 2008, 7}, {1400, 1400, 2002, 23}, {1760, 760, 2013, 7}, {1820, 640, 2024, 4},  {260, 1000, 5, 7},
    {1500, 1200, 13, 7},  {1000, 700, 39, 7},     {1660, 560, 2026, 7},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_atlas_wad FILE\n");
        return 2;
    }
    const Grid doom = makeGrid(9);
    std::vector<wadtest::Thing> things;
    std::vector<wadtest::HexenThing> hexenThings;
    for (const Placed& p : kThings) {
        things.push_back({p.x, p.y, 0, p.type, p.flags});
        // Hexen: bit 0x100 for single-player games in place of DOOM's 16.
        const auto hexenFlags = static_cast<uint16_t>((p.flags & 7) | ((p.flags & 16) ? 0 : 0x100));
        hexenThings.push_back({p.x, p.y, p.type, hexenFlags});
    }

    // The UDMF map: the same rooms, its secret by the ZDoom bit.
    std::string text = "namespace = \"zdoom\";\n";
    for (const Placed& p : kThings) {
        text += "thing { type = " + std::to_string(p.type) + "; x = " + std::to_string(p.x) +
                ".0; y = " + std::to_string(p.y) + ".0;";
        if (p.flags & 1) text += " skill1 = true; skill2 = true;";
        if (p.flags & 2) text += " skill3 = true;";
        if (p.flags & 4) text += " skill4 = true; skill5 = true;";
        if (!(p.flags & 16)) text += " single = true;";
        text += " }\n";
    }
    for (const auto& [x, y] : doom.vertices)
        text += "vertex { x = " + std::to_string(x) + ".0; y = " + std::to_string(y) + ".0; }\n";
    for (const wadtest::Line& line : doom.lines) {
        text += "linedef { v1 = " + std::to_string(line.v1) + "; v2 = " + std::to_string(line.v2) +
                "; sidefront = " + std::to_string(line.front) + ";";
        if (line.back != 0xFFFF) text += " sideback = " + std::to_string(line.back) + "; twosided = true;";
        text += " }\n";
    }
    for (const uint16_t sector : doom.sidedefs)
        text += "sidedef { sector = " + std::to_string(sector) + "; texturemiddle = \"STARTAN3\"; }\n";
    for (const uint16_t special : doom.specials) {
        text += "sector { texturefloor = \"FLOOR4_8\"; textureceiling = \"CEIL3_5\";";
        if (special != 0) text += " special = 1024;";
        text += " }\n";
    }

    wadtest::WadBuilder wad;
    wad.identification("PWAD")
        .marker("MAP01")
        .lump("THINGS", wadtest::thingsLump(things))
        .lump("LINEDEFS", wadtest::linedefsLump(doom.lines))
        .lump("SIDEDEFS", wadtest::sidedefsLump(doom.sidedefs))
        .lump("VERTEXES", wadtest::vertexesLump(doom.vertices))
        .lump("SECTORS", wadtest::sectorsLump(doom.specials))
        .marker("MAP02")
        .lump("THINGS", wadtest::hexenThingsLump(hexenThings))
        .lump("LINEDEFS", wadtest::linedefsLump(doom.lines, true))
        .lump("SIDEDEFS", wadtest::sidedefsLump(doom.sidedefs))
        .lump("VERTEXES", wadtest::vertexesLump(doom.vertices))
        .lump("SECTORS", wadtest::sectorsLump(doom.specials))
        .lump("BEHAVIOR", Bytes(16, 0))
        .marker("MAP03")
        .lump("TEXTMAP", wadtest::textLump(text))
        .lump("ENDMAP");
    return wadtest::writeFile(argv[1], wad.build()) ? 0 : 1;
}
