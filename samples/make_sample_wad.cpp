// Writes the project's sample WAD: three small maps with things of many
// kinds and flags, and some secret sectors.  Usage: make_sample_wad FILE
#include <cstdio>
#include <vector>

#include "testkit/WadBuilder.h"

using wadtest::Thing;

namespace {

// Flags: 7 = every skill, 4 = UV/NM only, 3 = easier skills only,
// 23 = every skill but multiplayer only.
const std::vector<Thing> kMap01 = {
    {-96, 64, 90, 1, 7},     {32, 64, 90, 2, 7},       {0, 0, 0, 11, 7},         {128, 256, 0, 3004, 7},
    {160, 256, 0, 3004, 7},  {192, 256, 180, 3004, 4}, {224, 256, 0, 3004, 3},   {256, 320, 0, 9, 7},
    {288, 320, 0, 3001, 7},  {320, 320, 0, 3001, 12},  {-512, -640, 0, 3002, 7}, {-544, -640, 0, 58, 7},
    {400, 400, 0, 2001, 7},  {404, 404, 0, 2008, 7},   {408, 408, 0, 2008, 7},   {412, 412, 0, 2007, 7},
    {416, 416, 0, 2048, 23}, {420, 420, 0, 2011, 7},   {424, 424, 0, 2011, 7},   {428, 428, 0, 2014, 7},
    {432, 432, 0, 2015, 7},  {436, 436, 0, 2018, 7},   {440, 440, 0, 5, 7},      {444, 444, 0, 2005, 7},
    {448, 448, 0, 2023, 7},  {452, 452, 0, 2026, 7},   {456, 456, 0, 8, 7},
};

// Each thing is x, y, angle, type and flags. The pair -32768 and 32767 takes both ends of a signed
// 16-bit coordinate. The last two things share type 3001 and differ in the multiplayer bit: 23 is
// 7 + 16.
const std::vector<Thing> kMap02 = {
    {0, 0, 90, 1, 7},     {64, 0, 0, 3005, 7},  {96, 0, 0, 3005, 7},  {128, 0, 0, 71, 7},          {160, 0, 0, 3006, 7},
    {192, 0, 0, 3006, 7}, {224, 0, 0, 69, 7},   {256, 0, 0, 3003, 4}, {288, 0, 0, 66, 7},          {320, 0, 0, 67, 7},
    {352, 0, 0, 68, 7},   {384, 0, 0, 84, 7},   {416, 0, 0, 65, 7},   {-32768, 32767, 0, 2002, 7}, {448, 0, 0, 82, 7},
    {480, 0, 0, 2003, 7}, {512, 0, 0, 2010, 7}, {544, 0, 0, 2046, 7}, {576, 0, 0, 2049, 7},        {608, 0, 0, 2012, 7},
    {640, 0, 0, 2013, 7}, {672, 0, 0, 2019, 7}, {704, 0, 0, 2024, 7}, {736, 0, 0, 2025, 7},        {768, 0, 0, 2045, 7},
    {800, 0, 0, 13, 7},   {832, 0, 0, 39, 7},   {864, 0, 0, 3001, 7}, {896, 0, 0, 3001, 23},
};

// Type 2047 comes twice and type 3001 three times, each time with equal flags, so a count differs
// from mere presence. Types 16 and 7 carry flag 4 alone, which leaves them out of the easier
// skills.
const std::vector<Thing> kMap03 = {
    {0, 0, 90, 1, 7},      {64, 64, 0, 16, 4},    {-64, 64, 0, 7, 4},    {128, 64, 0, 64, 7},   {160, 64, 0, 71, 7},
    {192, 64, 0, 2004, 7}, {224, 64, 0, 2006, 7}, {256, 64, 0, 17, 7},   {288, 64, 0, 2047, 7}, {320, 64, 0, 2047, 7},
    {352, 64, 0, 83, 7},   {384, 64, 0, 2022, 7}, {416, 64, 0, 40, 7},   {448, 64, 0, 38, 7},   {480, 64, 0, 6, 7},
    {512, 64, 0, 3001, 7}, {544, 64, 0, 3001, 7}, {576, 64, 0, 3001, 7},
};

// Stand-in for the geometry lumps, which the tools never read.
wadtest::Bytes filler(size_t n) { return wadtest::Bytes(n, 0); }

}  // namespace

// Returns 2 for a wrong call, 1 when the file cannot be written and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_wad FILE\n");
        return 2;
    }
    wadtest::WadBuilder wad;
    // The calls' order is the lumps' order, and position alone ties a lump to the marker before
    // it. An exact test for special 9 finds sectors 1 and 4 in MAP01, sector 0 in MAP02 (137 is
    // another value) and none in MAP03. The fillers are whole DOOM linedefs of 14 bytes: two, then
    // one.
    wad.identification("PWAD")
        .marker("MAP01")
        .lump("THINGS", wadtest::thingsLump(kMap01))
        .lump("LINEDEFS", filler(28))
        .lump("SECTORS", wadtest::sectorsLump({0, 9, 0, 0, 9, 25, 1}))
        .marker("MAP02")
        .lump("THINGS", wadtest::thingsLump(kMap02))
        .lump("LINEDEFS", filler(14))
        .lump("SECTORS", wadtest::sectorsLump({9, 0, 137, 0}))
        .marker("MAP03")
        .lump("THINGS", wadtest::thingsLump(kMap03))
        .lump("SECTORS", wadtest::sectorsLump({0, 0, 0}));
    return wadtest::writeFile(argv[1], wad.build()) ? 0 : 1;
}
