// Boom 2.02 (/Cboom) beside MBF (/Cmbf): the secret sectors as the Boom
// engines read the special, a signed 16-bit number, in both programs; the
// friend flag 128 and the mask of flag 256, which only MBF knows; and the
// rule's name in the switch and the JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "korva/Korva.h"
#include "map/MapModel.h"
#include "talmorix/Talmorix.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

const Runner korvaRun{korva::runKorva, "r.wad"};
const Runner talmorixRun{talmorix::runTalmorix, "r.wad"};

// One sector of the special, in a DOOM-format, Hexen-format or UDMF map.
Bytes oneSectorMap(wad::MapFormat format, uint16_t special) {
    WadBuilder b;
    b.marker("MAP01");
    if (format == wad::MapFormat::Udmf) {
        // The special as a signed number: the low 16 bits are what count.
        const auto value = static_cast<int16_t>(special);
        b.lump("TEXTMAP", textLump("namespace = \"doom\";\nsector { special = " + std::to_string(value) + "; }\n"));
        b.lump("ENDMAP");
    } else {
        b.lump("THINGS").lump("SECTORS", sectorsLump({special}));
        if (format == wad::MapFormat::Hexen) b.lump("BEHAVIOR", Bytes(16, 0));
    }
    return b.build();
}

struct SpecialCase {
    std::string label;
    uint16_t special;
    int boom;   // the secrets korva counts under boom and mbf
    int zdoom;  // under zdoom, which reads a DOOM-format special unsigned
    int doom;
};

class SignedSpecialTest : public testing::TestWithParam<SpecialCase> {};

TEST_P(SignedSpecialTest, CountsAsTheBoomEnginesDo) {
    const SpecialCase& c = GetParam();
    const auto secretsOf = [](const Bytes& wad, const std::string& rule) {
        return json::parse(korvaRun(wad, {"/Ojson", "/C" + rule}).out)["maps"][0]["skills"][3]["secrets"].get<int>();
    };
    const auto listed = [](const Bytes& wad, const std::string& rule) {
        return secretLines(talmorixRun(wad, {"/C" + rule})).size();
    };
    for (const wad::MapFormat format : {wad::MapFormat::Doom, wad::MapFormat::Hexen, wad::MapFormat::Udmf}) {
        SCOPED_TRACE(static_cast<int>(format));
        const Bytes wad = oneSectorMap(format, c.special);
        for (const std::string rule : {"boom", "mbf"}) {
            SCOPED_TRACE(rule);
            EXPECT_EQ(secretsOf(wad, rule), c.boom);
            // talmorix lists a sector once, however many secrets it adds.
            EXPECT_EQ(listed(wad, rule), c.boom > 0 ? 1u : 0u);
        }
        EXPECT_EQ(secretsOf(wad, "doom"), c.doom);
    }
    const Bytes wad = oneSectorMap(wad::MapFormat::Doom, c.special);
    EXPECT_EQ(secretsOf(wad, "zdoom"), c.zdoom);
    EXPECT_EQ(listed(wad, "zdoom"), c.zdoom > 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Specials, SignedSpecialTest,
                         testing::Values(SpecialCase{"nine", 9, 1, 1, 1}, SpecialCase{"negativeNine", 0x8009, 1, 0, 0},
                                         SpecialCase{"allHighBitsNine", 0xFF09, 1, 0, 0},
                                         SpecialCase{"negativeNineAndSecretBit", 0x8089, 2, 1, 0},
                                         SpecialCase{"negativeLowBitsNine", 0x8029, 1, 0, 0},
                                         SpecialCase{"lowBitsNineAbove32", 41, 0, 0, 0},
                                         SpecialCase{"highestPositiveNine", 0x7F09, 0, 0, 0},
                                         SpecialCase{"secretBitAndNine", 137, 1, 1, 0},
                                         SpecialCase{"everyBit", 0xFFFF, 1, 1, 0}),
                         [](const testing::TestParamInfo<SpecialCase>& info) { return info.param.label; });

int kills(const Bytes& wad, const std::string& rule) {
    return json::parse(korvaRun(wad, {"/Ojson", "/C" + rule}).out)["maps"][0]["skills"][3]["kills"].get<int>();
}

struct FriendCase {
    std::string label;
    Bytes wad;
    int boom, mbf, zdoom;
};

class FriendTest : public testing::TestWithParam<FriendCase> {};

TEST_P(FriendTest, OnlyMbfAndZdoomKnowFriends) {
    const FriendCase& c = GetParam();
    EXPECT_EQ(kills(c.wad, "doom"), c.boom);
    EXPECT_EQ(kills(c.wad, "boom"), c.boom);
    EXPECT_EQ(kills(c.wad, "mbf"), c.mbf);
    EXPECT_EQ(kills(c.wad, "zdoom"), c.zdoom);
}

Bytes doomTroopers(const std::vector<uint16_t>& flags) {
    std::vector<Thing> things;
    for (const uint16_t f : flags) things.push_back({0, 0, 0, 3004, f});
    return WadBuilder().marker("MAP01").lump("THINGS", thingsLump(things)).build();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FriendTest,
    testing::Values(
        // A trooper, a friend, a friend whose flag 256 masks it back to a
        // trooper, and one of flag 256 alone.
        FriendCase{"doom", doomTroopers({7, 7 | 128, 7 | 128 | 256, 7 | 256}), 4, 3, 3},
        // Flag 256 masks the flags to the low five bits: skills, ambush and
        // multiplayer stay.
        FriendCase{"maskKeepsTheSkills", doomTroopers({3 | 128 | 256, 4 | 8 | 128 | 256}), 1, 1, 1},
        FriendCase{"hexen",
                   WadBuilder()
                       .marker("MAP01")
                       .lump("THINGS", hexenThingsLump({{0, 0, 3004, 0x0107}, {0, 0, 3004, 0x0107 | 0x2000}}))
                       .lump("BEHAVIOR", Bytes(16, 0))
                       .build(),
                   2, 2, 1},
        FriendCase{
            "udmf",
            WadBuilder()
                .marker("MAP01")
                .lump("TEXTMAP", textLump("namespace = \"zdoom\";\n"
                                          "thing { type = 3004; skill4 = true; single = true; }\n"
                                          "thing { type = 3004; skill4 = true; single = true; friend = true; }\n"))
                .lump("ENDMAP")
                .build(),
            2, 1, 1}),
    [](const testing::TestParamInfo<FriendCase>& info) { return info.param.label; });

TEST(MbfRule, TheSwitchAndTheJsonNameIt) {
    const Bytes wad = doomTroopers({7, 7 | 128});
    EXPECT_EQ(json::parse(korvaRun(wad, {"/Ojson", "/CMbF"}).out)["options"]["rule"], "mbf");
    EXPECT_EQ(json::parse(korvaRun(wad, {"/Ojson", "/Cmbf", "/Cboom"}).out)["options"]["rule"], "boom");
    EXPECT_EQ(json::parse(korvaRun(wad, {"/Ojson", "/Cboom", "/Cmbf"}).out)["maps"][0]["skills"][3]["kills"], 1);
    const json listed = json::parse(talmorixRun(wad, {"/Ojson", "/Cmbf"}).out);
    EXPECT_EQ(listed["rule"], "mbf");
}

}  // namespace
