// Map markers of any name under zdoom: a name before THINGS or TEXTMAP
// starts a map, in both programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

const Runner korvaRun{korva::runKorva, "r.wad"};
const Runner talmorixRun{talmorix::runTalmorix, "r.wad"};

TEST(NamedMarkers, AnyNameBeforeThingsOrTextmapUnderZdoom) {
    // A name counts by what follows it, not by how it looks: PLAYPAL stands before THINGS and is a
    // map, while LONG stands before PLAYPAL and is none. MAP100 is a map although its THINGS is
    // empty.
    const Bytes wad = WadBuilder()
                          .lump("START")
                          .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                          .lump("SECTORS", sectorsLump({9}))
                          .lump("E1A1")
                          .lump("TEXTMAP", textLump("sector { special = 9; }"))
                          .lump("ENDMAP")
                          .lump("MAP100")
                          .lump("THINGS", thingsLump({}))
                          .lump(std::string("LONG\0X", 6))
                          .lump("PLAYPAL")
                          .lump("THINGS", thingsLump({}))
                          .build();
    const auto found = [](const ProgramRun& r) {
        std::vector<std::string> maps;
        for (const std::string& line : r.lines)
            if (startsWith(line, "Found map: ")) maps.push_back(line.substr(11));
        return maps;
    };
    EXPECT_EQ(found(korvaRun(wad, {"/Czdoom"})), (std::vector<std::string>{"START", "E1A1", "MAP100", "PLAYPAL"}));
    EXPECT_EQ(found(talmorixRun(wad, {"/Czdoom"})), (std::vector<std::string>{"START", "E1A1", "MAP100", "PLAYPAL"}));
    // Under boom the same entries give no map at all, so the looser rule must stay tied to zdoom.
    EXPECT_EQ(found(korvaRun(wad, {"/Cboom"})), std::vector<std::string>{});
    // /M selects such a map.
    const auto lines = korvaRun(wad, {"/Czdoom", "/Mmap100", "/D1"}).lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Analyzing things for MAP100 of R.WAD..."), lines.end());
    // All four maps are found, yet the JSON lists two: START and E1A1 have sectors, while MAP100
    // and PLAYPAL have only an empty THINGS.
    const json doc = json::parse(talmorixRun(wad, {"/Czdoom", "/Ojson"}).out);
    ASSERT_EQ(doc["maps"].size(), 2u);
    EXPECT_EQ(doc["maps"][0]["map"], "START");
    EXPECT_EQ(doc["maps"][1]["map"], "E1A1");
}

TEST(NamedMarkers, ANextEntryCutByTheEndMakesNoMarker) {
    Bytes wad = WadBuilder().marker("MAP01").lump("THINGS").lump("HERE").lump("THINGS").build();
    // A directory entry takes 16 bytes and ends with its 8-byte name, so dropping 4 bytes leaves
    // the last entry's name as THIN. HERE would be a map if that entry were whole; the run must
    // instead end with status 100 before HERE is announced.
    wad.resize(wad.size() - 4);
    const ProgramRun r = korvaRun(wad, {"/Czdoom", "/D1"});
    EXPECT_EQ(r.status, 100);
    for (const std::string& line : r.lines) EXPECT_NE(line, "Found map: HERE");
}

}  // namespace
