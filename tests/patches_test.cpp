// DEHACKED patches in korva's runs: where they come from and in which
// order (a WAD's DEHACKED lumps, a PK3's root dehacked entries and the
// DEHACKED lumps of its root WADs, then /X), how the text under /T and the
// JSON name them, the /X file that is not there, and the kills and items
// of every form following the patch.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "korva/Korva.h"
#include "testkit/Csv.h"
#include "testkit/GeometryMap.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

// A barrel (2035), an imp (3001) and a thing of type 30000, on every skill.
Bytes mapThings() { return thingsLump({{0, 0, 0, 2035, 7}, {64, 0, 0, 3001, 7}, {128, 0, 0, 30000, 7}}); }

const std::string kBarrelKill = "Thing 31 (Barrel)\nBits = 4194310\n";
const std::string kBarrelMoved = "Thing 31\nID # = 30000\n";
const std::string kBarrelNothing = "Thing 31\nBits = 0\n";

// A WAD of one map, with DEHACKED lumps before it.
Bytes patchedWad(const std::vector<std::string>& patches) {
    WadBuilder b;
    for (const std::string& patch : patches) b.lump("DEHACKED", textLump(patch));
    b.marker("MAP01").lump("THINGS", mapThings());
    return b.build();
}

ProgramRun korvaWith(const Bytes& wad, const std::vector<std::string>& switches,
                     const std::vector<StoredFile>& more = {}) {
    std::vector<std::string> arguments = {"r.wad"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    std::vector<StoredFile> files = {{"r.wad", wad}};
    files.insert(files.end(), more.begin(), more.end());
    return ProgramRun(korva::runKorva, arguments, files);
}

struct Counted {
    int kills, items;
    bool operator==(const Counted&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counted& c) {
    return os << "{kills " << c.kills << ", items " << c.items << "}";
}

// Skill 4's kills and items from the JSON, checked against the CSV's and
// the /T lines'.
Counted counted(const Bytes& wad, const std::vector<std::string>& switches, const std::vector<StoredFile>& more = {}) {
    std::vector<std::string> form = {"/Ojson"};
    form.insert(form.end(), switches.begin(), switches.end());
    const json doc = json::parse(korvaWith(wad, form, more).out);
    const json& skill = doc["maps"][0]["skills"][3];
    const Counted fromJson{skill["kills"].get<int>(), skill["items"].get<int>()};

    form[0] = "/Ocsv";
    const auto rows = parseCsv(korvaWith(wad, form, more).out);
    EXPECT_TRUE(rows.has_value());
    if (rows && rows->size() > 4) {
        const CsvRow& header = (*rows)[0];
        const CsvRow& row = (*rows)[4];
        Counted fromCsv{-1, -1};
        for (size_t c = 0; c < header.size() && c < row.size(); ++c) {
            if (header[c] == "kills") fromCsv.kills = std::stoi(row[c]);
            if (header[c] == "items") fromCsv.items = std::stoi(row[c]);
        }
        EXPECT_EQ(fromCsv, fromJson);
    }

    form[0] = "/T";
    form.push_back("/D1");
    Counted fromText{-1, -1};
    for (const std::string& line : korvaWith(wad, form, more).lines) {
        if (startsWith(line, "Kills counted:")) fromText.kills = std::stoi(line.substr(37));
        if (startsWith(line, "Items counted:")) fromText.items = std::stoi(line.substr(37));
    }
    EXPECT_EQ(fromText, fromJson);
    return fromJson;
}

StoredFile patchFile(const std::string& path, const std::string& text) { return {path, textLump(text)}; }

struct SourceCase {
    const char* name;
    std::vector<std::string> lumps;  // the WAD's DEHACKED lumps
    std::vector<std::string> switches;
    std::vector<StoredFile> files;
    Counted expected;
};

std::ostream& operator<<(std::ostream& os, const SourceCase& c) { return os << c.name; }

class PatchSources : public testing::TestWithParam<SourceCase> {};

TEST_P(PatchSources, TalliesFollowThePatches) {
    const SourceCase& c = GetParam();
    for (const std::string rule : {"/Cdoom", "/Cboom", "/Czdoom"}) {
        SCOPED_TRACE(rule);
        std::vector<std::string> switches = c.switches;
        switches.push_back(rule);
        EXPECT_EQ(counted(patchedWad(c.lumps), switches, c.files), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patches, PatchSources,
    testing::Values(
        SourceCase{"NoPatch", {}, {}, {}, {1, 0}}, SourceCase{"OneLump", {kBarrelKill}, {}, {}, {2, 0}},
        // A later patch overrides an earlier one field by field.
        SourceCase{"LumpsInDirectoryOrder", {kBarrelKill, kBarrelMoved}, {}, {}, {2, 0}},
        SourceCase{"LaterLumpWins", {kBarrelKill, kBarrelNothing}, {}, {}, {1, 0}},
        SourceCase{"FileAfterTheLumps", {kBarrelKill}, {"/Xmod.deh"}, {patchFile("mod.deh", kBarrelNothing)}, {1, 0}},
        SourceCase{"FileAlone", {}, {"/Xmod.bex"}, {patchFile("mod.bex", kBarrelKill)}, {2, 0}},
        SourceCase{"XAloneAppliesNone", {kBarrelKill}, {"/X"}, {}, {1, 0}},
        SourceCase{"LastXCounts", {kBarrelKill}, {"/Xmod.deh", "/X"}, {patchFile("mod.deh", kBarrelKill)}, {1, 0}},
        SourceCase{
            "LastXFileCounts", {}, {"/X", "/Xmod.deh"}, {patchFile("mod.deh", "Thing 12\nBits = 8388608\n")}, {0, 1}}));

std::vector<std::string> headerLines(const ProgramRun& r) {
    std::vector<std::string> lines;
    for (size_t i = 2; i < r.lines.size() && !r.lines[i].empty(); ++i) lines.push_back(r.lines[i]);
    return lines;
}

TEST(Patches, TheTextNamesEachPatchAfterTheLumpCount) {
    const Bytes wad = patchedWad({kBarrelKill, kBarrelMoved});
    const ProgramRun r = korvaWith(wad, {"/T", "/Xdir/My.Mod.deh"}, {patchFile("dir/My.Mod.deh", "")});
    EXPECT_EQ(headerLines(r),
              (std::vector<std::string>{"WAD file used: R.WAD", "Number of lumps: 4", "Patch applied: DEHACKED lump 0",
                                        "Patch applied: DEHACKED lump 1", "Patch applied: MY.MOD.DEH"}));
    EXPECT_EQ(r.lines.at(7), "");
}

TEST(Patches, PlainTextIsAsWithoutPatches) {
    // Without /T the text shows nothing that a patch changes.
    const Bytes wad = patchedWad({kBarrelKill});
    const ProgramRun plain = korvaWith(wad, {});
    EXPECT_EQ(korvaWith(wad, {"/Xmod.deh"}, {patchFile("mod.deh", kBarrelNothing)}).out, plain.out);
    EXPECT_EQ(headerLines(plain), (std::vector<std::string>{"WAD file used: R.WAD", "Number of lumps: 3"}));
}

TEST(Patches, TheJsonListsThePatches) {
    const ProgramRun none = korvaWith(patchedWad({}), {"/Ojson"});
    EXPECT_EQ(json::parse(none.out)["patches"], json::array());
    const ProgramRun r = korvaWith(patchedWad({kBarrelKill}), {"/Ojson", "/Xmod.deh"}, {patchFile("mod.deh", "")});
    EXPECT_NE(r.out.find("\"options\":{"), std::string::npos);
    EXPECT_LT(r.out.find("\"options\""), r.out.find("\"patches\""));
    EXPECT_LT(r.out.find("\"patches\""), r.out.find("\"maps\""));
    EXPECT_EQ(json::parse(r.out)["patches"], json::parse(R"([{"source": "lump", "name": "DEHACKED", "index": 0},
                                                            {"source": "file", "name": "MOD.DEH"}])"));
}

// A PK3: its root dehacked entries and the DEHACKED lumps of its root WADs,
// in central-directory order.
Bytes patchedArchive() {
    WadBuilder inner;
    inner.lump("DEHACKED", textLump(kBarrelMoved)).marker("MAP01").lump("THINGS", mapThings());
    return ZipBuilder()
        .entry("dehacked.txt", textLump(kBarrelKill))
        .entry("maps.wad", inner.build())
        .entry("sub/dehacked.deh", textLump(kBarrelNothing))
        .build();
}

TEST(Patches, APk3sRootEntriesAndItsRootWadsLumps) {
    const Bytes pk3 = patchedArchive();
    EXPECT_EQ(counted(pk3, {}), (Counted{2, 0}));
    const ProgramRun r = korvaWith(pk3, {"/Ojson"});
    EXPECT_EQ(json::parse(r.out)["patches"], json::parse(R"([{"source": "entry", "name": "dehacked.txt"},
                              {"source": "lump", "name": "DEHACKED", "index": 0, "entry": "maps.wad"}])"));
    const ProgramRun text = korvaWith(pk3, {"/T"});
    EXPECT_EQ(headerLines(text),
              (std::vector<std::string>{"PK3 file used: R.PK3", "Number of files: 3", "Patch applied: dehacked.txt",
                                        "Patch applied: DEHACKED lump 0 (maps.wad)"}));
}

TEST(Patches, AnXFileThatIsNotThere) {
    const Bytes wad = patchedWad({});
    const ProgramRun text = korvaWith(wad, {"/T", "/Xnope.deh"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.lines.at(2), "Patch file nope.deh not found.");
    EXPECT_EQ(text.lines.size(), 3u);
    for (const std::string form : {"/Ojson", "/Ocsv"}) {
        SCOPED_TRACE(form);
        const ProgramRun r = korvaWith(wad, {form, "/Xnope.deh"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Patch file nope.deh not found.\r\n");
    }
}

TEST(Patches, ThePatchOfEachRule) {
    // The dog is a kill under zdoom without a patch, not under doom; a
    // friend is no kill under zdoom; a hex value counts except under doom.
    WadBuilder b;
    b.lump("DEHACKED", textLump("Thing 12\nBits = 1077936128\n\nThing 31\nBits = 0x400000\n"));
    b.marker("MAP01").lump("THINGS", thingsLump({{0, 0, 0, 888, 7}, {64, 0, 0, 3001, 7}, {128, 0, 0, 2035, 7}}));
    const Bytes wad = b.build();
    EXPECT_EQ(counted(wad, {"/Cdoom"}), (Counted{1, 0}));
    EXPECT_EQ(counted(wad, {"/Czdoom"}), (Counted{2, 0}));
}

}  // namespace

namespace {

TEST(Patches, APatchLumpThatCannotBeReadIsAFailure) {
    Bytes wad = patchedWad({kBarrelKill});
    // The DEHACKED lump, the directory's first entry, claims more bytes than the file holds.
    const size_t directory = static_cast<size_t>(wad[8] | wad[9] << 8 | wad[10] << 16 | wad[11] << 24);
    wad[directory + 4] = 0xFF;
    wad[directory + 5] = 0xFF;
    wad[directory + 6] = 0xFF;
    wad[directory + 7] = 0x0F;
    const ProgramRun r = korvaWith(wad, {"/T"});
    // The failure line follows the count line: the empty line after it is
    // still to come when the patches are read.
    EXPECT_EQ(lastLine(r.lines), "Runtime error 100 at 0001:0007.");
    EXPECT_EQ(r.lines.at(3), "Number of lumps: 3");
    EXPECT_EQ(r.lines.at(4), "Runtime error 100 at 0001:0007.");
    // Without /T the lump is not read.
    EXPECT_EQ(korvaWith(wad, {}).status, 0);
}

}  // namespace

namespace {

TEST(Patches, TheAtlasMarksAPatchedKillOfNoKindByItsType) {
    const GeometryMap geometry;
    WadBuilder b;
    b.lump("DEHACKED", textLump("Thing 31\nID # = 30000\nBits = 4194304\n")).marker("MAP01");
    b.lump("THINGS", mapThings()).lump("LINEDEFS", linedefsLump(geometry.lines));
    b.lump("SIDEDEFS", sidedefsLump(geometry.sidedefs)).lump("VERTEXES", geometry.vertexes);
    b.lump("SECTORS", sectorsLump(geometry.specials));
    const Bytes wad = b.build();
    const std::string page = korvaWith(wad, {"/Ohtml"}).out;
    EXPECT_NE(page.find("<title>Type 30000 #2 at (128, 0), skills 1-5</title>"), std::string::npos);
    EXPECT_NE(page.find("<title>Imp #1 at (64, 0)"), std::string::npos);
    EXPECT_EQ(page.find("Type 2035"), std::string::npos);
    // Without the patch the type is not marked.
    EXPECT_EQ(korvaWith(wad, {"/Ohtml", "/X"}).out.find("Type 30000"), std::string::npos);
}

// A FRIEND bit that a patch gives a monster's entry makes its monsters
// friends where the rule has friends: hollow marks.
TEST(Patches, TheAtlasDrawsAPatchedFriendHollowWhereTheRuleHasFriends) {
    const GeometryMap geometry;
    WadBuilder b;
    b.lump("DEHACKED", textLump("Thing 12\nBits = SOLID+SHOOTABLE+COUNTKILL+FRIEND\n")).marker("MAP01");
    b.lump("THINGS", mapThings()).lump("LINEDEFS", linedefsLump(geometry.lines));
    b.lump("SIDEDEFS", sidedefsLump(geometry.sidedefs)).lump("VERTEXES", geometry.vertexes);
    b.lump("SECTORS", sectorsLump(geometry.specials));
    const Bytes wad = b.build();
    const std::string friendTitle = "<title>Imp #1 at (64, 0), skills 1-5, friend</title>";
    for (const std::string rule : {"/Cmbf", "/Czdoom"}) {
        SCOPED_TRACE(rule);
        EXPECT_NE(korvaWith(wad, {"/Ohtml", rule}).out.find(friendTitle), std::string::npos);
        EXPECT_EQ(korvaWith(wad, {"/Ohtml", rule, "/X"}).out.find(friendTitle), std::string::npos);
    }
    for (const std::string rule : {"/Cdoom", "/Cboom"}) {
        SCOPED_TRACE(rule);
        EXPECT_EQ(korvaWith(wad, {"/Ohtml", rule}).out.find(friendTitle), std::string::npos);
    }
}

TEST(Patches, TheTablesFollowThePatch) {
    const Bytes wad = patchedWad({kBarrelKill});
    for (const std::string form : {"/Owiki", "/Omarkdown"}) {
        SCOPED_TRACE(form);
        EXPECT_NE(korvaWith(wad, {form}).out, korvaWith(wad, {form, "/X"}).out);
    }
}

}  // namespace

namespace {

TEST(Patches, ADamagedDehackedEntryIsPassedOver) {
    WadBuilder inner;
    inner.marker("MAP01").lump("THINGS", mapThings());
    const Bytes pk3 = ZipBuilder()
                          .entry(ZipEntry("dehacked.bex", textLump(kBarrelKill), 8, 0, 0x12345678u))
                          .entry("maps.wad", inner.build())
                          .build();
    EXPECT_EQ(counted(pk3, {}), (Counted{1, 0}));
    EXPECT_EQ(json::parse(korvaWith(pk3, {"/Ojson"}).out)["patches"], json::array());
}

}  // namespace
