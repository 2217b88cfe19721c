// The atlas's marks: each thing's shape, class and title, its size (the
// thing's own radius times one scale for the picture), the player starts
// and secret things, friends as the rule counts them, the legend's counts
// and a frame that holds every mark whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korva/Korva.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

const Runner korvaRun{korva::runKorva, "r.wad"};

// A square room of `side` units, sector 0 (special as given).
Bytes room(const Bytes& things, int16_t side = 64, uint16_t special = 0) {
    return WadBuilder()
        .marker("MAP01")
        .lump("THINGS", things)
        .lump("LINEDEFS", linedefsLump({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}}))
        .lump("SIDEDEFS", sidedefsLump({0}))
        .lump("VERTEXES", vertexesLump({{0, 0}, {side, 0}, {side, side}, {0, side}}))
        .lump("SECTORS", sectorsLump({special}))
        .build();
}

// The same room as a TEXTMAP of the namespace with the thing blocks.
Bytes udmfRoom(const std::string& ns, const std::string& things) {
    const std::string text =
        "namespace = \"" + ns + "\";\n" + things +
        "vertex { x = 0; y = 0; }\nvertex { x = 64; y = 0; }\nvertex { x = 64; y = 64; }\nvertex { x = 0; y = 64; }\n"
        "sidedef { sector = 0; }\nsector { }\n"
        "linedef { v1 = 0; v2 = 1; sidefront = 0; }\nlinedef { v1 = 1; v2 = 2; sidefront = 0; }\n"
        "linedef { v1 = 2; v2 = 3; sidefront = 0; }\nlinedef { v1 = 3; v2 = 0; sidefront = 0; }\n";
    return WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
}

// The number in an attribute of an element's line, or NaN without it.
double attribute(const std::string& line, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = line.find(key);
    return at == std::string::npos ? std::nan("") : std::stod(line.substr(at + key.size()));
}

// The lines of the page's marks: elements of class "m" with a title.
std::vector<std::string> markLines(const ProgramRun& r) {
    std::vector<std::string> marks;
    for (const std::string& line : r.lines)
        if (line.find(" class=\"m ") != std::string::npos && line.find("<title>") != std::string::npos)
            marks.push_back(line);
    return marks;
}

// The mark whose title begins so, or "".
std::string markTitled(const ProgramRun& r, const std::string& title) {
    for (const std::string& line : markLines(r))
        if (line.find("<title>" + title) != std::string::npos) return line;
    return "";
}

// A thing, under switches, gives a mark that opens so, with that title and
// (for a circle) that radius in map units; in a room of 64, s = 1.
struct ShapeCase {
    std::string label;
    Bytes wad;
    std::vector<std::string> switches;
    std::string opening;  // "" for no mark at all
    std::string title;
    double radius;  // NaN for no circle
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class MarkShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(MarkShapeTest, ShapeClassTitleAndSize) {
    const ShapeCase& c = GetParam();
    std::vector<std::string> switches = c.switches;
    switches.push_back("/Ohtml");
    const ProgramRun r = korvaRun(c.wad, switches);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> marks = markLines(r);
    if (c.opening.empty()) {
        EXPECT_TRUE(marks.empty()) << marks.front();
        return;
    }
    ASSERT_EQ(marks.size(), 1u);
    const std::string& mark = marks.front();
    EXPECT_EQ(mark.substr(0, c.opening.size()), c.opening) << mark;
    EXPECT_NE(mark.find("<title>" + c.title), std::string::npos) << mark;
    if (!std::isnan(c.radius)) {
        EXPECT_EQ(attribute(mark, "r"), c.radius) << mark;
    }
}

const std::string kEvery = " s1 s2 s3 s4 s5";
const double kNone = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Things, MarkShapeTest,
    testing::Values(
        ShapeCase{"trooper",
                  room(thingsLump({{32, 32, 0, 3004, 7}})),
                  {},
                  "<circle class=\"m monster-1" + kEvery + "\"",
                  "Trooper #0 at (32, 32), skills 1-5</title>",
                  20},
        // The steps of the spawn health: 100 is no longer under 100, 1000 no
        // longer under 1000.
        ShapeCase{"lostSoul",
                  room(thingsLump({{32, 32, 0, 3006, 7}})),
                  {},
                  "<circle class=\"m monster-2",
                  "Lost Soul #0",
                  16},
        ShapeCase{"cacodemon",
                  room(thingsLump({{32, 32, 0, 3005, 7}})),
                  {},
                  "<circle class=\"m monster-2",
                  "Cacodemon #0",
                  31},
        ShapeCase{"baron",
                  room(thingsLump({{32, 32, 0, 3003, 7}})),
                  {},
                  "<circle class=\"m monster-3",
                  "Baron of Hell #0",
                  24},
        ShapeCase{"cyberdemon",
                  room(thingsLump({{32, 32, 0, 16, 7}})),
                  {},
                  "<circle class=\"m monster-3",
                  "Cyberdemon #0",
                  40},
        ShapeCase{"spiderdemon",
                  room(thingsLump({{32, 32, 0, 7, 7}})),
                  {},
                  "<circle class=\"m monster-3",
                  "Spiderdemon #0",
                  128},
        ShapeCase{"shotgun",
                  room(thingsLump({{32, 32, 0, 2001, 7}})),
                  {},
                  "<polygon class=\"m weapon" + kEvery + "\"",
                  "Shotgun #0 at (32, 32), skills 1-5</title>",
                  kNone},
        ShapeCase{"clip", room(thingsLump({{32, 32, 0, 2007, 7}})), {}, "<circle class=\"m ammo", "Bullet Clip #0", 12},
        ShapeCase{"backpack", room(thingsLump({{32, 32, 0, 8, 7}})), {}, "<circle class=\"m ammo", "Backpack #0", 12},
        ShapeCase{
            "stimpak", room(thingsLump({{32, 32, 0, 2011, 7}})), {}, "<circle class=\"m health", "Stimpak #0", 20},
        ShapeCase{
            "armor", room(thingsLump({{32, 32, 0, 2018, 7}})), {}, "<circle class=\"m armor", "Green Armor #0", 20},
        ShapeCase{
            "megasphere", room(thingsLump({{32, 32, 0, 83, 7}})), {}, "<circle class=\"m powerup", "Megasphere #0", 20},
        ShapeCase{
            "blueKey", room(thingsLump({{32, 32, 0, 5, 7}})), {}, "<rect class=\"m key-blue", "Blue Key #0", kNone},
        // Friends as the rule counts them: none under doom and boom; under
        // mbf DOOM format's flag 128, unless 256 masks it.
        ShapeCase{"friendUnderMbf",
                  room(thingsLump({{32, 32, 0, 3001, 7 | 128}})),
                  {"/Cmbf"},
                  "<circle class=\"m monster-1" + kEvery + " friend\"",
                  "Imp #0 at (32, 32), skills 1-5, friend</title>",
                  20},
        ShapeCase{"friendUnderDoom",
                  room(thingsLump({{32, 32, 0, 3001, 7 | 128}})),
                  {},
                  "<circle class=\"m monster-1" + kEvery + "\"",
                  "Imp #0 at (32, 32), skills 1-5</title>",
                  20},
        ShapeCase{"noFriendUnderBoom",
                  room(thingsLump({{32, 32, 0, 3001, 7 | 128}})),
                  {"/Cboom"},
                  "<circle class=\"m monster-1" + kEvery + "\"",
                  "Imp #0 at (32, 32), skills 1-5</title>",
                  20},
        ShapeCase{"friendMaskedBy256",
                  room(thingsLump({{32, 32, 0, 3001, 7 | 128 | 256}})),
                  {"/Czdoom"},
                  "<circle class=\"m monster-1" + kEvery + "\"",
                  "Imp #0 at (32, 32), skills 1-5</title>",
                  20},
        ShapeCase{"multiplayerFriend",
                  room(thingsLump({{32, 32, 0, 3001, 7 | 128 | 16}})),
                  {"/Czdoom", "/N"},
                  "<circle class=\"m monster-1" + kEvery + " net friend\"",
                  "Imp #0 at (32, 32), skills 1-5, friend, multiplayer only</title>",
                  20},
        ShapeCase{"udmfFriend",
                  udmfRoom("zdoom", "thing { type = 3001; x = 8; y = 9; skill4 = true; friend = true; }\n"),
                  {"/Czdoom"},
                  "<circle class=\"m monster-1 s4 net friend\"",
                  "Imp #0 at (8, 9), skill 4, friend, multiplayer only</title>",
                  20},
        // The player starts on every skill, whatever their flags.
        ShapeCase{"playerStart",
                  room(thingsLump({{32, 32, 90, 1, 0}})),
                  {},
                  "<polygon class=\"m start" + kEvery + "\"",
                  "Player 1 start at (32, 32)</title>",
                  kNone},
        ShapeCase{"fourthStart",
                  room(thingsLump({{-5, 6, 0, 4, 7}})),
                  {},
                  "<polygon class=\"m start" + kEvery + "\"",
                  "Player 4 start at (-5, 6)</title>",
                  kNone},
        ShapeCase{"deathmatchStart", room(thingsLump({{32, 32, 0, 11, 7}})), {}, "", "", kNone},
        // Secret things where the rule counts them.
        ShapeCase{"secretThingUnderZdoom",
                  room(thingsLump({{10, 20, 0, 9046, 7}})),
                  {"/Czdoom"},
                  "<polygon class=\"m secret-thing" + kEvery + "\"",
                  "Secret #0 at (10, 20)</title>",
                  kNone},
        ShapeCase{"secretThingUnderBoom", room(thingsLump({{10, 20, 0, 9046, 7}})), {"/Cboom"}, "", "", kNone},
        ShapeCase{"countsecretUnhonoured",
                  udmfRoom("doom",
                           "thing { type = 2014; x = 1; y = 2; skill4 = true; single = true; countsecret = true; }\n"),
                  {"/Czdoom"},
                  "<circle class=\"m health s4\"",
                  "Health Potion #0 at (1, 2), skill 4</title>",
                  20}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.label; });

// A thing that counts as a secret in a namespace that honours countsecret
// has its kind's mark, then a star.
TEST(Marks, ACountsecretThingOfAKindHasItsMarkAndAStar) {
    const Bytes wad =
        udmfRoom("zdoom", "thing { type = 2014; x = 1; y = 2; skill4 = true; single = true; countsecret = true; }\n");
    const ProgramRun r = korvaRun(wad, {"/Ohtml", "/Czdoom"});
    const std::vector<std::string> marks = markLines(r);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NE(marks[0].find("<title>Health Potion #0 at (1, 2), skill 4</title>"), std::string::npos);
    EXPECT_EQ(marks[1].find("<polygon class=\"m secret-thing s4\" "), 0u) << marks[1];
    EXPECT_NE(marks[1].find("<title>Secret #0 at (1, 2)</title>"), std::string::npos);
}

// Every mark is the thing's radius times s = max(1, L / 4000): a Trooper
// stays half a Cyberdemon whatever the map's size, and a key's square has
// twice the radius as its side.
TEST(Marks, OneScaleForThePicture) {
    for (const int16_t side : {64, 4000, 20000, 32000}) {
        SCOPED_TRACE(side);
        const double scale = std::max(1.0, side / 4000.0);
        const ProgramRun r = korvaRun(
            room(thingsLump({{32, 32, 0, 3004, 7}, {40, 40, 0, 16, 7}, {50, 50, 0, 13, 7}}), side), {"/Ohtml"});
        EXPECT_EQ(attribute(markTitled(r, "Trooper #0"), "r"), 20 * scale);
        EXPECT_EQ(attribute(markTitled(r, "Cyberdemon #1"), "r"), 40 * scale);
        EXPECT_EQ(attribute(markTitled(r, "Red Key #2"), "width"), 2 * 20 * scale);
    }
}

// A player start's triangle points at its angle: its first corner is its
// tip, 1.3 radii from the thing (y upward on the map, downward in SVG).
TEST(Marks, AStartPointsAtItsAngle) {
    const std::vector<std::pair<uint16_t, std::string>> cases = {{0, "points=\"1020.8,-1000 "},
                                                                 {90, "points=\"1000,-1020.8 "},
                                                                 {180, "points=\"979.2,-1000 "},
                                                                 {270, "points=\"1000,-979.2 "}};
    for (const auto& [angle, tip] : cases) {
        SCOPED_TRACE(angle);
        const ProgramRun r = korvaRun(room(thingsLump({{1000, 1000, angle, 1, 7}}), 2000), {"/Ohtml"});
        EXPECT_NE(markTitled(r, "Player 1 start").find(tip), std::string::npos) << markTitled(r, "Player 1 start");
    }
}

// The angle is read in every format: a Hexen record's (90 as the builder
// writes it) and UDMF's `angle`.
TEST(Marks, AStartsAngleInEveryFormat) {
    const Bytes hexen = WadBuilder()
                            .marker("MAP01")
                            .lump("THINGS", hexenThingsLump({{32, 32, 1}}))
                            .lump("LINEDEFS", linedefsLump({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}}, true))
                            .lump("SIDEDEFS", sidedefsLump({0}))
                            .lump("VERTEXES", vertexesLump({{0, 0}, {64, 0}, {64, 64}, {0, 64}}))
                            .lump("SECTORS", sectorsLump({0}))
                            .lump("BEHAVIOR", Bytes(16, 0))
                            .build();
    EXPECT_NE(markTitled(korvaRun(hexen, {"/Ohtml"}), "Player 1 start").find("points=\"32,-52.8 "), std::string::npos);
    const Bytes udmf = udmfRoom("zdoom", "thing { type = 2; x = 32; y = 32; angle = 180; }\n");
    EXPECT_NE(markTitled(korvaRun(udmf, {"/Ohtml"}), "Player 2 start").find("points=\"11.2,-32 "), std::string::npos);
}

// The viewBox holds every mark whole and the labels' font: a Spiderdemon in
// a corner of a small room, and the numbers of a large map's secrets.
TEST(Marks, TheFrameHoldsEveryMarkAndLabel) {
    const ProgramRun small = korvaRun(room(thingsLump({{0, 64, 0, 7, 7}})), {"/Ohtml"});
    const auto box = std::find_if(small.lines.begin(), small.lines.end(),
                                  [](const std::string& l) { return l.find("<svg class=\"pic\"") == 0; });
    ASSERT_NE(box, small.lines.end());
    // The star reaches 1.4 radii, 179.2 units here, beyond it the margin of 64.
    EXPECT_NE(box->find("viewBox=\"-243.2 -307.2 550.4 550.4\""), std::string::npos) << *box;

    const ProgramRun large = korvaRun(room({}, 30000, 9), {"/Ohtml"});
    // Labels of font size 500 (L / 60): a margin of two font sizes and 64.
    EXPECT_NE(large.out.find("viewBox=\"-1064 -31064 32128 32128\""), std::string::npos);
    EXPECT_NE(large.out.find("font-size=\"500\">0</text>"), std::string::npos);
}

// Lines and marks keep one screen pixel whatever the picture's scale.
TEST(Marks, StrokesDoNotScale) {
    const ProgramRun r = korvaRun(room(thingsLump({{32, 32, 0, 3004, 7}})), {"/Ohtml"});
    EXPECT_NE(r.out.find(".pic path{fill:none;vector-effect:non-scaling-stroke;"), std::string::npos);
    EXPECT_NE(r.out.find(".pic .m{stroke:#000;stroke-width:0.5px;vector-effect:non-scaling-stroke}"),
              std::string::npos);
}

// The legend after each picture: each class drawn, with its count on each
// skill, which the checked skill shows; multiplayer-only things only with /N.
TEST(Marks, TheLegendCountsEachClassOnEachSkill) {
    const Bytes wad =
        room(thingsLump({{10, 10, 0, 3004, 1}, {20, 20, 0, 3004, 7}, {30, 30, 0, 16, 4}, {40, 40, 0, 2001, 7 | 16}}));
    const auto legendOf = [](const ProgramRun& r) {
        for (const std::string& line : r.lines)
            if (line.find("<p class=\"legend\">") == 0) return line;
        return std::string();
    };
    const std::string single = legendOf(korvaRun(wad, {"/Ohtml"}));
    EXPECT_EQ(single,
              "<p class=\"legend\"><span><i class=\"monster-1\"></i>monsters under 100 hit points<b class=\"n1\">2</b>"
              "<b class=\"n2\">2</b><b class=\"n3\">1</b><b class=\"n4\">1</b><b class=\"n5\">1</b></span>"
              "<span><i class=\"monster-3\"></i>monsters of 1000 hit points and more<b class=\"n1\">0</b>"
              "<b class=\"n2\">0</b><b class=\"n3\">0</b><b class=\"n4\">1</b><b class=\"n5\">1</b></span></p>");
    const std::string netgame = legendOf(korvaRun(wad, {"/Ohtml", "/N"}));
    EXPECT_NE(netgame.find("<span><i class=\"weapon diamond\"></i>weapons<b class=\"n1\">1</b>"), std::string::npos);
    // The checked skill shows its count alone.
    const ProgramRun r = korvaRun(wad, {"/Ohtml"});
    EXPECT_NE(r.out.find(".legend b{display:none;"), std::string::npos);
    EXPECT_NE(r.out.find(".k4:checked~.legend .n4"), std::string::npos);
}

}  // namespace
