// Where the secret sectors are (talmorix /W): the centre of each one from
// the LINEDEFS, SIDEDEFS and VERTEXES of DOOM and Hexen maps and from the
// blocks of a TEXTMAP, and the failures of cut geometry.
#include <gtest/gtest.h>

#include <map>

#include "talmorix/Talmorix.h"
#include "testkit/GeometryMap.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

const Runner talmorixRun{talmorix::runTalmorix, "r.wad"};

const std::vector<std::string> kWhere = {"0 at 32,32", "1 at 96,32", "2 (no lines)", "3 at -32,-32"};

TEST(Where, TheCentreOfEachSecretSector) {
    const GeometryMap map;
    for (const bool hexen : {false, true}) {
        SCOPED_TRACE(hexen ? "hexen" : "doom");
        for (const size_t chunk : {SIZE_MAX, size_t{7}}) {
            const ProgramRun r = talmorixRun(map.build(hexen), {"/W"}, {.readChunk = chunk});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(secretLines(r), kWhere);
        }
        // Without /W the lines are as before.
        EXPECT_EQ(secretLines(talmorixRun(map.build(hexen))), (std::vector<std::string>{"0", "1", "2", "3"}));
    }
}

TEST(Where, AMissingGeometryLumpLeavesEveryCentreUnknown) {
    const GeometryMap map;
    for (const char* lump : {"LINEDEFS", "SIDEDEFS", "VERTEXES"}) {
        SCOPED_TRACE(lump);
        EXPECT_EQ(secretLines(talmorixRun(map.build(false, lump), {"/W"})),
                  (std::vector<std::string>{"0 (no lines)", "1 (no lines)", "2 (no lines)", "3 (no lines)"}));
    }
}

// A geometry lump cut by the end of the file is error 100, after the
// heading lines and before any number.
TEST(Where, AGeometryLumpCutByTheEndIsError100) {
    const GeometryMap map;
    const std::map<std::string, std::string> sites = {
        {"LINEDEFS", "0004:0002"}, {"SIDEDEFS", "0004:0003"}, {"VERTEXES", "0004:0004"}};
    for (const auto& [lump, site] : sites) {
        SCOPED_TRACE(lump);
        const ProgramRun r = talmorixRun(map.cutAtEnd(lump), {"/W"});
        EXPECT_EQ(r.status, 100);
        const auto lines = r.lines;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "Secret sectors:");
        EXPECT_EQ(lines.back(), "Runtime error 100 at " + site + ".");
    }
}

TEST(Where, UdmfGeometryInAnyOrder) {
    const std::string text =
        "namespace = \"zdoom\";\n"
        "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n"
        "linedef { v1 = 1; v2 = 2; sidefront = 0; sideback = 1; }\n"
        "linedef { v1 = 2; v2 = 0; sidefront = 1; sideback = -1; }\n"
        "linedef { v1 = 0; v2 = 3; sidefront = 2; }\n"    // vertex 3 is unusable
        "linedef { v1 = 0; v2 = 1; sidefront = 5; }\n"    // no sidedef 5
        "linedef { v1 = 0.5; v2 = 1; sidefront = 0; }\n"  // skipped: v1 no integer
        "sector { special = 9; }\nsector { special = 9; }\nsector { special = 9; }\nsector { special = 1024; }\n"
        "sidedef { sector = 0; }\nsidedef { sector = 1; }\nsidedef { sector = 2; }\nsidedef { sector = 1.5; }\n"
        "vertex { x = 0; y = 0; }\nvertex { x = 100.5; y = -3; }\nvertex { x = 7; y = 9.75; }\n"
        "vertex { x = \"a\"; y = 0; }\n";
    const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    // Sector 0, left open, has no span on y = 3: its point is on the band below.
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/W"})),
              (std::vector<std::string>{"0 at 69,-1", "1 at 50,3", "2 (no lines)"}));
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/W", "/Czdoom"})), (std::vector<std::string>{"3 (no lines)"}));
}

// A centre is the middle of the box in full precision, then cut toward
// zero: coordinates whose sum runs past 32 bits keep their centre.
struct CentreCase {
    std::string label;
    std::string from, to;  // the line's vertices, "x = ...; y = ...;"
    std::string where;
};

class CentreTest : public testing::TestWithParam<CentreCase> {};

TEST_P(CentreTest, IsTheMiddleOfTheBox) {
    const CentreCase& c = GetParam();
    const std::string text = "vertex { " + c.from + " }\nvertex { " + c.to +
                             " }\nsidedef { sector = 0; }\nsector { special = 9; }\n"
                             "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n";
    const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/W"})), std::vector<std::string>{c.where});
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CentreTest,
    testing::Values(CentreCase{"farEast", "x = 1500000000; y = 0;", "x = 1600000000; y = 64;", "0 at 1550000000,32"},
                    CentreCase{"farWest", "x = -1500000000; y = 0;", "x = -1600000000; y = -64;",
                               "0 at -1550000000,-32"},
                    CentreCase{"farNorth", "x = 0; y = 2000000000;", "x = 64; y = 2100000000;", "0 at 32,2050000000"},
                    CentreCase{"halvesCutTowardZero", "x = 0; y = 0;", "x = 3; y = -3;", "0 at 1,-1"}),
    [](const testing::TestParamInfo<CentreCase>& info) { return info.param.label; });

}  // namespace
