// korva's atlas (/Ohtml): the page of cut geometry and of odd
// coordinates, whatever the reads.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "korva/Korva.h"
#include "testkit/GeometryMap.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

const Runner korvaRun{korva::runKorva, "r.wad"};

// The atlas reads the geometry of a map: a lump cut by the end of the file
// is error 100 at a site of its own, after the part of the page written
// (the summary, from the first walk).
TEST(Atlas, AGeometryLumpCutByTheEndIsError100) {
    const GeometryMap map;
    const std::map<std::string, std::string> sites = {
        {"LINEDEFS", "0003:0003"}, {"SIDEDEFS", "0003:0004"}, {"VERTEXES", "0003:0005"}};
    for (const auto& [lump, site] : sites) {
        SCOPED_TRACE(lump);
        const ProgramRun r = korvaRun(map.cutAtEnd(lump, thingsLump({{32, 32, 0, 3001, 7}})), {"/Ohtml"});
        EXPECT_EQ(r.status, 100);
        EXPECT_EQ(r.out.substr(0, 17), "<!DOCTYPE html>\r\n");
        // The summary is written, the map's section is not.
        EXPECT_NE(r.out.find("<section class=\"summary\""), std::string::npos);
        EXPECT_EQ(r.out.find("<section class=\"map\""), std::string::npos);
        // As for JSON: the failure line ends the output.
        EXPECT_EQ(r.lines.back(), "Runtime error 100 at " + site + ".");
    }
}

// The page does not depend on how the file's reads are cut.
TEST(Atlas, TheSamePageWhateverTheReads) {
    const GeometryMap map;
    const std::string text =
        "namespace = \"zdoom\";\nthing { type = 3001; x = 1.5; y = -2; skill3 = true; single = true; }\n"
        "vertex { x = 0; y = 0; }\nvertex { x = 100.25; y = -3; }\nvertex { x = 7; y = 9.75; }\n"
        "sidedef { sector = 0; }\nsidedef { sector = 1; }\n"
        "linedef { v1 = 0; v2 = 1; sidefront = 0; }\nlinedef { v1 = 1; v2 = 2; sidefront = 0; sideback = 1; }\n"
        "sector { special = 1024; }\nsector { }\n";
    for (const Bytes& wad : {map.build(false), map.build(true),
                             WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build()}) {
        const ProgramRun whole = korvaRun(wad, {"/Ohtml", "/Czdoom"});
        EXPECT_EQ(whole.status, 0);
        EXPECT_NE(whole.out.find("<svg"), std::string::npos);
        EXPECT_EQ(korvaRun(wad, {"/Ohtml", "/Czdoom"}, {.readChunk = 7}).out, whole.out);
    }
}

// Coordinates that no map has: the picture keeps numbers an SVG reader
// reads, and a vertex beyond the doubles draws no line.
TEST(Atlas, HugeUdmfCoordinates) {
    const std::string text =
        "vertex { x = 0; y = 0; }\nvertex { x = 1.0e300; y = -0.001; }\nvertex { x = 1.0e999; y = 5; }\n"
        "vertex { x = 123456789012345678.0; y = 2.5; }\nsidedef { sector = 0; }\nsector { special = 9; }\n"
        "linedef { v1 = 0; v2 = 1; sidefront = 0; }\nlinedef { v1 = 0; v2 = 2; sidefront = 0; }\n"
        "linedef { v1 = 0; v2 = 3; sidefront = 0; }\n";
    const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    const ProgramRun r = korvaRun(wad, {"/Ohtml"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("inf"), std::string::npos);
    EXPECT_EQ(r.out.find("nan\""), std::string::npos);
    EXPECT_NE(r.out.find("viewBox=\"-64 -66.5 1e+300 130.5\""), std::string::npos);
    EXPECT_NE(r.out.find("<path class=\"secret\" d=\"M0 0L1e+300 0M0 0L1.23456789012e+17 -2.5\"/>"), std::string::npos);
}

}  // namespace
