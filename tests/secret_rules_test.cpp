// Which sectors are secret under each engine family's rule (/C): by the
// special, the map format and the UDMF namespace, in both programs; and
// how the rule switch is read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "korva/Korva.h"
#include "rules/Rules.h"
#include "talmorix/Talmorix.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

const Runner korvaRun{korva::runKorva, "r.wad"};
const Runner talmorixRun{talmorix::runTalmorix, "r.wad"};

// The position in this list is both the sector's number in the map and the index into
// SpecialCase::secret, so a new special needs a new digit in each case. 41 is 32 + 9, 137 is 128 +
// 9, 1033 is 1024 + 9 and 65535 has all 16 bits set, which separates a test for the whole value 9
// from a test for one bit.
const std::vector<uint16_t> kSpecials = {0, 9, 41, 128, 137, 1024, 1033, 65535};

struct SpecialCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    std::string label;
    secrets::Rule rule;
    wad::MapFormat format;
    std::string ns;      // UDMF: the namespace assignment's value, "" for none
    std::string secret;  // per special of kSpecials: '1' secret, '0' not
};

class SecretSpecialTest : public testing::TestWithParam<SpecialCase> {};

// The map of the case's format with one sector per special.
Bytes specialsMap(const SpecialCase& c) {
    if (c.format == wad::MapFormat::Udmf) {
        std::string text = c.ns.empty() ? "" : "namespace = \"" + c.ns + "\";\n";
        for (const uint16_t special : kSpecials) text += "sector { special = " + std::to_string(special) + "; }\n";
        return WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    }
    WadBuilder b;
    b.marker("MAP01").lump("THINGS").lump("SECTORS", sectorsLump(kSpecials));
    // The BEHAVIOR lump is the one difference between the Hexen map and the Doom map built here.
    if (c.format == wad::MapFormat::Hexen) b.lump("BEHAVIOR", Bytes(16, 0));
    return b.build();
}

// Checks each rule at two levels: first the predicate from secretTest on each special, then whole
// runs with the same expectation, where talmorix lists the sector numbers and korva gives their
// count.
TEST_P(SecretSpecialTest, TellsTheSecretSectors) {
    const SpecialCase& c = GetParam();
    const secrets::UdmfNamespace ns = c.ns.empty() ? secrets::UdmfNamespace::None : secrets::namespaceNamed(c.ns);
    const secrets::SecretTest test = secrets::secretTest(c.rule, c.format, ns);
    std::vector<std::string> expected;
    for (size_t i = 0; i < kSpecials.size(); ++i) {
        EXPECT_EQ(test(kSpecials[i]), c.secret[i] == '1') << "special " << kSpecials[i];
        // The index is also the sector number: 01011001 gives 1, 3, 4 and 7.
        if (c.secret[i] == '1') expected.push_back(std::to_string(i));
    }
    // Both programs, as the rule switch sets it.
    const std::string rule = "/C" + std::string(secrets::ruleName(c.rule));
    const Bytes wad = specialsMap(c);
    EXPECT_EQ(secretLines(talmorixRun(wad, {rule})), expected);
    const json doc = json::parse(korvaRun(wad, {"/Ojson", rule}).out);
    EXPECT_EQ(doc["maps"][0]["skills"][3]["secrets"], expected.size());
}

// The Doom and Boom rows have one pattern each, whatever the format. The ZDoom rule takes the Boom
// pattern for a Doom map and for the namespaces doom, heretic, strife and zdoomtranslated; with no
// namespace, or another one such as eternity, it goes by bit 1024. So 1033 is secret there, but
// not under Boom, being neither exactly 9 nor having bit 128 set.
INSTANTIATE_TEST_SUITE_P(
    Rules, SecretSpecialTest,
    testing::Values(SpecialCase{"doomDoom", secrets::Rule::Doom, wad::MapFormat::Doom, "", "01000000"},
                    SpecialCase{"doomHexen", secrets::Rule::Doom, wad::MapFormat::Hexen, "", "01000000"},
                    SpecialCase{"doomUdmf", secrets::Rule::Doom, wad::MapFormat::Udmf, "zdoom", "01000000"},
                    SpecialCase{"boomDoom", secrets::Rule::Boom, wad::MapFormat::Doom, "", "01011001"},
                    SpecialCase{"boomHexen", secrets::Rule::Boom, wad::MapFormat::Hexen, "", "01011001"},
                    SpecialCase{"boomUdmf", secrets::Rule::Boom, wad::MapFormat::Udmf, "zdoom", "01011001"},
                    SpecialCase{"zdoomDoom", secrets::Rule::Zdoom, wad::MapFormat::Doom, "", "01011001"},
                    SpecialCase{"zdoomHexen", secrets::Rule::Zdoom, wad::MapFormat::Hexen, "", "00000111"},
                    SpecialCase{"zdoomUdmfNone", secrets::Rule::Zdoom, wad::MapFormat::Udmf, "", "00000111"},
                    SpecialCase{"zdoomUdmfZdoom", secrets::Rule::Zdoom, wad::MapFormat::Udmf, "ZDoom", "00000111"},
                    SpecialCase{"zdoomUdmfVavoom", secrets::Rule::Zdoom, wad::MapFormat::Udmf, "vavoom", "00000111"},
                    SpecialCase{"zdoomUdmfOther", secrets::Rule::Zdoom, wad::MapFormat::Udmf, "eternity", "00000111"},
                    SpecialCase{"zdoomUdmfDoom", secrets::Rule::Zdoom, wad::MapFormat::Udmf, "Doom", "01011001"},
                    SpecialCase{"zdoomUdmfHeretic", secrets::Rule::Zdoom, wad::MapFormat::Udmf, "heretic", "01011001"},
                    SpecialCase{"zdoomUdmfStrife", secrets::Rule::Zdoom, wad::MapFormat::Udmf, "STRIFE", "01011001"},
                    SpecialCase{"zdoomUdmfTranslated", secrets::Rule::Zdoom, wad::MapFormat::Udmf, "zdoomtranslated",
                                "01011001"}),
    [](const testing::TestParamInfo<SpecialCase>& info) { return info.param.label; });

// The namespace is the last global namespace assignment that is a string,
// in any case; one that is no string is none.
struct NamespaceCase {
    std::string label;
    std::string globals;
    bool boomRule;  // the sectors follow the Boom rule (special 9), else bit 1024
};

class NamespaceTest : public testing::TestWithParam<NamespaceCase> {};

// Sector 0 is secret under one rule and sector 1 under the other, so the single number printed
// tells which rule was chosen, and a list of both or neither fails.
TEST_P(NamespaceTest, PicksTheZdoomSectorRule) {
    const NamespaceCase& c = GetParam();
    const std::string text = c.globals + "sector { special = 9; }\nsector { special = 1024; }\n";
    const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/Czdoom"})), std::vector<std::string>{c.boomRule ? "0" : "1"});
}

// An unquoted word neither sets a namespace nor clears one: after the string doom, the word zdoom
// leaves doom in force. The text of the escaped row holds a backslash inside the name, which must
// be dropped before the comparison with doom. A name of 100 letters is accepted as a string but
// matches none of the Boom-like namespaces.
INSTANTIATE_TEST_SUITE_P(
    Globals, NamespaceTest,
    testing::Values(NamespaceCase{"none", "", false}, NamespaceCase{"doom", "namespace = \"doom\";\n", true},
                    NamespaceCase{"anyCase", "NameSpace = \"DoOm\";\n", true},
                    NamespaceCase{"lastStringWins", "namespace = \"doom\";\nnamespace = \"zdoom\";\n", false},
                    NamespaceCase{"lastStringWinsBack", "namespace = \"zdoom\";\nnamespace = \"doom\";\n", true},
                    NamespaceCase{"aWordIsNoNamespace", "namespace = doom;\n", false},
                    NamespaceCase{"aWordLeavesTheString", "namespace = \"doom\";\nnamespace = zdoom;\n", true},
                    NamespaceCase{"escapedBytes", "namespace = \"do\\om\";\n", true},
                    NamespaceCase{"longString", "namespace = \"" + std::string(100, 'd') + "\";\n", false},
                    NamespaceCase{"afterTheBlocks", "", false}),
    [](const testing::TestParamInfo<NamespaceCase>& info) { return info.param.label; });

// The sectors come before the assignment, yet sector 0 must be the secret one, so the rule can't
// be settled until the whole text is read.
TEST(Namespace, TheLastAssignmentAfterTheBlocksCounts) {
    const std::string text = "sector { special = 9; }\nsector { special = 1024; }\nnamespace = \"doom\";\n";
    const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/Czdoom"})), std::vector<std::string>{"0"});
}

// The switch: any case, the last valid value wins, any other value leaves it.
TEST(RuleSwitch, TheLastValidValueWins) {
    const Bytes wad = specialsMap({"", secrets::Rule::Doom, wad::MapFormat::Doom, "", ""});
    // On this map the count tells the rules apart: 1 is the Doom rule (special 9), 4 the Boom rule
    // (9, 128, 137 and 65535).
    const auto count = [&](const std::vector<std::string>& switches) {
        return secretLines(talmorixRun(wad, switches)).size();
    };
    EXPECT_EQ(count({}), 1u);
    EXPECT_EQ(count({"/cBOOM"}), 4u);
    EXPECT_EQ(count({"/Cboom", "/Cmbf21"}), 4u);
    EXPECT_EQ(count({"/Cboom", "/Cdoom"}), 1u);
    EXPECT_EQ(count({"/C"}), 1u);
    // korva writes the rule in force into its options, so the name itself shows that the unknown
    // value left boom in place.
    const json doc = json::parse(korvaRun(wad, {"/Ojson", "/Cboom", "/Cnope"}).out);
    EXPECT_EQ(doc["options"]["rule"], "boom");
}

// A Boom-style map whose secrets only bit 128 finds.
TEST(RuleSwitch, ABoomMapHasSecretsOnlyUnderBoom) {
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                          .lump("SECTORS", sectorsLump({0, 128 | 2, 128 | 8, 0}))
                          .build();
    // The two specials are 130 and 136, neither equal to 9, so the default rule finds nothing.
    EXPECT_EQ(secretLines(talmorixRun(wad)), std::vector<std::string>{});
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/Cboom"})), (std::vector<std::string>{"1", "2"}));
    // Without a BEHAVIOR or TEXTMAP lump this is a Doom map, for which the ZDoom rule tests bit
    // 128 as Boom does.
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/Czdoom"})), (std::vector<std::string>{"1", "2"}));
}

}  // namespace
