// korva's kills, items and secrets under each engine family's rule, in
// DOOM, Hexen and UDMF maps: the JSON figures, the /T lines of the text,
// and the lists of kill and item types.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "korva/Korva.h"
#include "rules/Rules.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

// Builds small one-map WADs and checks how many kills, items and secrets korva counts in them
// under the doom, boom, mbf and zdoom rules. Nearly all checks go through tallies(), which runs
// korva twice, once for JSON and once for text, and compares the two before it returns the JSON
// figures. The maps come from doomThings() and udmfMap(), or straight from WadBuilder for the
// Hexen format. A wrong count can therefore show up as a difference between the two outputs, as a
// difference from the expected figures, or as both.
const Runner korvaRun{korva::runKorva, "r.wad"};

// Filled by position as kills, items, secrets, so {0, 1, 3} means one item and three secrets. The
// defaulted comparison is what lets EXPECT_EQ take it.
struct Tallied {
    int kills, items, secrets;
    bool operator==(const Tallied&) const = default;
};

// GoogleTest prints a value through this operator when a check fails; without it the message would
// show only raw bytes.
std::ostream& operator<<(std::ostream& os, const Tallied& t) {
    return os << "{kills " << t.kills << ", items " << t.items << ", secrets " << t.secrets << "}";
}

// The tallies of skill 4 of the first map, from the JSON; the same from the
// /T lines of the text.
Tallied tallies(const Bytes& wad, const std::string& rule, const std::vector<std::string>& more = {}) {
    std::vector<std::string> switches = {"/Ojson", "/C" + rule};
    switches.insert(switches.end(), more.begin(), more.end());
    const json doc = json::parse(korvaRun(wad, switches).out);
    // The array starts with skill 1, so index 3 is skill 4, UV. Things without the flag for that
    // skill do not show in any result of this function.
    const json& skill = doc["maps"][0]["skills"][3];
    const Tallied fromJson{skill["kills"].get<int>(), skill["items"].get<int>(), skill["secrets"].get<int>()};
    std::vector<std::string> text = {"/T", "/D1", "/C" + rule};
    text.insert(text.end(), more.begin(), more.end());
    const auto lines = korvaRun(wad, text).lines;
    // No real count is negative, so a line missing from the text leaves -1 and the comparison
    // below fails.
    Tallied fromText{-1, -1, -1};
    for (const std::string& line : lines) {
        // The figures are aligned in one column: the label and its padding fill 37 characters, as
        // in "Total number of monsters on the map: ". A change of that width has to be made here
        // too.
        if (startsWith(line, "Kills counted:")) fromText.kills = std::stoi(line.substr(37));
        if (startsWith(line, "Items counted:")) fromText.items = std::stoi(line.substr(37));
        if (startsWith(line, "Secrets counted:")) fromText.secrets = std::stoi(line.substr(37));
    }
    // An ASSERT would not compile in a function that returns a value. With EXPECT the mismatch is
    // recorded and the caller still gets the JSON figures to check.
    EXPECT_EQ(fromText, fromJson);
    return fromJson;
}

// Makes one sector for each special. With no specials the map gets no SECTORS lump at all, and
// korva must then count zero secret sectors.
Bytes doomThings(const std::vector<Thing>& things, const std::vector<uint16_t>& specials = {}) {
    WadBuilder b;
    b.marker("MAP01").lump("THINGS", thingsLump(things));
    if (!specials.empty()) b.lump("SECTORS", sectorsLump(specials));
    return b.build();
}

TEST(Tallies, FriendsOfTheDoomFormat) {
    // A trooper, a friendly one, one whose flag 256 makes it no friend, and
    // a friendly one absent on UV.
    const Bytes wad = doomThings(
        {{0, 0, 0, 3004, 7}, {0, 0, 0, 3004, 7 | 128}, {0, 0, 0, 3004, 7 | 128 | 256}, {0, 0, 0, 3004, 3 | 128}});
    EXPECT_EQ(tallies(wad, "doom"), (Tallied{3, 0, 0}));
    EXPECT_EQ(tallies(wad, "boom"), (Tallied{3, 0, 0}));
    // The last thing has flags 3 | 128, without the 4 for UV, so three troopers are left. mbf
    // takes off the one with 128 alone; in the third, 256 cancels the friend flag and it still
    // counts, which gives 2.
    EXPECT_EQ(tallies(wad, "mbf"), (Tallied{2, 0, 0}));
    EXPECT_EQ(tallies(wad, "zdoom"), (Tallied{2, 0, 0}));
}

TEST(Tallies, FriendsOfTheHexenFormat) {
    // 0x0107 is the three skill bits plus 0x0100 for single player. Here 0x2000 marks the friend;
    // 128, the friend flag of the DOOM format, must not, so zdoom drops only the second thing.
    const Bytes things =
        hexenThingsLump({{0, 0, 3004, 0x0107}, {0, 0, 3004, 0x0107 | 0x2000}, {0, 0, 3004, 0x0107 | 128}});
    // The BEHAVIOR lump is what marks a map as Hexen format; without it the THINGS records would
    // be read with the shorter DOOM layout.
    const Bytes wad = WadBuilder().marker("MAP01").lump("THINGS", things).lump("BEHAVIOR", Bytes(16, 0)).build();
    EXPECT_EQ(tallies(wad, "doom"), (Tallied{3, 0, 0}));
    EXPECT_EQ(tallies(wad, "boom"), (Tallied{3, 0, 0}));
    EXPECT_EQ(tallies(wad, "zdoom"), (Tallied{2, 0, 0}));
}

TEST(Tallies, SecretSectorsAndSecretThings) {
    // Two secret sectors and a secret thing (9046), on UV; one more thing
    // absent on UV.
    const Bytes wad = doomThings({{0, 0, 0, 9046, 7}, {0, 0, 0, 9046, 3}, {0, 0, 0, 2014, 7}}, {9, 0, 9 | 128, 137});
    EXPECT_EQ(tallies(wad, "doom"), (Tallied{0, 1, 1}));
    // doom takes only a special of exactly 9. boom also takes the bit 128, and 9 | 128 is 137, so
    // the last two sectors both count and make 3. zdoom adds the one secret thing present on UV,
    // which makes 4.
    EXPECT_EQ(tallies(wad, "boom"), (Tallied{0, 1, 3}));
    EXPECT_EQ(tallies(wad, "zdoom"), (Tallied{0, 1, 4}));
    // /S counts every skill's things in the text.
    const auto lines = korvaRun(wad, {"/T", "/S", "/Czdoom", "/D1"}).lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Secrets counted:                     5"), lines.end());
    const json doc = json::parse(korvaRun(wad, {"/Ojson", "/Czdoom"}).out);
    EXPECT_EQ(doc["maps"][0]["skills"][0]["secrets"], 5);  // skill 1 has both secret things
}

// Every kill type, the lost soul under zdoom only, every item type, and
// none of a few others.
TEST(Tallies, TheTypeLists) {
    // Each type gets a map of its own, so a type left out cannot be hidden by another counted
    // twice. The trace names the type, also for failures inside tallies().
    for (const uint16_t type : {3004, 9, 64, 66, 67, 65, 3001, 3002, 58, 3005, 3003, 69, 7, 68, 16, 71, 84, 72}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(tallies(doomThings({{0, 0, 0, type, 7}}), "doom"), (Tallied{1, 0, 0}));
    }
    EXPECT_EQ(tallies(doomThings({{0, 0, 0, 3006, 7}}), "doom"), (Tallied{0, 0, 0}));
    EXPECT_EQ(tallies(doomThings({{0, 0, 0, 3006, 7}}), "boom"), (Tallied{0, 0, 0}));
    EXPECT_EQ(tallies(doomThings({{0, 0, 0, 3006, 7}}), "zdoom"), (Tallied{1, 0, 0}));
    for (const uint16_t type : {2014, 2015, 2013, 2022, 2023, 2024, 2026, 2045, 83}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(tallies(doomThings({{0, 0, 0, type, 7}}), "zdoom"), (Tallied{0, 1, 0}));
    }
    // zdoom counts types that doom does not, such as 3006 and 9046, so a type wrongly on a list is
    // most likely to show here. 9045 is the direct neighbour of the secret thing.
    for (const uint16_t type : {1, 2001, 2011, 2018, 2019, 5, 2025, 9045}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(tallies(doomThings({{0, 0, 0, type, 7}}), "zdoom"), (Tallied{0, 0, 0}));
    }
}

Bytes udmfMap(const std::string& ns, const std::string& things) {
    const std::string text = (ns.empty() ? "" : "namespace = \"" + ns + "\";\n") + things;
    return WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
}

// UDMF flags are false unless set, so skill4 and single are needed for the thing to be there in
// the skill that tallies() reads. Further keys go inside the same block.
std::string udmfThing(int type, const std::string& more = "") {
    return "thing { type = " + std::to_string(type) + "; skill4 = true; single = true; " + more + " }\n";
}

// The three results belong to one and the same map, read under each rule. The label becomes part
// of the test's name, so it must be unique and hold only letters, digits and underscores.
struct UdmfTallyCase {
    std::string label;
    std::string ns;
    std::string things;
    Tallied doom, boom, zdoom;
};

class UdmfTallyTest : public testing::TestWithParam<UdmfTallyCase> {};

TEST_P(UdmfTallyTest, CountsByTheKeysAndTheNamespace) {
    const UdmfTallyCase& c = GetParam();
    const Bytes wad = udmfMap(c.ns, c.things);
    EXPECT_EQ(tallies(wad, "doom"), c.doom);
    EXPECT_EQ(tallies(wad, "boom"), c.boom);
    EXPECT_EQ(tallies(wad, "zdoom"), c.zdoom);
}

// The keys matter under the zdoom rule alone; doom and boom give the same figures with or without
// them. There nocount works in the zdoom and ZDoomTranslated namespaces, whatever the case of the
// letters, but not in doom, and countsecret works in zdoom and vavoom but not in doom. A thing may
// count twice in different columns: item 2014 with countsecret is one item and one secret, {0, 1,
// 1}.
INSTANTIATE_TEST_SUITE_P(
    Keys, UdmfTallyTest,
    testing::Values(
        UdmfTallyCase{
            "friend", "zdoom", udmfThing(3001) + udmfThing(3001, "friend = true;"), {2, 0, 0}, {2, 0, 0}, {1, 0, 0}},
        UdmfTallyCase{"nocountInZdoom",
                      "zdoom",
                      udmfThing(3001, "nocount = true;") + udmfThing(2014, "nocount = true;"),
                      {1, 1, 0},
                      {1, 1, 0},
                      {0, 0, 0}},
        UdmfTallyCase{"nocountInZdoomtranslated",
                      "ZDoomTranslated",
                      udmfThing(3001, "nocount = true;"),
                      {1, 0, 0},
                      {1, 0, 0},
                      {0, 0, 0}},
        UdmfTallyCase{"nocountInDoom", "doom", udmfThing(3001, "nocount = true;"), {1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        UdmfTallyCase{
            "countsecretInZdoom", "zdoom", udmfThing(2014, "countsecret = true;"), {0, 1, 0}, {0, 1, 0}, {0, 1, 1}},
        UdmfTallyCase{
            "countsecretInVavoom", "vavoom", udmfThing(3004, "countsecret = true;"), {1, 0, 0}, {1, 0, 0}, {1, 0, 1}},
        UdmfTallyCase{
            "countsecretInDoom", "doom", udmfThing(3004, "countsecret = true;"), {1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        // A secret thing with countsecret counts once.
        UdmfTallyCase{
            "secretThingCountsOnce", "zdoom", udmfThing(9046, "countsecret = true;"), {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        UdmfTallyCase{"falseKeys",
                      "zdoom",
                      udmfThing(3001, "friend = false; nocount = false; countsecret = false;"),
                      {1, 0, 0},
                      {1, 0, 0},
                      {1, 0, 0}},
        UdmfTallyCase{"secretSectorsToo",
                      "zdoom",
                      udmfThing(3006) + "sector { special = 1024; }\nsector { special = 9; }\n",
                      {0, 0, 1},
                      {0, 0, 1},
                      {1, 0, 1}}),
    [](const testing::TestParamInfo<UdmfTallyCase>& info) { return info.param.label; });

// The /T lines stand after the monster count, at every detail level, and
// the text without /T is as before.
TEST(Tallies, TheLinesOfSlashT) {
    const Bytes wad = doomThings({{0, 0, 0, 3004, 7}, {0, 0, 0, 2014, 7}}, {9});
    for (const char* level : {"/D1", "/D3", "/D5"}) {
        const auto lines = korvaRun(wad, {"/T", level}).lines;
        const auto at = std::find(lines.begin(), lines.end(), "Total number of monsters on the map: 1");
        ASSERT_NE(at, lines.end());
        // The monster line, three tallies and an empty line make five; the range at + 1 to at + 5
        // would run past the end if there were fewer.
        ASSERT_GE(lines.end() - at, 5);
        EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
                  (std::vector<std::string>{"Kills counted:                       1",
                                            "Items counted:                       1",
                                            "Secrets counted:                     1", ""}));
        const auto without = korvaRun(wad, {level}).lines;
        auto with = lines;
        const auto offset = at - lines.begin();
        // Takes out the three tally lines only. The empty line behind them belongs to the text
        // without /T as well, so it has to stay for the two to be equal.
        with.erase(with.begin() + offset + 1, with.begin() + offset + 4);
        EXPECT_EQ(with, without);
    }
}

}  // namespace
