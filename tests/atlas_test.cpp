// korva's atlas (/Ohtml): where the marks and the lines are drawn, the
// names of PK3 entries, the page of cut geometry and of odd coordinates,
// whatever the reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "korva/Korva.h"
#include "testkit/GeometryMap.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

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
        // As for JSON: the page is closed, the failure line on standard error.
        EXPECT_EQ(r.lines.back(), "</html>");
        EXPECT_TRUE(startsWith(r.err, "Runtime error 100 at " + site + ".\r\n")) << r.err;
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
    // The frame holds the labels, whose font grows with the map.
    EXPECT_NE(r.out.find("viewBox=\"-3.33333333333e+298 -3.33333333333e+298 1.06666666667e+300 6.66666666667e+298\""),
              std::string::npos);
    EXPECT_NE(r.out.find("<path class=\"secret\" d=\"M0 0L1e+300 0M0 0L1.23456789012e+17 -2.5\"/>"), std::string::npos);
}

// A square room of 64 units, sector 0, no secret: its lines run south,
// east, north and west, the west one from (0, 64) to (0, 0) with the back
// sidedef given; SIDEDEFS holds one record.
Bytes squareRoom(const Bytes& things, uint16_t westBack = 0xFFFF, bool hexen = false) {
    WadBuilder b;
    b.marker("MAP01")
        .lump("THINGS", things)
        .lump("LINEDEFS", linedefsLump({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0, westBack}}, hexen))
        .lump("SIDEDEFS", sidedefsLump({0}))
        .lump("VERTEXES", vertexesLump({{0, 0}, {64, 0}, {64, 64}, {0, 64}}))
        .lump("SECTORS", sectorsLump({0}));
    if (hexen) b.lump("BEHAVIOR", Bytes(16, 0));
    return b.build();
}

// The same room as a TEXTMAP, the west line's sideback given ("" for none).
Bytes udmfSquareRoom(const std::string& westBack) {
    const std::string text =
        "namespace = \"zdoom\";\n"
        "vertex { x = 0; y = 0; }\nvertex { x = 64; y = 0; }\nvertex { x = 64; y = 64; }\nvertex { x = 0; y = 64; }\n"
        "sidedef { sector = 0; }\nsector { }\n"
        "linedef { v1 = 0; v2 = 1; sidefront = 0; }\nlinedef { v1 = 1; v2 = 2; sidefront = 0; }\n"
        "linedef { v1 = 2; v2 = 3; sidefront = 0; }\nlinedef { v1 = 3; v2 = 0; sidefront = 0; " +
        westBack + " }\n";
    return WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
}

// The number in an attribute of an SVG element's line (name="number"), or
// NaN without it, which equals nothing.
double attribute(const std::string& line, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = line.find(key);
    return at == std::string::npos ? std::nan("") : std::stod(line.substr(at + key.size()));
}

// A thing's mark is centred on the thing, y upward: a key's square and any
// other thing's dot alike.
struct MarkCase {
    std::string label;
    Thing thing;
    std::string cssClass;
    bool square;
};

class MarkTest : public testing::TestWithParam<MarkCase> {};

TEST_P(MarkTest, IsCentredOnTheThing) {
    const MarkCase& c = GetParam();
    const ProgramRun r = korvaRun(squareRoom(thingsLump({c.thing})), {"/Ohtml"});
    EXPECT_EQ(r.status, 0);
    const std::string start = (c.square ? "<rect class=\"m " : "<circle class=\"m ") + c.cssClass + " ";
    const auto mark =
        std::find_if(r.lines.begin(), r.lines.end(), [&](const std::string& l) { return startsWith(l, start); });
    ASSERT_NE(mark, r.lines.end()) << start;
    const double x = c.thing.x, y = -static_cast<double>(c.thing.y);
    if (c.square) {
        const double width = attribute(*mark, "width");
        EXPECT_GT(width, 0);
        EXPECT_EQ(attribute(*mark, "height"), width);
        EXPECT_EQ(attribute(*mark, "x") + width / 2, x) << *mark;
        EXPECT_EQ(attribute(*mark, "y") + width / 2, y) << *mark;
    } else {
        EXPECT_EQ(attribute(*mark, "cx"), x) << *mark;
        EXPECT_EQ(attribute(*mark, "cy"), y) << *mark;
    }
}

INSTANTIATE_TEST_SUITE_P(Things, MarkTest,
                         testing::Values(MarkCase{"blueCard", {100, 200, 0, 5, 7}, "key-blue", true},
                                         MarkCase{"blueSkull", {-300, -50, 0, 40, 7}, "key-blue", true},
                                         MarkCase{"redCard", {10, 20, 0, 13, 7}, "key-red", true},
                                         MarkCase{"redSkull", {-10, 50, 0, 38, 7}, "key-red", true},
                                         MarkCase{"yellowCard", {64, -64, 0, 6, 7}, "key-yellow", true},
                                         MarkCase{"yellowSkull", {0, 0, 0, 39, 7}, "key-yellow", true},
                                         MarkCase{"imp", {100, 200, 0, 3001, 7}, "monster-1", false},
                                         MarkCase{"clip", {-30, -40, 0, 2007, 7}, "ammo", false}),
                         [](const testing::TestParamInfo<MarkCase>& info) { return info.param.label; });

// A line is two-sided when it has a back sidedef, even one past SIDEDEFS,
// whose sector is then unknown; it is one-sided only without a back side.
struct SidesCase {
    std::string label;
    Bytes wad;
    std::string westClass;  // the class of the path that holds the west line
};

class SidesTest : public testing::TestWithParam<SidesCase> {};

TEST_P(SidesTest, TheBackSidedefMakesALineTwoSided) {
    const ProgramRun r = korvaRun(GetParam().wad, {"/Ohtml"});
    EXPECT_EQ(r.status, 0);
    const std::string west = "M0 -64L0 0";
    std::string holder;
    for (const std::string& line : r.lines)
        if (startsWith(line, "<path class=\"") && line.find(west) != std::string::npos)
            holder += line.substr(13, line.find('"', 13) - 13);
    EXPECT_EQ(holder, GetParam().westClass);
}

INSTANTIATE_TEST_SUITE_P(Lines, SidesTest,
                         testing::Values(SidesCase{"doomBackPastSidedefs", squareRoom({}, 7), "two"},
                                         SidesCase{"doomBackInSidedefs", squareRoom({}, 0), "two"},
                                         SidesCase{"doomNoBack", squareRoom({}), "one"},
                                         SidesCase{"hexenBackPastSidedefs", squareRoom({}, 7, true), "two"},
                                         SidesCase{"hexenNoBack", squareRoom({}, 0xFFFF, true), "one"},
                                         SidesCase{"udmfBackPastSidedefs", udmfSquareRoom("sideback = 7;"), "two"},
                                         SidesCase{"udmfBackInSidedefs", udmfSquareRoom("sideback = 0;"), "two"},
                                         SidesCase{"udmfNoBack", udmfSquareRoom("sideback = -1;"), "one"},
                                         SidesCase{"udmfWithoutSideback", udmfSquareRoom(""), "one"}),
                         [](const testing::TestParamInfo<SidesCase>& info) { return info.param.label; });

// A PK3 entry's name is escaped where the page shows it: in the map's
// heading and in its link in the summary.
TEST(Atlas, APk3EntryNameIsEscaped) {
    const Bytes pk3 = ZipBuilder().entry("maps/a&b<c.wad", squareRoom({})).build();
    const ProgramRun r = run(korva::runKorva, "m.pk3", pk3, {"/Ohtml"});
    EXPECT_EQ(r.status, 0);
    const std::string entry = "<span class=\"entry\">(maps/a&amp;b&lt;c.wad)</span>";
    size_t headings = 0, links = 0;
    for (const std::string& line : r.lines) {
        if (line.find(entry) == std::string::npos) continue;
        headings += startsWith(line, "<h2>") && line.find(entry + "</h2>") != std::string::npos;
        links += startsWith(line, "<tr><td class=\"text\"><a href=\"#") &&
                 line.find(entry + "</a></td>") != std::string::npos;
    }
    EXPECT_EQ(headings, 1u);
    EXPECT_EQ(links, 1u);
    for (const char* raw : {"a&b", "A&B", "b<c", "B<C"}) EXPECT_EQ(r.out.find(raw), std::string::npos) << raw;
}

}  // namespace
