// korva's picture files (/Osvg): one SVG document per map in the folder /R
// names, named from the map, drawn as the atlas draws the map on one skill;
// the folder made, every file operation checked.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "korva/Korva.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

const Runner korvaRun{korva::runKorva, "r.wad"};

// A square room of 64 units with the things, under the marker name.
void addRoom(WadBuilder& b, const std::string& name, const Bytes& things) {
    b.marker(name)
        .lump("THINGS", things)
        .lump("LINEDEFS", linedefsLump({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}}))
        .lump("SIDEDEFS", sidedefsLump({0}))
        .lump("VERTEXES", vertexesLump({{0, 0}, {64, 0}, {64, 64}, {0, 64}}))
        .lump("SECTORS", sectorsLump({9}));
}

// A trooper on skills 1-2, an imp on 4-5, a shotgun in multiplayer games
// only and a player start.
Bytes oneRoom() {
    WadBuilder b;
    addRoom(b, "MAP01",
            thingsLump({{10, 10, 0, 3004, 1}, {20, 20, 0, 3001, 4}, {30, 30, 0, 2001, 7 | 16}, {40, 40, 0, 1, 7}}));
    return b.build();
}

// The mark elements of a document, with the classes of skills and "net"
// taken out.
std::set<std::string> marksOf(const std::string& text, int skill) {
    std::set<std::string> marks;
    for (std::string line : splitLines(text)) {
        if (line.find(" class=\"m ") == std::string::npos || line.find("<title>") == std::string::npos) continue;
        const size_t end = line.find('"', line.find(" class=\"m ") + 9);
        std::string classes = line.substr(0, end);
        if (skill != 0 && classes.find(" s" + std::to_string(skill)) == std::string::npos) continue;
        for (const std::string token : {" s1", " s2", " s3", " s4", " s5", " net"}) {
            const size_t at = classes.find(token);
            if (at != std::string::npos) classes.erase(at, token.size());
        }
        marks.insert(classes + line.substr(end));
    }
    return marks;
}

TEST(PictureFiles, WithoutAFolderTheRunIsRefused) {
    const ProgramRun r = korvaRun(oneRoom(), {"/Osvg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "The pictures need /R with a folder.\r\n");
    // Neither a folder nor a file is made.
    for (const std::string& call : r.fs.callLog()) {
        EXPECT_EQ(call.find("create"), std::string::npos) << call;
        EXPECT_EQ(call.find("mkdir"), std::string::npos) << call;
    }
}

// The file holds the atlas's drawing of the map on skill 4 (or the skill
// /L names): the same marks, without the skill classes, and only those of
// the skill; multiplayer-only things only with /N.
TEST(PictureFiles, ThePictureIsTheAtlasOnOneSkill) {
    const std::string atlas = korvaRun(oneRoom(), {"/Ohtml"}).out;
    struct Case {
        std::vector<std::string> switches;
        int skill;
        size_t marks;
    };
    for (const Case& c : {Case{{}, 4, 2}, Case{{"/L1"}, 1, 2}, Case{{"/N"}, 4, 3}}) {
        SCOPED_TRACE(c.skill);
        std::vector<std::string> switches = {"/Osvg", "/Rpics"};
        switches.insert(switches.end(), c.switches.begin(), c.switches.end());
        const ProgramRun r = korvaRun(oneRoom(), switches);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.fs.hasDirectory("pics"));
        const std::string file = r.written("pics/MAP01.svg");
        EXPECT_EQ(file.substr(0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
        EXPECT_NE(file.find("<title>MAP01</title>"), std::string::npos);
        EXPECT_NE(file.find(">MAP01</text>"), std::string::npos);
        EXPECT_NE(file.find(">player starts: 1</text>"), std::string::npos);
        EXPECT_EQ(file.substr(file.size() - 8), "</svg>\r\n");
        std::set<std::string> expected = marksOf(atlas, c.skill);
        if (c.switches.empty() || c.switches[0] != "/N")
            std::erase_if(expected,
                          [](const std::string& m) { return m.find("multiplayer only") != std::string::npos; });
        EXPECT_EQ(marksOf(file, 0), expected);
        EXPECT_EQ(expected.size(), c.marks);
        // The secret sector's number and its lines, as the atlas draws them.
        EXPECT_NE(file.find("<text class=\"sector\" x=\"32\" y=\"-32\" font-size=\"48\">0</text>"), std::string::npos);
        EXPECT_NE(file.find("<path class=\"secret\" d=\"M0 0L64 0"), std::string::npos);
    }
}

// Every byte but letters, digits, "-", "_" and "." as "_", a leading dot as
// "_", and a name met again with "~2", "~3"; a folder given with its
// separator takes no second one.
TEST(PictureFiles, FileNamesFromTheMapNames) {
    WadBuilder b;
    for (const std::string name : {"MAP01", "MAP01", "A*B", ".HID", "MAP01", "A?B"}) addRoom(b, name, {});
    const ProgramRun r = korvaRun(b.build(), {"/Osvg", "/Rout/", "/Czdoom"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string path :
         {"out/MAP01.svg", "out/MAP01~2.svg", "out/A_B.svg", "out/_HID.svg", "out/MAP01~3.svg", "out/A_B~2.svg"})
        EXPECT_TRUE(r.fs.hasFile(path)) << path;
    EXPECT_NE(r.written("out/A_B.svg").find("<title>A*B</title>"), std::string::npos);
}

// A map without geometry has no picture: its message on standard error.
TEST(PictureFiles, AMapWithoutLinesHasNoFile) {
    const Bytes wad = WadBuilder().marker("MAP01").lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}})).build();
    const ProgramRun r = korvaRun(wad, {"/Osvg", "/Rpics"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.fs.hasFile("pics/MAP01.svg"));
    EXPECT_EQ(r.err, "MAP01: no picture: the map has no usable LINEDEFS, SIDEDEFS and VERTEXES.\r\n");
}

// The folder's making and each file's creation, writing and closing are
// checked: a failure is the usual failure line, at its own site.
TEST(PictureFiles, EveryFileOperationIsChecked) {
    {
        ProgramRun probe = korvaRun(oneRoom(), {"/Osvg", "/Rpics"});
        const std::vector<std::string>& log = probe.fs.callLog();
        const auto callOf = [&](const std::string& entry) {
            for (size_t i = 0; i < log.size(); ++i)
                if (log[i] == entry) return static_cast<uint64_t>(i + 1);
            return uint64_t{0};
        };
        const uint64_t mkdir = callOf("mkdir pics");
        const uint64_t create = callOf("create pics/MAP01.svg");
        ASSERT_NE(mkdir, 0u);
        ASSERT_GT(create, mkdir);
        const ProgramRun noFolder = korvaRun(oneRoom(), {"/Osvg", "/Rpics"}, {.failingCall = mkdir, .failError = 13});
        EXPECT_EQ(noFolder.status, 13);
        EXPECT_NE(noFolder.err.find("Runtime error 013 at 0002:0006."), std::string::npos) << noFolder.err;
        const ProgramRun noFile = korvaRun(oneRoom(), {"/Osvg", "/Rpics"}, {.failingCall = create, .failError = 28});
        EXPECT_EQ(noFile.status, 28);
        EXPECT_NE(noFile.err.find("Runtime error 028 at 0002:0002."), std::string::npos) << noFile.err;
        const ProgramRun noWrite =
            korvaRun(oneRoom(), {"/Osvg", "/Rpics"}, {.failingCall = create + 1, .failError = 5});
        EXPECT_NE(noWrite.status, 0);
        EXPECT_NE(noWrite.err.find("Runtime error"), std::string::npos) << noWrite.err;
    }
    // A file of the folder's name.
    ProgramRun r(korva::runKorva, {"r.wad", "/Osvg", "/Rpics"}, {{"r.wad", oneRoom()}, {"pics", {}}});
    EXPECT_EQ(r.status, 17);
    EXPECT_NE(r.err.find("Runtime error 017 at 0002:0006."), std::string::npos) << r.err;
}

}  // namespace
