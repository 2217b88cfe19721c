// The point of a secret sector (talmorix /W, JSON and CSV, and where korva's
// atlas writes its number): the centre of its box where that lies inside
// the sector, else a point inside found on the horizontal line through the
// centre or on the middle line of the nearest band between its vertices.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

const Runner talmorixRun{talmorix::runTalmorix, "p.wad"};
const Runner korvaRun{korva::runKorva, "p.wad"};

using Points = std::vector<std::pair<int16_t, int16_t>>;

// How a loop's lines face the secret sector 0: with one side (the other
// none), as the edge of a hole that is sector 1, or with both sides.
enum class Faces : uint8_t { OneSide, Hole, BothSides };

// A run of lines from point to point, closed back to the first unless open.
struct Loop {
    Points points;
    Faces faces = Faces::OneSide;
    bool open = false;
};

// A map of the secret sector 0 drawn by its loops, and sector 1 that is
// no secret.
Bytes sectorMap(const std::vector<Loop>& loops) {
    Points vertices;
    std::vector<Line> lines;
    // Sidedef 0 and 2 name sector 0, sidedef 1 sector 1.
    constexpr uint16_t kNone = 0xFFFF;
    for (const Loop& loop : loops) {
        const auto first = static_cast<uint16_t>(vertices.size());
        vertices.insert(vertices.end(), loop.points.begin(), loop.points.end());
        const size_t count = loop.points.size();
        for (size_t i = 0; i + (loop.open ? 1 : 0) < count; ++i) {
            const auto v1 = static_cast<uint16_t>(first + i);
            const auto v2 = static_cast<uint16_t>(first + (i + 1) % count);
            switch (loop.faces) {
                case Faces::OneSide: lines.push_back({v1, v2, 0, kNone}); break;
                case Faces::Hole: lines.push_back({v1, v2, 1, 0}); break;
                case Faces::BothSides: lines.push_back({v1, v2, 0, 2}); break;
            }
        }
    }
    return WadBuilder()
        .marker("MAP01")
        .lump("THINGS")
        .lump("LINEDEFS", linedefsLump(lines))
        .lump("SIDEDEFS", sidedefsLump({0, 1, 0}))
        .lump("VERTEXES", vertexesLump(vertices))
        .lump("SECTORS", sectorsLump({9, 0}))
        .build();
}

Points square(int16_t x0, int16_t y0, int16_t x1, int16_t y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

struct PointCase {
    std::string label;
    std::vector<Loop> loops;
    std::string where;  // talmorix /W's line
};

class PointTest : public testing::TestWithParam<PointCase> {};

TEST_P(PointTest, LiesInsideTheSector) {
    const PointCase& c = GetParam();
    const ProgramRun r = talmorixRun(sectorMap(c.loops), {"/W"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(secretLines(r), std::vector<std::string>{c.where});
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, PointTest,
    testing::Values(
        // The centre inside stays.
        PointCase{"squareKeepsItsCentre", {{square(0, 0, 64, 64)}}, "0 at 32,32"},
        // On the ends of a span is inside: the inner corner of an L, where
        // the line y = 100 meets the inner edge (the lower edge at the right
        // ends there, so it does not count).
        PointCase{"centreOnTheEdgeStays",
                  {{{{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}}}},
                  "0 at 100,100"},
        // The centre in the hole: the spans 0-100 and 200-300 are as wide,
        // the first is taken.
        PointCase{
            "ringAroundAHole", {{square(0, 0, 300, 300)}, {square(100, 100, 200, 200), Faces::Hole}}, "0 at 50,150"},
        // The centre in the mouth of a C: the one span is its back.
        PointCase{"cShape",
                  {{{{0, 0}, {300, 0}, {300, 100}, {100, 100}, {100, 200}, {300, 200}, {300, 300}, {0, 300}}}},
                  "0 at 50,150"},
        // The centre between two squares of the sector: the wider one's middle.
        PointCase{"twoDisjointSquares", {{square(0, 0, 64, 64)}, {square(200, 0, 300, 64)}}, "0 at 250,32"},
        // A V two units wide: the spans 75-77 and 223-225 on y = 150.
        PointCase{"sliver", {{{{0, 300}, {150, 0}, {300, 300}, {298, 300}, {150, 4}, {2, 300}}}}, "0 at 76,150"},
        // One line has no inside: the centre stays.
        PointCase{"noArea", {{{{0, 0}, {64, 64}}, Faces::OneSide, true}}, "0 at 32,32"},
        // A line with both sides in the sector bounds nothing: the span on
        // y = 32 runs from 0 to 64, not 0 to 10.
        PointCase{"aLineWithBothSidesCountsNot",
                  {{square(0, 0, 64, 64)}, {{{10, 0}, {10, 64}}, Faces::BothSides, true}},
                  "0 at 32,32"},
        // Nothing on y = 150: the bands' middles are 50 (below, as near as
        // 250) and 250, and 150 in the gap has no span.
        PointCase{"noSpanOnTheLineTakesTheLowerNearestBand",
                  {{square(0, 0, 64, 100)}, {square(0, 200, 64, 300)}},
                  "0 at 32,50"},
        // The band's middle is cut toward zero: -1.5 gives -1.
        PointCase{"theBandsMiddleIsCutTowardZero", {{square(0, -3, 64, 0)}, {square(0, 200, 64, 203)}}, "0 at 32,-1"}),
    [](const testing::TestParamInfo<PointCase>& info) { return info.param.label; });

// The documents give the same point.
TEST(Point, TheJsonAndCsvDocumentsGiveThePointInside) {
    const Bytes ring = sectorMap({{square(0, 0, 300, 300)}, {square(100, 100, 200, 200), Faces::Hole}});
    const nlohmann::json json = nlohmann::json::parse(talmorixRun(ring, {"/Ojson"}).out);
    const nlohmann::json& secret = json.at("maps").at(0).at("secrets").at(0);
    EXPECT_EQ(secret.at("x"), 50);
    EXPECT_EQ(secret.at("y"), 150);
    const ProgramRun csv = talmorixRun(ring, {"/Ocsv"});
    ASSERT_GE(csv.lines.size(), 2u);
    EXPECT_EQ(csv.lines[1], "p.wad,MAP01,,doom,0,9,50,150,");
}

// The numbers of the atlas: each secret sector's at its point (y down in
// the picture), moved down by the font size while it is closer than that
// to an earlier number.
struct LabelCase {
    std::string label;
    std::vector<int16_t> lefts;       // the left edge of each sector's 16-unit square, from y = 0 to 16
    std::vector<std::string> places;  // "sector x y", the y in units of the font size above the first's
};

class LabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, CloseNumbersAreMovedDown) {
    const LabelCase& c = GetParam();
    Points vertices;
    std::vector<Line> lines;
    std::vector<uint16_t> sidedefs;
    for (const int16_t left : c.lefts) {
        const auto first = static_cast<uint16_t>(vertices.size());
        const auto side = static_cast<uint16_t>(sidedefs.size());
        sidedefs.push_back(side);  // sector n, by sidedef n
        for (const auto& point : square(left, 0, static_cast<int16_t>(left + 16), 16)) vertices.push_back(point);
        for (uint16_t i = 0; i < 4; ++i)
            lines.push_back({static_cast<uint16_t>(first + i), static_cast<uint16_t>(first + (i + 1) % 4), side});
    }
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump("THINGS")
                          .lump("LINEDEFS", linedefsLump(lines))
                          .lump("SIDEDEFS", sidedefsLump(sidedefs))
                          .lump("VERTEXES", vertexesLump(vertices))
                          .lump("SECTORS", sectorsLump(std::vector<uint16_t>(c.lefts.size(), 9)))
                          .build();
    const ProgramRun r = korvaRun(wad, {"/Ohtml"});
    ASSERT_EQ(r.status, 0);
    const std::regex text(R"re(<text class="sector" x="(-?\d+)" y="(-?\d+)" font-size="(\d+)">(\d+)</text>)re");
    std::vector<std::string> places;
    for (std::sregex_iterator m(r.out.begin(), r.out.end(), text), end; m != end; ++m) {
        const int height = std::stoi((*m)[3]);
        const int y = std::stoi((*m)[2]);
        // Every point is 8 units above y = 0: -8 in the picture.
        EXPECT_EQ((y + 8) % height, 0) << m->str();
        places.push_back((*m)[4].str() + " " + (*m)[1].str() + " " + std::to_string((y + 8) / height));
    }
    EXPECT_EQ(places, c.places);
}

INSTANTIATE_TEST_SUITE_P(Atlas, LabelTest,
                         testing::Values(
                             // 16 units apart: the second moves down once, the third past both.
                             LabelCase{"threeSideBySide", {0, 16, 32}, {"0 8 0", "1 24 1", "2 40 2"}},
                             // On one point, the numbers stack in sector order.
                             LabelCase{"fourOnOnePoint", {0, 0, 0, 0}, {"0 8 0", "1 8 1", "2 8 2", "3 8 3"}},
                             // One far enough from the first keeps its point; the third is close to both.
                             LabelCase{"farApartStay", {0, 100, 40}, {"0 8 0", "1 108 0", "2 48 1"}}),
                         [](const testing::TestParamInfo<LabelCase>& info) { return info.param.label; });

}  // namespace
