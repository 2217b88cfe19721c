// Hexen-format and UDMF maps: the map lump groups of the walk, the 20-byte
// THINGS records, the UDMF grammar, invalid and cut-short TEXTMAPs, in
// both programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>

#include "korva/Korva.h"
#include "map/udmf/Udmf.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/Textmap.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

// Builds WAD images in memory, runs a whole program on them and compares the lines it prints and
// its status, so the map readers are checked mostly through their reports. Most korva tests cut
// one map's report out with analysisOf and compare it with text put together by generalBlock,
// found and withFound; talmorix tests compare everything after the opening lines. The UDMF reader
// is also run twice on one text, with normal reads and with reads of a few bytes, and the two
// outputs must agree. Near the end it is called directly, through a recording handler and through
// its word classifier.
const Runner korvaRun{korva::runKorva, "m.wad"};
const Runner talmorixRun{talmorix::runTalmorix, "m.wad"};

// The lines of one map's analysis: from its announcement up to the next
// "Found map: " line or the end.
std::vector<std::string> analysisOf(const ProgramRun& r, const std::string& map) {
    // korva prints the file name in capitals, although both runners pass "m.wad"; talmorix prints
    // it as given, so its expected lines below say "m.wad".
    const std::string heading = "Analyzing things for " + map + " of M.WAD...";
    auto from = std::find(r.lines.begin(), r.lines.end(), heading);
    // An unannounced map gives an empty vector. No expected analysis here is empty, so a missing
    // announcement makes the comparison fail instead of passing unnoticed.
    if (from == r.lines.end()) return {};
    // When no further map follows, the range runs to the last line of output, so a runtime error
    // message that ends the run is part of the analysis. The cut-text tests rely on this.
    auto to = std::find_if(from + 1, r.lines.end(), [](const std::string& l) { return startsWith(l, "Found map: "); });
    return std::vector<std::string>(from + 1, to);
}

// The block opens and closes with a blank line. The first number counts the things whatever the
// switches say, while the second depends on the skill and player filters; the filter tests
// therefore keep the total fixed and vary the monsters.
std::vector<std::string> generalBlock(int things, int monsters) {
    return {"", "GENERAL MAP INFORMATION", "Total number of things on the map:   " + std::to_string(things),
            "Total number of monsters on the map: " + std::to_string(monsters), ""};
}

// The first list is taken by value because the second is appended to it and the result returned;
// the caller's own list stays as it was.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- map lump groups and Hexen-format THINGS ----

Bytes hexenBesideDoom() {
    // The fields are x, y, type and flags. In the flags, 0x0100 is the single-player bit and the
    // low three bits are the skills, so 0x0103 lacks the skill bit 0x0004 that the UV/NM count
    // needs. The four things are chosen so that one is dropped by the player filter, one by the
    // skill filter, and two by neither.
    Bytes hexenThings = hexenThingsLump({
        {-5, 7, 3004, 0x0107},      // a trooper on every skill, single-player
        {1, 1, 3001, 0x0107 | 16},  // an imp: bit 16 is "dormant" here, not multiplayer
        {2, 2, 9, 0x0007},          // a sergeant without the single-player bit: multiplayer only
        {3, 3, 3005, 0x0103},       // a cacodemon absent on UV/NM
    });
    // Four records of 20 bytes and 7 more make 87 bytes; 87 / 20 is 4 whole records, and the
    // expected total below is 4.
    for (int i = 0; i < 7; ++i) hexenThings.push_back(0xEE);  // trailing bytes are ignored
    // MAP01 stands first and has no BEHAVIOR, so the one that belongs to MAP02 must not reach back
    // over the MAP02 marker. BEHAVIOR comes after THINGS, which means the format has to be settled
    // by looking ahead in the directory before the records are read. The secret sector is number 0
    // in MAP01 and number 1 in MAP02, so the two lists cannot be mistaken for each other.
    return WadBuilder()
        .marker("MAP01")
        .lump("THINGS", thingsLump({{1, 2, 0, 3004, 7}, {3, 4, 0, 3001, 7}}))
        .lump("LINEDEFS", Bytes(14, 0))
        .lump("SIDEDEFS", Bytes(30, 0))
        .lump("VERTEXES", Bytes(4, 0))
        .lump("SECTORS", sectorsLump({9}))
        .marker("MAP02")
        .lump("THINGS", hexenThings)
        .lump("LINEDEFS", Bytes(16, 0))
        .lump("SIDEDEFS", Bytes(30, 0))
        .lump("VERTEXES", Bytes(4, 0))
        .lump("SEGS", Bytes(12, 0))
        .lump("SSECTORS", Bytes(4, 0))
        .lump("NODES", Bytes(28, 0))
        .lump("SECTORS", sectorsLump({0, 9}))
        .lump("REJECT", Bytes(1, 0))
        .lump("BLOCKMAP", Bytes(8, 0))
        .lump("BEHAVIOR", Bytes(16, 0))
        .build();
}

// Both layouts are read in one run, so the choice made for MAP01 must not carry over to MAP02. The
// negative X also shows that Hexen coordinates are read as signed numbers from their own offsets.
TEST(HexenFormat, AHexenMapBesideADoomMap) {
    const Bytes wad = hexenBesideDoom();
    const ProgramRun r = korvaRun(wad, {"/D1", "/F3004"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(analysisOf(r, "MAP01"), concat({"", "Found item 3004 as #0 at X: 1 Y: 2"}, generalBlock(2, 2)));
    EXPECT_EQ(analysisOf(r, "MAP02"), concat({"", "Found item 3004 as #0 at X: -5 Y: 7"}, generalBlock(4, 2)));
}

// One set of switches and the monster count it must give for MAP02 of hexenBesideDoom.
struct HexenFilterCase {
    std::vector<std::string> switches;
    int monsters;
};

class HexenFilterTest : public testing::TestWithParam<HexenFilterCase> {};

// No /F switch is passed, so the analysis is the general block alone. The total stays 4, since the
// filters touch only the monster count.
TEST_P(HexenFilterTest, SingleBitMarksSinglePlayerThings) {
    const ProgramRun r = korvaRun(hexenBesideDoom(), GetParam().switches);
    EXPECT_EQ(analysisOf(r, "MAP02"), generalBlock(4, GetParam().monsters));
}

// Without further switches the trooper and the imp count, giving 2. /N adds the sergeant, who
// lacks the single-player bit, and /S adds the cacodemon, who lacks the UV/NM skill bit; each
// alone gives 3 and both together give 4.
INSTANTIATE_TEST_SUITE_P(Switches, HexenFilterTest,
                         testing::Values(HexenFilterCase{{"/D1"}, 2}, HexenFilterCase{{"/D1", "/N"}, 3},
                                         HexenFilterCase{{"/D1", "/S"}, 3}, HexenFilterCase{{"/D1", "/S", "/N"}, 4}));

TEST(HexenFormat, SectorsOfAHexenMapHaveTheDoomLayout) {
    const ProgramRun r = talmorixRun(hexenBesideDoom());
    EXPECT_EQ(r.status, 0);
    // Sector numbers start at 0 in each map. MAP02 has the specials 0 and 9, so its one secret is
    // sector 1, which comes out right only if the record size is the same as in a DOOM map.
    const std::vector<std::string> expected = {
        "Found map: MAP01", "Finding secrets for MAP01 of m.wad...", "", "Secret sectors:", "0", "",
        "Found map: MAP02", "Finding secrets for MAP02 of m.wad...", "", "Secret sectors:", "1", ""};
    // The first five lines are the program's opening output and are not under test here.
    EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 5, r.lines.end()), expected);
}

// The label becomes part of the test's name, so it must be unique within the suite and made of
// letters and digits.
struct GroupCase {
    std::string label;
    std::vector<std::string> after;  // the lumps behind THINGS
    bool hexen;
};

class MapLumpGroupTest : public testing::TestWithParam<GroupCase> {};

// Two troopers as DOOM records are one record of 20 bytes.
TEST_P(MapLumpGroupTest, BehaviorInsideTheGroupMakesItHexen) {
    WadBuilder builder;
    // Read as DOOM records, this is two troopers that count as monsters. Read as one Hexen record,
    // the type field falls on the second thing's x, which is 3 and no monster. The totals 2/2 and
    // 1/0 thus tell which layout was used.
    builder.marker("MAP01").lump("THINGS", thingsLump({{1, 2, 0, 3004, 7}, {3, 4, 0, 3004, 7}}));
    // The lumps hold the same four zero bytes in each case, so the outcome depends on their names
    // and order alone.
    for (const std::string& name : GetParam().after) builder.lump(name, Bytes(4, 0));
    // The next marker closes the group. In the case with nothing behind THINGS it is the very next
    // directory entry.
    builder.marker("MAP02");
    const ProgramRun r = korvaRun(builder.build(), {"/D1"});
    EXPECT_EQ(analysisOf(r, "MAP01"), GetParam().hexen ? generalBlock(1, 0) : generalBlock(2, 2));
}

// The look-ahead passes over the names that belong to a map, SCRIPTS included, and stops at the
// first other name: behind GL_VERT or DEHACKED a BEHAVIOR no longer counts. Names are compared
// exactly, so "behavior" is a foreign name, and so is SEGS with an X after its NULs. That name is
// built with an explicit length of 8, because a plain literal would end at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Groups, MapLumpGroupTest,
    testing::Values(GroupCase{"behaviorLast", {"LINEDEFS", "SECTORS", "BLOCKMAP", "BEHAVIOR"}, true},
                    GroupCase{"behaviorFirst", {"BEHAVIOR"}, true},
                    GroupCase{"afterScripts", {"SCRIPTS", "BEHAVIOR"}, true},
                    GroupCase{"noBehavior", {"LINEDEFS", "SIDEDEFS", "SECTORS"}, false},
                    GroupCase{"afterGlLumps", {"LINEDEFS", "GL_VERT", "BEHAVIOR"}, false},
                    GroupCase{"afterOtherLump", {"SECTORS", "DEHACKED", "BEHAVIOR"}, false},
                    GroupCase{"lowerCase", {"behavior"}, false},
                    GroupCase{"nameWithByteAfterNul", {std::string("SEGS\0\0\0X", 8), "BEHAVIOR"}, false},
                    GroupCase{"nothingBehind", {}, false}),
    [](const testing::TestParamInfo<GroupCase>& info) { return info.param.label; });

// With no marker in front the map name is empty, which leaves two blanks in the announcement. Two
// Hexen records are 40 bytes, which would be four things in the DOOM layout, so the total of 2
// shows that BEHAVIOR was still found.
TEST(HexenFormat, AThingsLumpBeforeAnyMarkerFollowsTheSameRule) {
    const Bytes wad = WadBuilder()
                          .lump("THINGS", hexenThingsLump({{0, 0, 3001}, {0, 0, 3001}}))
                          .lump("BEHAVIOR", Bytes(4, 0))
                          .build();
    const ProgramRun r = korvaRun(wad, {"/D1"});
    EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 5, r.lines.end()),
              concat({"Analyzing things for  of M.WAD..."}, generalBlock(2, 2)));
}

TEST(HexenFormat, ARecordCutByTheEndOfTheFileIsError100) {
    // The directory promises 2000 bytes, a hundred records, while the lump brings one record of 20
    // bytes. The file ends long before the promised size is reached, so a later record is cut.
    Bytes wad = WadBuilder()
                    .marker("MAP01")
                    .lump("THINGS", hexenThingsLump({{0, 0, 3001}}))
                    .size(2000)
                    .lump("BEHAVIOR", Bytes(4, 0))
                    .build();
    const ProgramRun r = korvaRun(wad, {"/D1"});
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(lastLine(r.lines), "Runtime error 100 at 0003:0001.");
}

// The look-ahead reads no entry that the directory does not hold: a cut
// directory gives the DOOM reading, then fails at the cut entry.
TEST(HexenFormat, ACutDirectoryEndsTheLookAhead) {
    // The lump is the same 20 bytes under either layout: two DOOM records or one Hexen record. The
    // expected 2/2 shows that the half-present BEHAVIOR entry was not taken into account.
    Bytes wad = WadBuilder()
                    .marker("MAP01")
                    .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}, {0, 0, 0, 3001, 7}}))
                    .lump("BEHAVIOR", Bytes(4, 0))
                    .build();
    // A directory entry has 16 bytes, so the marker and THINGS stay whole and the third entry
    // keeps 15. The builder puts the directory last unless told otherwise, which is why shortening
    // the file cuts the directory and not a lump.
    wad.resize(wad.size() - 1);  // the BEHAVIOR entry loses its last byte
    const ProgramRun r = korvaRun(wad, {"/D1"});
    EXPECT_EQ(r.status, 100);
    // The report for MAP01 is complete before the error, since the walk needs the third entry only
    // after THINGS is done. The address in the message belongs to the directory read and differs
    // from the one for a cut THINGS record.
    EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 6, r.lines.end()),
              concat(concat({"Analyzing things for MAP01 of M.WAD..."}, generalBlock(2, 2)),
                     {"Runtime error 100 at 0001:0005."}));
}

// ---- UDMF: korva ----

Bytes udmfWad(std::string_view textmap, std::string_view map = "MAP01") {
    // The marker, TEXTMAP and ENDMAP are the smallest group used here for a UDMF map; the map name
    // can be changed by the caller.
    return WadBuilder().marker(map).lump("TEXTMAP", textLump(textmap)).lump("ENDMAP").build();
}

// The body starts on the third line of the block. With the 12-byte body "type = 3004;" a block is
// 23 bytes long, a size the cut cases below depend on.
std::string thingBlock(const std::string& body) { return "thing\n{\n" + body + "\n}\n"; }

struct UdmfCase {
    std::string label;
    std::string textmap;
    std::vector<std::string> analysis;  // after the announcement
};

class UdmfGrammarTest : public testing::TestWithParam<UdmfCase> {};

// /F3004 is passed to each case, so the coordinates and the index of a thing can be checked as
// well as the totals.
TEST_P(UdmfGrammarTest, ReadsTheThings) {
    const ProgramRun r = korvaRun(udmfWad(GetParam().textmap), {"/D1", "/F3004"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(analysisOf(r, "MAP01"), GetParam().analysis);
}

// These two keys are the least a monster needs to be counted under /D1 alone: a UV/NM skill and
// the single-player game.
const std::string kUv = "skill4 = true; single = true;";

// The index is the position among the map's things, from 0, not among the finds. A thing that does
// not match still uses up its number.
std::vector<std::string> found(int index, int x, int y) {
    return {"Found item 3004 as #" + std::to_string(index) + " at X: " + std::to_string(x) + " Y: " + std::to_string(y),
            ""};
}

// The blank line at the start of the general block is left out, because the blank after the last
// find already stands there. Without finds the opening blank takes that place, and the result
// equals generalBlock.
std::vector<std::string> withFound(std::vector<std::string> finds, int things, int monsters) {
    std::vector<std::string> lines = {""};
    lines.insert(lines.end(), finds.begin(), finds.end());
    const auto block = generalBlock(things, monsters);
    lines.insert(lines.end(), block.begin() + 1, block.end());
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Corners, UdmfGrammarTest,
    testing::Values(
        UdmfCase{"editorStyle",
                 "namespace = \"zdoom\";\n" + thingBlock("x = 1056.000;\ny = -3648.000;\ntype = 3004;\n" + kUv) +
                     thingBlock("type = 3001;\n" + kUv),
                 withFound(found(0, 1056, -3648), 2, 2)},
        UdmfCase{"caseInsensitive", "NameSpace = \"doom\"; THING { TYPE = 3004; Skill5 = TRUE; SINGLE = True; X = 3; }",
                 withFound(found(0, 3, 0), 1, 1)},
        UdmfCase{"comments",
                 "// a comment\nthing /* block\ncomment */ { type = 3004;// after a value\n skill4 = true; single "
                 "= true/*inside*/; y = 5//end\n; }",
                 withFound(found(0, 0, 5), 1, 1)},
        UdmfCase{"whitespaceBytes", "thing\t{\vtype\f=\r3004;\n" + kUv + "}", withFound(found(0, 0, 0), 1, 1)},
        UdmfCase{"hexAndOctal", thingBlock("type = 0xBBC; " + kUv) + thingBlock("type = 05674; " + kUv),
                 withFound(concat(found(0, 0, 0), found(1, 0, 0)), 2, 2)},
        UdmfCase{"keywordsAreNoNumbers",
                 thingBlock("type = 08; " + kUv) + thingBlock("type = 0X1F; " + kUv) +
                     thingBlock("type = 1e5; " + kUv) + thingBlock("type = .5; " + kUv) +
                     thingBlock("type = 0xFFFFFFFF; " + kUv) + thingBlock("type = 3004.0; " + kUv),
                 withFound({}, 6, 0)},
        UdmfCase{"wholeIntegerType", thingBlock("type = 68540; " + kUv) + thingBlock("type = -62532; " + kUv),
                 withFound({}, 2, 0)},
        UdmfCase{"signedIntegers", thingBlock("type = +3004; x = -2147483648; y = +0x7FFFFFFF; " + kUv),
                 withFound(found(0, INT32_MIN, INT32_MAX), 1, 1)},
        UdmfCase{"floatsTruncated",
                 thingBlock("type = 3004; x = -12.75; y = -0.5;") + thingBlock("type = 3004; x = 1.5e3; y = 7.;") +
                     thingBlock("type = 3004; x = 3000000000.0; y = -3000000000.0;") +
                     thingBlock("type = 3004; x = 3000000000; y = 1e400.0;") +
                     thingBlock("type = 3004; x = 1.0e400; y = -2.5E-3;"),
                 withFound(concat(concat(concat(found(0, -12, 0), found(1, 1500, 7)),
                                         concat(found(2, INT32_MAX, INT32_MIN), found(3, 0, 0))),
                                  found(4, INT32_MAX, 0)),
                           5, 0)},
        UdmfCase{
            "stringsWithEscapes",
            thingBlock("comment = \"a \\\" } ; { // /*\"; type = 3004; " + kUv) + "sidedef { texture = \"x\\\\\"; }",
            withFound(found(0, 0, 0), 1, 1)},
        UdmfCase{"lastAssignmentWins",
                 thingBlock("type = 3004; type = \"trooper\"; " + kUv) +
                     thingBlock("type = 3001; type = 3004; " + kUv) +
                     thingBlock("type = 3004; skill4 = true; skill4 = 1; single = true;"),
                 withFound(concat(found(1, 0, 0), found(2, 0, 0)), 3, 1)},
        UdmfCase{"otherBlocksSkipped",
                 "vertex { x = 3004; y = 1.0; }\nlinedef { v1 = 0; v2 = 1; type = 3004; }\n" +
                     thingBlock("type = 3001; " + kUv) + "sector { special = 9; }",
                 withFound({}, 1, 1)},
        UdmfCase{"defaultsCountNothing", thingBlock("type = 3004;"), withFound(found(0, 0, 0), 1, 0)},
        UdmfCase{"empty", "", withFound({}, 0, 0)},
        UdmfCase{"onlyComments", "// nothing\n/* at all */", withFound({}, 0, 0)}),
    [](const testing::TestParamInfo<UdmfCase>& info) { return info.param.label; });

// On UV/NM a UDMF thing counts when skill4 or skill5 is true; without
// single it exists only in multiplayer games.
struct UdmfFilterCase {
    std::string keys;
    std::vector<std::string> switches;
    int monsters;
};

class UdmfFilterTest : public testing::TestWithParam<UdmfFilterCase> {};

// The type is always the imp's, so a monster count of 0 can come only from the skill and player
// keys.
TEST_P(UdmfFilterTest, CountsBySkillAndSingle) {
    const ProgramRun r = korvaRun(udmfWad(thingBlock("type = 3001; " + GetParam().keys)), GetParam().switches);
    EXPECT_EQ(analysisOf(r, "MAP01"), generalBlock(1, GetParam().monsters));
}

// /S drops the skill test altogether: a thing with single alone and no skill key counts. /N admits
// things without single, and single = false is the same as leaving it out. coop and dm do not make
// a thing count without /N. The quoted "true" is a string, not a boolean, and so does not set
// skill4.
INSTANTIATE_TEST_SUITE_P(Keys, UdmfFilterTest,
                         testing::Values(UdmfFilterCase{"skill4 = true; single = true;", {"/D1"}, 1},
                                         UdmfFilterCase{"skill5 = true; single = true;", {"/D1"}, 1},
                                         UdmfFilterCase{"skill3 = true; single = true;", {"/D1"}, 0},
                                         UdmfFilterCase{"skill3 = true; single = true;", {"/D1", "/S"}, 1},
                                         UdmfFilterCase{"single = true;", {"/D1", "/S"}, 1},
                                         UdmfFilterCase{"skill4 = true; coop = true; dm = true;", {"/D1"}, 0},
                                         UdmfFilterCase{"skill4 = true; coop = true;", {"/D1", "/N"}, 1},
                                         UdmfFilterCase{"skill4 = true; single = false;", {"/D1", "/N"}, 1},
                                         UdmfFilterCase{"skill4 = \"true\"; single = true;", {"/D1"}, 0}));

struct InvalidCase {
    std::string label;
    std::string textmap;
    // Lines are counted from 1, and the number is that of the place where the reader had to give
    // up, not where the faulty construct began.
    int line;
    int thingsBefore;  // find-item lines written before the error
};

class InvalidTextmapTest : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidTextmapTest, GivesTheLineAndNoReport) {
    // The second map is valid, so it shows whether the program recovers. It has no ENDMAP, as the
    // text is read by the lump's size and not up to a closing lump.
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump("TEXTMAP", textLump(GetParam().textmap))
                          .lump("ENDMAP")
                          .marker("MAP02")
                          .lump("TEXTMAP", textLump(thingBlock("type = 3004;")))
                          .build();
    const ProgramRun r = korvaRun(wad, {"/D1", "/F3004"});
    // An invalid text is reported as ordinary output. Unlike a cut file it is no runtime error, so
    // the status stays 0.
    EXPECT_EQ(r.status, 0);
    // The things are reported while the text is read, so finds from blocks closed before the error
    // stay in the output. The general block is missing because the totals would be incomplete.
    std::vector<std::string> expected = {""};
    for (int i = 0; i < GetParam().thingsBefore; ++i) {
        const auto lines = found(i, 0, 0);
        expected.insert(expected.end(), lines.begin(), lines.end());
    }
    expected.push_back("The TEXTMAP of MAP01 is not valid UDMF (line " + std::to_string(GetParam().line) + ").");
    expected.push_back("");
    EXPECT_EQ(analysisOf(r, "MAP01"), expected);
    // The walk goes on.
    EXPECT_EQ(analysisOf(r, "MAP02"), withFound(found(0, 0, 0), 1, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InvalidTextmapTest,
    testing::Values(InvalidCase{"unterminatedBlock", "thing { type = 3004; }\nthing {\ntype = 1;\n", 4, 1},
                    InvalidCase{"unterminatedString", "thing { type = 3004; }\nthing { a = \"x\n\n", 4, 1},
                    InvalidCase{"unterminatedComment", "thing { type = 3004; }\n/* x\n\n*", 4, 1},
                    InvalidCase{"missingEquals", "thing { type = 3004; }\nthing {\n type 3004; }", 3, 1},
                    InvalidCase{"missingSemicolon", "thing {\n type = 3004\n}", 3, 0},
                    InvalidCase{"strayParenthesis", "thing { type = 3004; }\n\n(", 3, 1},
                    InvalidCase{"strayQuote", "thing { x = 'a'; }", 1, 0},
                    InvalidCase{"nestedBlock", "thing {\n inner { } }", 2, 0},
                    InvalidCase{"keyNotIdentifier", "thing { 1x = 2; }", 1, 0},
                    InvalidCase{"globalWithoutValue", "namespace = ;", 1, 0},
                    InvalidCase{"endsAfterName", "thing { type = 3004; }\nthing\n", 3, 1},
                    InvalidCase{"valueIsBrace", "thing { type = { }", 1, 0}, InvalidCase{"strayClose", "}", 1, 0}),
    [](const testing::TestParamInfo<InvalidCase>& info) { return info.param.label; });

// Tokens straddle the file's buffers everywhere when every platform read
// brings only a few bytes; the result is the same.
TEST(UdmfReader, TokensAcrossBufferBoundaries) {
    // The comment runs over a line end and the strings below hold an escaped quote, so the places
    // where a read can break off include the middle of a comment and of an escape.
    std::string text = "namespace = \"zdoom\"; /* a long\ncomment */\n";
    for (int i = 0; i < 300; ++i) {
        // A third of the 300 things are troopers, which gives 100 finds. The fraction .500 must be
        // dropped, and the line comment between the name and "{" must be skipped.
        text += "thing // " + std::to_string(i) + "\n{\nx = " + std::to_string(i) + ".500;\ny = -" +
                std::to_string(i * 3) + ";\ntype = " + (i % 3 == 0 ? "3004" : "3001") +
                ";\ncomment = \"some \\\" text\";\nskill4 = true;\nsingle = true;\n}\n\n";
    }
    const Bytes wad = udmfWad(text);
    const ProgramRun whole = korvaRun(wad, {"/D1", "/F3004"});
    ASSERT_EQ(whole.status, 0);
    const auto analysis = analysisOf(whole, "MAP01");
    // One opening blank, two lines for each of the 100 finds, and the general block without its
    // leading blank, which is four lines.
    ASSERT_EQ(analysis.size(), 1 + 2 * 100 + 4u);
    EXPECT_EQ(analysis[1], "Found item 3004 as #0 at X: 0 Y: 0");
    // Find number k stands at index 1 + 2 * k. The last one, k = 99, is at 199 and belongs to
    // thing 3 * 99 = 297, whose y is -(297 * 3) = -891.
    EXPECT_EQ(analysis[199], "Found item 3004 as #297 at X: 297 Y: -891");
    for (const size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
        SCOPED_TRACE("reads of " + std::to_string(chunk));
        // readChunk limits how many bytes one platform read may bring. The whole output is
        // compared, not just the analysis, with the unlimited run as the standard, which the
        // checks above have pinned to known values.
        const ProgramRun small = korvaRun(wad, {"/D1", "/F3004"}, {.readChunk = chunk});
        EXPECT_EQ(small.lines, whole.lines);
    }
    // An invalid token after a string that straddles the buffers.
    const Bytes invalid = udmfWad("thing {\n comment = \"a\nb\nc\"\n (");
    for (const size_t chunk : {size_t{1}, size_t{2}, size_t{5}, SIZE_MAX}) {
        const ProgramRun r = korvaRun(invalid, {"/D1"}, {.readChunk = chunk});
        EXPECT_EQ(analysisOf(r, "MAP01"),
                  (std::vector<std::string>{"", "The TEXTMAP of MAP01 is not valid UDMF (line 5).", ""}));
    }
}

// A TEXTMAP larger than the file's buffers: its blocks are all read.
TEST(UdmfReader, ALumpLargerThanTheBuffers) {
    std::string text;
    // One block is 53 bytes, so the text is 2,120,000 bytes long. A block lost or read twice at a
    // buffer change would alter the total.
    for (int i = 0; i < 40000; ++i) text += thingBlock("type = 3001;\nskill4 = true;\nsingle = true;");
    // Guards the test's own premise: if the window grew past a third of the text, the test would
    // fail here instead of passing without crossing enough buffers.
    ASSERT_GT(text.size(), 3 * wad::WadFile::kWindowSize);
    const ProgramRun r = korvaRun(udmfWad(text), {"/D1"});
    EXPECT_EQ(analysisOf(r, "MAP01"), generalBlock(40000, 40000));
}

// The reader takes a fast path wherever the buffer holds plenty of bytes
// ahead, and its token loop elsewhere (reads of a byte at a time never
// give it enough).  Each text here is padded so that the fast path reads
// it, shifted across its 16-byte loads, and must read exactly as the token
// loop does: the same finds, totals and invalid lines in both programs.
// The text, shifted by 0 to 16 bytes and padded so that the reader's fast
// paths take it, gives exactly the lines and status of 1-byte reads, which
// leave every token to the token loop; in korva and in talmorix.
void expectFastReadsAsTokens(const std::string& text) {
    // Shifts 0 to 15 put the text at each offset within a 16-byte load, and 16 moves it on by one
    // whole load.
    for (size_t shift = 0; shift < 17; ++shift) {
        SCOPED_TRACE(text + " shifted by " + std::to_string(shift));
        // The 700 blanks behind the text keep enough bytes ahead of its last tokens for the fast
        // path; without them the end of the text would be left to the token loop in both runs, and
        // the comparison would show nothing. Blanks are whitespace to the grammar and do not
        // change the reading.
        const Bytes wad = udmfWad(std::string(shift, ' ') + text + std::string(700, ' '));
        const ProgramRun fast = korvaRun(wad, {"/D1", "/F3004"});
        // This run is the reference. The test proves agreement, not correctness, so a mistake
        // shared by both paths passes here and has to be caught by the grammar cases with
        // written-out results.
        const ProgramRun tokens = korvaRun(wad, {"/D1", "/F3004"}, {.readChunk = 1});
        ASSERT_EQ(fast.lines, tokens.lines);
        ASSERT_EQ(fast.status, tokens.status);
        // korva acts on thing blocks and talmorix on sector blocks, so each text goes through both
        // programs to cover both sets of keys.
        const ProgramRun fastSecrets = talmorixRun(wad);
        const ProgramRun tokenSecrets = talmorixRun(wad, {}, {.readChunk = 1});
        ASSERT_EQ(fastSecrets.lines, tokenSecrets.lines);
    }
}

TEST(UdmfReader, TheFastPathReadsAsTheTokenLoop) {
    const std::string uv = " skill4 = true; single = true;";
    // The texts aim at what block-wise scanning can get wrong: delimiters inside strings and
    // comments, a 24-byte key that does not fit one 16-byte load, keys that merely resemble known
    // ones, and bytes outside ASCII. The control byte 0x11 differs from the digit 1 by bit 0x20
    // alone, so folding letter case by setting that bit must not turn it into a key character.
    // Invalid texts are included because both paths must also stop on the same line.
    const std::vector<std::string> texts = {
        "thing { type = 3004; x = 1; y = 2;" + uv + " }",
        "thing\n{\nx = 1056.000;\ny = -3648.000;\nangle = 90;\ntype = 3004;\nskill4 = true;\nsingle = true;\n}\n",
        "thing{type=3004;skill4=true;single=true;x=-5.5;y=+7;}",
        "thing {\n\ttype\t=\t3004 ;\r\n skill4 =\vtrue;\f single= true ;}",
        "thing { Type = 3004; SKILL4 = TRUE; sInGlE = tRuE; X = 0x10; }",
        "thing { type = 3004;" + uv + " x = 123456789012; y = 0x7FFFFFFF; }",
        "thing { averyveryverylongkeyname = 1; type = 3004; skillfour = true;" + uv + " }",
        "thing { type = 3004;" + uv + " comment = \"a;b=c}\"; x = 2; note = \"q\\\"r\"; y = 3; }",
        "thing { type = 3004; skill4 = \"true\"; single = true; }",
        "thing { type = 3004;" + uv + " x = 1//c\n; y = 2/*c*/; }",
        "thing { type = 3004;" + uv + " x = a/b; y = #$%&<|!; }",
        "thing { _x = 1; x_ = 2; type = 3004;" + uv + " x1 = 5; }",
        "thing { type\n=\n3004\n;\n skill4\n=\ntrue\n;\nsingle = true; }",
        "thing { type = 3004; x = \x01\x7f\x80; y = 1e5; }",
        "vertex { x = 3004; } thing { type = 3004;" + uv + " } sector { special = 9; }",
        "sector { special = 9; texturefloor = \"FLAT1\"; } sector { special = 09; } sector { SPECIAL = 0x9; }",
        // Invalid texts.
        "thing { type = 3004; 9x = 1; }",
        "thing { type = 3004; ty pe = 1; }",
        "thing { type = = 3004; }",
        "thing { type = 3004 3005; }",
        "thing{x = 1 2;type = 3004;}",
        "thing{x=1 2;}",
        "thing{t x=1;}",
        "thing { type = 3004;; }",
        "thing { type = 3004;" + uv + " }}",
        "thing { type = 3004 }",
        "thing { = 3004; }",
        "thing { type = 3004; x = (1); }",
        "thing { type = 3004; x = 'a'; }",
        "thing { type = 3004; key\x01 = 1; }",
        "thing { type = 3004; sk\xc3\xa9ll4 = true; }",
        "thing { type = 3004; skill\x11 = true; single = true; }",
        "thing { type = 3004; x = \"open; }",
        "thing { type = 3004; x = 1; /* open }",
        "thing { type = 3004; x = {; }",
    };
    for (const std::string& text : texts) expectFastReadsAsTokens(text);
}

// The reader remembers the assignments it has read, by key: a line equal to
// a remembered one, or equal to it up to the value, is read from what was
// remembered.  Each text repeats lines so that they are met again: the same
// line, the same key with values of other kinds or invalid ones, the same
// line in another block, and the block headers around them.
TEST(UdmfReader, RememberedAssignmentsReadAsTheTokenLoop) {
    const auto repeat = [](int times, const std::string& text) {
        std::string all;
        for (int i = 0; i < times; ++i) all += text;
        return all;
    };
    const std::string uv = "skill4 = true;\nsingle = true;\n";
    // The body is expected to end its own last line, so the closing brace starts a new one. The
    // header has a comment, which lets the same header recur from block to block.
    const auto block = [](const std::string& name, const std::string& body) {
        return name + " // a comment\n{\n" + body + "}\n\n";
    };
    // uv comes after the body, so a skill4 = false in the body is overruled by the later true. A
    // remembered first assignment must not win over the second.
    const auto thing = [&](const std::string& body) { return block("thing", body + uv); };
    const std::vector<std::string> texts = {
        repeat(4, thing("type = 3004;\nx = 5;\ny = -7;\n")),
        thing("x = 1;\ntype = 3004;\n") + thing("x = 2.5;\ntype = 3004;\n") + thing("x = -3;\ntype = 3004;\n") +
            thing("x = 0x10;\ntype = 3004;\n") + thing("x = 08;\ntype = 3004;\n") + thing("x = abc;\ntype = 3004;\n") +
            thing("x = 1e5;\ntype = 3004;\n") + thing("x = 9;\ntype = 3001;\n") + thing("x = 9;\ntype = 3004;\n"),
        thing("type = 3004;\nx = 1;\n") + thing("type = 3004;\nx = a/b;\n") + thing("type = 3004;\nx = 1/*c*/;\n") +
            thing("type = 3004;\nx = \"s\";\n") + thing("type = 3004;\nx = #5;\n") + thing("type = 3004;\nx = <5;\n") +
            thing("type = 3004;\nx = 1;\n"),
        thing("type = 3004;\nx = 1;\n") + thing("type = 3004;\nx = 1 2;\n"),
        thing("type = 3004;\nx = 1;\n") + thing("type = 3004;\nx = 1//;\n;\n") + thing("type = 3004;\nx = 1/2;\n") +
            thing("type = 3004;\nx = 2/*;*/;\n") + thing("type = 3004;\nx = 1-2;\n"),
        thing("type = 3004;\nx = 1;\n") + thing("type = 3004;\nx = (1);\n"),
        thing("type = 3004;\nx = 1;\n") + thing("type = 3004;\nx = ;\n"),
        thing("type = 3004;\nskill4 = false;\n") + thing("type = 3004;\n") + thing("type = 3004;\nskill4 = false;\n"),
        repeat(3, block("vertex", "type = 3004;\nx = 2;\nspecial = 9;\n") + thing("type = 3004;\nx = 2;\n") +
                      block("sector", "type = 3004;\nspecial = 9;\n") + thing("special = 9;\ntype = 3004;\n")),
        thing("type = 3004;\nx = 25;\n") + thing("type = 3004;\nx = 27;\n") + thing("type = 3004;\nx = 2;\n") +
            thing("type = 3004;\nx = 2.5;\n") + thing("type = 3004;\nx = 2x;\n"),
        repeat(2, thing("TYPE = 3004;\nX = 4;\n") + thing("type = 3004;\nx = 4;\n") + thing("type  = 3004;\nx =4;\n")),
        repeat(3, "THING { type = 3004; " + uv + "}\nthings { type = 3004; " + uv + "}\nthin { type = 3004; }\n"),
        repeat(3, thing("type = 3004;\nx = 123456789.125;\ny = 1;\n")),
        repeat(3, thing("type = 3004;\nx = 1;\n") + "thing { type = 3004; x = 1;}") + "thing { type = 3004; x = 1;",
        repeat(2, thing("type = 3004;\nx = 1;\n")) + "thing // no opening\n type = 3004;\nx = 1; }",
        repeat(4, "sector { special = 9; }\n") + "sector { special = 10; }\nsector { special = 9; }\n" +
            "sector { special = 9 ; }\nsector { special = 9; }\n",
    };
    for (const std::string& text : texts) expectFastReadsAsTokens(text);
}

// What the reader hands a handler, written down: each block's name, then
// each assignment as key=kind:value, then its end.
class RecordingHandler final : public wad::UdmfHandler {
public:
    // The block is given as its index in the schema. Blocks whose name is not in the schema are
    // not reported, as the vertex blocks in the next test show.
    void beginBlock(size_t block) override { log += "begin " + std::to_string(block) + ";"; }
    // The key is an index into the key list of its own block, so one number can mean different
    // keys in different blocks. Keys missing from the list are not passed on.
    void value(size_t block, size_t key, const wad::UdmfValue& value) override {
        // The integer, real and boolean fields are written whatever the kind, so a value left over
        // from an earlier assignment in an unused field shows up as a difference. std::to_string
        // prints a double with six decimals, hence the 0.000000 in the expected log.
        log += std::to_string(block) + "." + std::to_string(key) + "=" + std::to_string(static_cast<int>(value.kind)) +
               ":" + std::to_string(value.integer) + "/" + std::to_string(value.real) + "/" +
               std::to_string(value.boolean) + ";";
    }
    void endBlock(size_t block) override { log += "end " + std::to_string(block) + ";"; }
    std::string log;
};

struct Reading {
    wad::UdmfResult result;
    std::string log;
};

// The handler lives only for this call, so its log is copied into the result. A readChunk of
// SIZE_MAX puts no real limit on the reads.
Reading readWithSchema(const std::string& text, std::span<const wad::UdmfBlockKeys> schema, size_t readChunk) {
    RecordingHandler handler;
    Reading r;
    r.result = wadtest::readTextmap(text, schema, handler, readChunk);
    r.log = handler.log;
    return r;
}

// With two blocks in the schema, a line or a header met in one block and
// then in the other is read with the other block's keys.
TEST(UdmfReader, RememberedLinesKeepToTheirBlock) {
    // x is key 1 in both lists, while key 0 is type for a thing and special for a sector. The body
    // below has all three lines, so a line remembered from one block and replayed in the other
    // would give a wrong key or an assignment that should be absent.
    constexpr std::string_view kThingKeys[] = {"type", "x"};
    constexpr std::string_view kSectorKeys[] = {"special", "x"};
    const wad::UdmfBlockKeys schema[] = {{"thing", kThingKeys}, {"sector", kSectorKeys}};
    std::string text;
    // i % 4 gives x the values 0, 1, 2, 3, 0, 1, so a line comes back after others with the same
    // key have been read in between.
    for (int i = 0; i < 6; ++i) {
        const std::string body = "{\ntype = 9;\nx = " + std::to_string(i % 4) + ";\nspecial = 9;\n}\n\n";
        // Each block is written twice in a row, which repeats its header and lines at once, and
        // then the name changes. vertex is not in the schema, so its identical lines must be
        // dropped.
        for (const char* name : {"thing", "sector", "vertex"})
            text += std::string(name) + " // t\n" + body + name + " // t\n" + body;
    }
    for (size_t shift = 0; shift < 17; ++shift) {
        SCOPED_TRACE(shift);
        const std::string padded = std::string(shift, ' ') + text + std::string(700, ' ');
        const Reading fast = readWithSchema(padded, schema, SIZE_MAX);
        const Reading tokens = readWithSchema(padded, schema, 1);
        // Two readings that failed at the same place would also have equal logs, so the reference
        // has to be valid for the comparison to mean anything.
        EXPECT_TRUE(tokens.result.valid);
        EXPECT_EQ(fast.result.valid, tokens.result.valid);
        EXPECT_EQ(fast.log, tokens.log);
    }
    // The first two things and two sectors: integers (kind 0) 9 and 0.
    const std::string thing = "begin 0;0.0=0:9/0.000000/0;0.1=0:0/0.000000/0;end 0;";
    // The assignments come in the order of the text, not of the schema: x (key 1) precedes special
    // (key 0), and type is no key of a sector.
    const std::string sector = "begin 1;1.1=0:0/0.000000/0;1.0=0:9/0.000000/0;end 1;";
    // Checks the log against written-out values, since the loop above only compares two readings.
    // After the two sectors the next entry is already the thing of i = 1, with x = 1; the vertex
    // blocks in between leave no trace.
    EXPECT_TRUE(startsWith(readWithSchema(text, schema, 1).log,
                           thing + thing + sector + sector + "begin 0;0.0=0:9/0.000000/0;0.1=0:1/"));
}

// The header between a closing brace and the next "{" is remembered too: a
// header equal to the last one up to its line comment opens the same block.
// Each text meets a header again with other comments, none, two, a long
// one, another block name, or something other than "{" after it.
TEST(UdmfReader, RememberedHeadersReadAsTheTokenLoop) {
    // The body has no opening brace; the headers supply it, so a text can also leave it out,
    // double it or put something else in its place.
    const std::string body = "type = 3004;\nskill4 = true;\nsingle = true;\nx = 1;\n}\n\n";
    const auto things = [&](const std::vector<std::string>& headers) {
        std::string all;
        for (const std::string& h : headers) all += h + body;
        return all;
    };
    const std::vector<std::string> texts = {
        things({"thing // 1\n{\n", "thing // 2\n{\n", "thing // a;b{c}\n{\n", "thing // /* x\n{\n", "thing //\n{\n",
                "thing // \"q\n  \t{\n", "thing // 3\n{\n"}),
        things({"thing\n{\n", "thing\n{\n", "thing{", "thing{", "thing {", "thing {", "thing\n{\n"}),
        things({"thing // 1\n{\n", "thing // a\n// b\n{\n", "thing // a\n// b\n{\n", "thing // 2\n{\n"}),
        things(
            {"thing // 1\n{\n", "thing // 1\n  {\n", "thing // a very long comment text here\n{\n", "thing // 1\n{\n"}),
        things({"thing // 1\n{\n", "thinG // 1\n{\n", "vertex // 1\n{\n", "thing // 1\n{\n", "sector // 1\n{\n",
                "thing // 1\n{\n"}),
        things({"thing // 1\n{\n", "thing // 2\n{\n"}) + "thing // 3\nx {\n" + body,
        things({"thing // 1\n{\n", "thing // 2\n{\n"}) + "thing // 3\n" + body,
        things({"thing // 1\n{\n", "thing // 2\n{\n"}) + "thing // 3\n",
        things({"thing // 1\n{\n", "thing // 2\n{\n"}) + "thing // 3\n{\ntype = 3004;\n",
        things({"thing // 1\n{\n", "thing // 2\n{\n"}) + "foo = 1;\n" + things({"thing // 3\n{\n"}),
        things({"thing // 1\n{\n", "thing // 2\n{\n", "thing /x 1\n{\n"}),
        things({"thing // 1\n{\n", "thing // 2\n{\n", "thingz// 1\n{\n"}),
        things({"thing // 1\n{\n", "thing // 2\n{\n"}) + "thing // 3\n{ {\n" + body,
        "thing{type=3004;skill4=true;single=true;}thing{type=3004;skill4=true;single=true;}"
        "thing{type=3004;skill4=true;single=true;}thing{type=3004;skill4=true;single=true;}",
    };
    for (const std::string& text : texts) expectFastReadsAsTokens(text);
}

// A word's kind and value do not depend on where the read windows fall: a
// 5,005-byte hex integer (3004 with 4,998 leading zeros) is the trooper's
// type wherever it stands around a window boundary, and a word as long
// that is no number stays a keyword.
TEST(UdmfReader, ALongWordReadsTheSameAcrossAWindowBoundary) {
    // Two bytes for "0x", 5000 zeros and three digits make 5005. The value fits easily, so the
    // length of a word must not be what rules it out as an integer.
    const std::string hexType = "0x" + std::string(5000, '0') + "BBC";
    ASSERT_EQ(hexType.size(), 5005u);
    const std::string keyword(5005, 'k');
    constexpr size_t kWindow = wad::WadFile::kWindowSize;
    // At the first position the word ends 95 bytes before the text offset kWindow, and at the last
    // it begins beyond it; the steps in between move it across. The subtraction is unsigned, so
    // the window must be larger than 5100 bytes.
    for (size_t start = kWindow - 5100; start <= kWindow + 100; start += 37) {
        SCOPED_TRACE("the word at " + std::to_string(start));
        const std::string head = "thing { type = ";
        // The padding is shortened by the 15 bytes of the head, so the word itself begins exactly
        // at the offset start.
        const std::string text = std::string(start - head.size(), ' ') + head + hexType +
                                 "; skill4 = true; single = true; }\n" + thingBlock("type = " + keyword + ";");
        const ProgramRun r = korvaRun(udmfWad(text), {"/D1", "/F3004"});
        // Both blocks are things, but the second has a word for its type that is no number, so the
        // totals are two things and one monster.
        ASSERT_EQ(analysisOf(r, "MAP01"), concat({"", "Found item 3004 as #0 at X: 0 Y: 0"}, generalBlock(2, 1)));
    }
    const std::string text = thingBlock("type = " + hexType + "; skill4 = true; single = true;");
    for (const size_t chunk : {size_t{1}, size_t{7}, size_t{4096}}) {
        const ProgramRun r = korvaRun(udmfWad(text), {"/D1"}, {.readChunk = chunk});
        EXPECT_EQ(analysisOf(r, "MAP01"), generalBlock(1, 1)) << "reads of " << chunk;
    }
}

// Thousands of line feeds in a row before an invalid token: each one is
// counted, however the counting gathers them.
TEST(UdmfReader, TheLineAfterManyLineFeedsInARow) {
    // 4095 and 4096 lie on either side of a power of two, and 70000 is more than a 16-bit counter
    // can hold.
    for (const size_t feeds : {size_t{4095}, size_t{4096}, size_t{5000}, size_t{70000}}) {
        const std::string text = "thing\n{\n" + std::string(feeds, '\n') + "(";
        const ProgramRun r = korvaRun(udmfWad(text), {"/D1"});
        EXPECT_EQ(analysisOf(r, "MAP01"),
                  (std::vector<std::string>{
                      "", "The TEXTMAP of MAP01 is not valid UDMF (line " + std::to_string(feeds + 3) + ").", ""}));
    }
}

// The line of an error far into a lump larger than the buffers: every line
// feed before it is counted, across the buffers.
TEST(UdmfReader, TheLineOfAnErrorDeepInALargeLump) {
    std::string text;
    int lines = 0;
    for (int i = 0; i < 30000; ++i) {
        // The block has six line feeds: "\r\n" counts as one, and the one inside the string counts
        // too.
        text += "thing\n{\ntype = 3001;\r\ncomment = \"a\nb\";\n}\n";
        lines += 6;
    }
    text += "thing { type = 1; ( }";
    ASSERT_GT(text.size(), 3 * wad::WadFile::kWindowSize);
    for (const size_t chunk : {size_t{4096}, SIZE_MAX}) {
        const ProgramRun r = korvaRun(udmfWad(text), {"/D1"}, {.readChunk = chunk});
        EXPECT_EQ(analysisOf(r, "MAP01"),
                  (std::vector<std::string>{
                      "", "The TEXTMAP of MAP01 is not valid UDMF (line " + std::to_string(lines + 1) + ").", ""}));
    }
}

// A text, how much of it the file really has, and the result. The directory keeps the full size,
// so the reader learns of the cut only when it asks for the missing bytes.
struct CutCase {
    std::string label;
    std::string textmap;
    size_t cut;  // bytes of the lump that the file holds
    std::vector<std::string> analysis;
    int status;
};

class CutTextmapTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutTextmapTest, NeedingAByteBeyondTheFileIsError100) {
    const CutCase& c = GetParam();
    // With the directory in front the TEXTMAP is the last thing in the file, so bytes can be taken
    // off the end without damaging the directory.
    Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(c.textmap)).directoryFirst().build();
    // Removes what lies beyond the cut: two blocks of 23 bytes are 46, and a cut at 30 erases 16.
    // The cast gives the iterator arithmetic a signed offset.
    wad.erase(wad.end() - static_cast<long>(c.textmap.size() - c.cut), wad.end());
    const ProgramRun r = korvaRun(wad, {"/D1", "/F3004"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(analysisOf(r, "MAP01"), c.analysis);
}

// At 30 bytes the first block of 23 is whole and its find is printed before the error. In the
// middle case the parenthesis at offset 8 ends the reading before byte 20 is passed, so the text
// is merely invalid and the status is 0. In the last case the missing bytes are just line feeds,
// yet the lump's size promises them and needing them still gives error 100.
INSTANTIATE_TEST_SUITE_P(
    Cuts, CutTextmapTest,
    testing::Values(CutCase{"inTheSecondBlock", thingBlock("type = 3004;") + thingBlock("type = 3004;"), 30,
                            concat(concat({""}, found(0, 0, 0)), {"Runtime error 100 at 0006:0001."}), 100},
                    CutCase{"invalidBeforeTheCut",
                            "thing { ( " + std::string(100, ' '),
                            20,
                            {"", "The TEXTMAP of MAP01 is not valid UDMF (line 1).", ""},
                            0},
                    CutCase{"completeTextCut", thingBlock("type = 3004;") + std::string(50, '\n'), 30,
                            concat(concat({""}, found(0, 0, 0)), {"Runtime error 100 at 0006:0001."}), 100}),
    [](const testing::TestParamInfo<CutCase>& info) { return info.param.label; });

TEST(UdmfReader, ASizeOfZeroOrLessIsAnEmptyText) {
    for (const int32_t size : {0, -1, INT32_MIN}) {
        // The bytes "thing {" are in the file and would be invalid if read, so a plain report with
        // zero totals shows that the size in the directory decides, negative sizes included.
        const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump("thing {")).size(size).build();
        const ProgramRun r = korvaRun(wad, {"/D1"});
        EXPECT_EQ(analysisOf(r, "MAP01"), generalBlock(0, 0));
    }
}

// ---- UDMF: talmorix ----

TEST(UdmfSecrets, ListsTheSectorBlocksWithSpecialNine) {
    // Sectors are numbered by their own blocks from 0, and the thing block does not use up a
    // number. Sector 0 has 9, sector 2 has it under a key in capitals, and sector 5 has octal 011,
    // which is 9. Sector 3 has the float 9.0, and sector 4 replaces its 9 by 25, so neither is
    // listed.
    const std::string text =
        "namespace = \"zdoom\";\nsector { special = 9; }\nthing { special = 9; }\n"
        "sector { special = 0; }\nsector { SPECIAL = 9; }\nsector { special = 9.0; }\n"
        "sector { special = 9; special = 25; }\nsector { special = 011; }\nsector { }\n";
    const ProgramRun r = talmorixRun(udmfWad(text));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 5, r.lines.end()),
              (std::vector<std::string>{"Found map: MAP01", "Finding secrets for MAP01 of m.wad...", "",
                                        "Secret sectors:", "0", "2", "5", ""}));
}

TEST(UdmfSecrets, AnInvalidTextFollowsTheNumbersWritten) {
    // The numbers are written as the sectors are read, so the 0 is already out when the second
    // sector turns out to lack its semicolon. The message follows directly, without a blank line,
    // and the status stays 0.
    const ProgramRun r = talmorixRun(udmfWad("sector { special = 9; }\nsector { special = 9 }"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 6, r.lines.end()),
              (std::vector<std::string>{"Finding secrets for MAP01 of m.wad...", "", "Secret sectors:", "0",
                                        "The TEXTMAP of MAP01 is not valid UDMF (line 2).", ""}));
}

// ---- the word classes ----

struct WordCase {
    std::string word;
    wad::UdmfValue::Kind kind;
    // Compared for integers alone; for the other kinds the table has 0 as a filler.
    int32_t integer;
};

class UdmfWordTest : public testing::TestWithParam<WordCase> {};

TEST_P(UdmfWordTest, ClassifiesAsTheGrammarWritesIt) {
    const wad::UdmfValue v = wad::classifyUdmfWord(GetParam().word);
    EXPECT_EQ(v.kind, GetParam().kind);
    // For other kinds only the class is checked here; how floats are turned into coordinates is
    // covered by the floatsTruncated case above.
    if (v.kind == wad::UdmfValue::Kind::Integer) {
        EXPECT_EQ(v.integer, GetParam().integer);
    }
}

using Kind = wad::UdmfValue::Kind;
// A leading 0 means octal, so 017 is 15. The sign is part of the range check: 2147483648 and
// 0x80000000 are too large and become keywords, while the same numbers with a minus fit as
// INT32_MIN. A float needs its point but no digits after it, so "1." is one, whereas an exponent
// without digits or a trailing letter makes a keyword. Keyword is also the class for what fits
// nowhere else, the empty word included.
INSTANTIATE_TEST_SUITE_P(Words, UdmfWordTest,
                         testing::Values(WordCase{"0", Kind::Integer, 0}, WordCase{"-0", Kind::Integer, 0},
                                         WordCase{"017", Kind::Integer, 15}, WordCase{"0x1f", Kind::Integer, 31},
                                         WordCase{"0x", Kind::Keyword, 0},
                                         WordCase{"2147483647", Kind::Integer, 2147483647},
                                         WordCase{"2147483648", Kind::Keyword, 0},
                                         WordCase{"-2147483648", Kind::Integer, INT32_MIN},
                                         WordCase{"-0x80000000", Kind::Integer, INT32_MIN},
                                         WordCase{"0x80000000", Kind::Keyword, 0}, WordCase{"1.", Kind::Float, 0},
                                         WordCase{"-1.25e+2", Kind::Float, 0}, WordCase{"1.e", Kind::Keyword, 0},
                                         WordCase{"1.0f", Kind::Keyword, 0}, WordCase{"+", Kind::Keyword, 0},
                                         WordCase{"True", Kind::Boolean, 0}, WordCase{"FALSE", Kind::Boolean, 0},
                                         WordCase{"yes", Kind::Keyword, 0}, WordCase{"", Kind::Keyword, 0}));

}  // namespace
