// The rules of the engine families in both programs: secret sectors by
// special, format and namespace; kills, items and secrets; map markers
// under zdoom; where the secret sectors are; talmorix's documents; and the
// structured messages.
#include "rules/Rules.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "frame/TextEscape.h"
#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Csv.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

// What one run leaves behind: the exit status and the text of both output streams. The lines are
// split from standard output alone, so a message on standard error has to be looked for in err.
struct ProgramRun {
    int status = 0;
    std::string out, err;
    std::vector<std::string> lines() const { return splitLines(out); }
};

// Runs a program in memory, on a file system of its own that holds the WAD as r.wad. No state
// passes from one run to the next, so a test can run both programs, or one program under several
// switches, on the same bytes. The default chunk of SIZE_MAX puts no practical limit on a read; a
// small one such as 7 makes the file arrive in pieces.
ProgramRun runProgram(int (*program)(const std::vector<std::string>&, wad::FileSystem&), const Bytes& wad,
                      const std::vector<std::string>& switches, size_t readChunk = SIZE_MAX) {
    MemoryFileSystem fs;
    fs.addFile("r.wad", wad);
    fs.limitReadChunk(readChunk);
    // The file name stands before the switches, so the programs see the order of a command line
    // such as "r.wad /Cboom /W".
    std::vector<std::string> arguments = {"r.wad"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    ProgramRun r;
    r.status = program(arguments, fs);
    // The output is copied out before the file system goes out of scope at the end of the
    // function.
    r.out = fs.standardOutputText();
    r.err = fs.standardErrorText();
    return r;
}

ProgramRun talmorixRun(const Bytes& wad, const std::vector<std::string>& switches = {}, size_t readChunk = SIZE_MAX) {
    return runProgram(talmorix::runTalmorix, wad, switches, readChunk);
}

ProgramRun korvaRun(const Bytes& wad, const std::vector<std::string>& switches = {}) {
    return runProgram(korva::runKorva, wad, switches);
}

// The lines between "Secret sectors:" and the empty line after them, for
// every map.
std::vector<std::string> secretLines(const ProgramRun& r) {
    // A walk with one flag: the heading sets it and is not collected itself, an empty line clears
    // it. The lines of several maps run together in one list without a mark between them. An error
    // message printed inside the block is collected like a sector line, which the test of the
    // invalid TEXTMAP relies on.
    std::vector<std::string> found;
    bool inside = false;
    for (const std::string& line : r.lines()) {
        if (line == "Secret sectors:") {
            inside = true;
        } else if (line.empty()) {
            inside = false;
        } else if (inside) {
            found.push_back(line);
        }
    }
    return found;
}

// ---- secret sectors by rule, format and namespace ----

const std::vector<uint16_t> kSpecials = {0, 9, 41, 128, 137, 1024, 1033, 65535};

// One row of the rule table. The specials are picked to tell an exact value from a bit: 41 is 32 +
// 9, 137 is 128 + 9, 1033 is 1024 + 9, and 65535 has every bit set. A rule that compares with 9
// accepts the 9 alone, a rule that tests a bit also accepts the sums.
struct SpecialCase {
    std::string label;
    secrets::Rule rule;
    wad::MapFormat format;
    std::string ns;      // UDMF: the namespace assignment's value, "" for none
    // Position i belongs to kSpecials[i], so the string needs one character per special, eight at
    // present. "01000000" says that special 9 alone is secret.
    std::string secret;  // per special of kSpecials: '1' secret, '0' not
};

class SecretSpecialTest : public testing::TestWithParam<SpecialCase> {};

// The map of the case's format with one sector per special.
Bytes specialsMap(const SpecialCase& c) {
    // The sectors are written in the order of kSpecials in every format, so the sector number a
    // program prints is the index into kSpecials. Without a namespace the text has no assignment
    // at all, not one with an empty string.
    if (c.format == wad::MapFormat::Udmf) {
        std::string text = c.ns.empty() ? "" : "namespace = \"" + c.ns + "\";\n";
        for (const uint16_t special : kSpecials) text += "sector { special = " + std::to_string(special) + "; }\n";
        return WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    }
    WadBuilder b;
    b.marker("MAP01").lump("THINGS").lump("SECTORS", sectorsLump(kSpecials));
    // The BEHAVIOR lump is the sole difference between the Doom and the Hexen map here; it is what
    // tells the programs which of the two formats they read.
    if (c.format == wad::MapFormat::Hexen) b.lump("BEHAVIOR", Bytes(16, 0));
    return b.build();
}

// Checks a case at two levels: the predicate from the rules directly, then the same rule through
// the switch of both programs. A failure of the first loop points to the rule itself; a failure of
// the later checks alone points to how a program detects the format, reads the namespace or
// handles the switch.
TEST_P(SecretSpecialTest, TellsTheSecretSectors) {
    const SpecialCase& c = GetParam();
    // No namespace is a value of its own, None, and does not go through the lookup by name.
    const secrets::UdmfNamespace ns = c.ns.empty() ? secrets::UdmfNamespace::None : secrets::namespaceNamed(c.ns);
    const secrets::SecretTest test = secrets::secretTest(c.rule, c.format, ns);
    std::vector<std::string> expected;
    for (size_t i = 0; i < kSpecials.size(); ++i) {
        EXPECT_EQ(test(kSpecials[i]), c.secret[i] == '1') << "special " << kSpecials[i];
        // The expected output is built from the same string as the predicate's answers. For
        // "01011001" it becomes "1", "3", "4", "7".
        if (c.secret[i] == '1') expected.push_back(std::to_string(i));
    }
    // Both programs, as the rule switch sets it.
    const std::string rule = "/C" + std::string(secrets::ruleName(c.rule));
    // The whole list is compared with talmorix's lines, so a missing sector, an extra one or a
    // wrong order fails.
    const Bytes wad = specialsMap(c);
    EXPECT_EQ(secretLines(talmorixRun(wad, {rule})), expected);
    const json doc = json::parse(korvaRun(wad, {"/Ojson", rule}).out);
    // korva gives a number, not a list, so the size is compared. Index 3 is skill 4. The map has
    // no things, so nothing but sectors can add to the count.
    EXPECT_EQ(doc["maps"][0]["skills"][3]["secrets"], expected.size());
}

// Three patterns cover the table. "01000000" is the value 9 alone. "01011001" is 9 or bit 128: it
// takes 128, 137 and 65535 but not 41. "00000111" is bit 1024, and there a plain 9 is no secret.
// Under zdoom a Doom map, or a UDMF map in the doom, heretic, strife or zdoomtranslated namespace,
// follows the second pattern; the Hexen map and the other UDMF rows follow the third. The labels
// become test names, so they must be unique and made of letters, digits or underscores.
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
    // True expects sector 0 in the output, false expects sector 1.
    bool boomRule;  // the sectors follow the Boom rule (special 9), else bit 1024
};

class NamespaceTest : public testing::TestWithParam<NamespaceCase> {};

// The globals are put in front of two sectors, one with special 9 and one with 1024. Each of the
// two possible rules accepts exactly one of them, so the single line printed shows which rule was
// chosen, and no case can pass with an empty list.
TEST_P(NamespaceTest, PicksTheZdoomSectorRule) {
    const NamespaceCase& c = GetParam();
    const std::string text = c.globals + "sector { special = 9; }\nsector { special = 1024; }\n";
    const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/Czdoom"})), std::vector<std::string>{c.boomRule ? "0" : "1"});
}

// The unquoted word is the case to watch: it neither sets a namespace nor clears an earlier
// string. In escapedBytes the map text holds a backslash before the second o, which drops out when
// the string is read, so the name is doom again. The name of 100 letters matches no known
// namespace and falls to bit 1024.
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

// Both sectors are complete before the namespace appears, so their specials cannot be judged by
// what has been read up to that point. Whoever changes the reading must keep the rule open until
// the last global assignment is known.
TEST(Namespace, TheLastAssignmentAfterTheBlocksCounts) {
    const std::string text = "sector { special = 9; }\nsector { special = 1024; }\nnamespace = \"doom\";\n";
    const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/Czdoom"})), std::vector<std::string>{"0"});
}

// The switch: any case, the last valid value wins, any other value leaves it.
TEST(RuleSwitch, TheLastValidValueWins) {
    // The label, the rule and the expected string stay empty or unused, since specialsMap looks at
    // the format and the namespace alone.
    const Bytes wad = specialsMap({"", secrets::Rule::Doom, wad::MapFormat::Doom, "", ""});
    // The number of secret lines is enough to name the rule in force: on this map doom finds one
    // sector and boom finds four.
    const auto count = [&](const std::vector<std::string>& switches) {
        return secretLines(talmorixRun(wad, switches)).size();
    };
    // Without a switch the rule is doom.
    EXPECT_EQ(count({}), 1u);
    EXPECT_EQ(count({"/cBOOM"}), 4u);
    // The value mbf is not known, so the boom set before it stays. If an unknown value reset the
    // rule to the default, the count would fall to 1.
    EXPECT_EQ(count({"/Cboom", "/Cmbf"}), 4u);
    EXPECT_EQ(count({"/Cboom", "/Cdoom"}), 1u);
    // A switch with no value counts as an invalid one and leaves the default.
    EXPECT_EQ(count({"/C"}), 1u);
    // korva reports the rule in its options, so here it can be read directly and need not be
    // inferred from a count.
    const json doc = json::parse(korvaRun(wad, {"/Ojson", "/Cboom", "/Cnope"}).out);
    EXPECT_EQ(doc["options"]["rule"], "boom");
}

// A Boom-style map whose secrets only bit 128 finds.
TEST(RuleSwitch, ABoomMapHasSecretsOnlyUnderBoom) {
    // The specials are 130 and 136 for sectors 1 and 2. Neither equals 9, so the default rule
    // finds nothing, while both have bit 128. The map is in the Doom format, where zdoom gives the
    // same answer as boom.
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                          .lump("SECTORS", sectorsLump({0, 128 | 2, 128 | 8, 0}))
                          .build();
    EXPECT_EQ(secretLines(talmorixRun(wad)), std::vector<std::string>{});
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/Cboom"})), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/Czdoom"})), (std::vector<std::string>{"1", "2"}));
}

// ---- kills, items and secrets ----

struct Tallied {
    // The three numbers are compared and printed together, so a failed check shows all of them at
    // once.
    int kills, items, secrets;
    bool operator==(const Tallied&) const = default;
};

// gtest prints a failed value through this operator. It has to stand in the namespace of Tallied
// to be found; otherwise the message would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Tallied& t) {
    return os << "{kills " << t.kills << ", items " << t.items << ", secrets " << t.secrets << "}";
}

// The tallies of skill 4 of the first map, from the JSON; the same from the
// /T lines of the text.
Tallied tallies(const Bytes& wad, const std::string& rule, const std::vector<std::string>& more = {}) {
    // Runs korva twice, for JSON and for text, with the same rule and extra switches, and checks
    // that both give the same numbers. Every test that calls this therefore also covers the text
    // output. The WAD should hold a single map: the JSON side reads the first map, while a later
    // map's lines would overwrite the values on the text side.
    std::vector<std::string> switches = {"/Ojson", "/C" + rule};
    switches.insert(switches.end(), more.begin(), more.end());
    const json doc = json::parse(korvaRun(wad, switches).out);
    // The skills stand in order from skill 1, so index 3 is skill 4.
    const json& skill = doc["maps"][0]["skills"][3];
    const Tallied fromJson{skill["kills"].get<int>(), skill["items"].get<int>(), skill["secrets"].get<int>()};
    std::vector<std::string> text = {"/T", "/D1", "/C" + rule};
    text.insert(text.end(), more.begin(), more.end());
    const auto lines = korvaRun(wad, text).lines();
    // No count can be -1, so a line missing from the text shows up as a difference from the JSON.
    Tallied fromText{-1, -1, -1};
    for (const std::string& line : lines) {
        // The number starts at column 37 in all three lines: "Kills counted:" has 14 characters
        // and 23 spaces follow, "Secrets counted:" has 16 and 21 follow. If the padding of the
        // text changes, this offset and the literal lines in the tests below must change with it.
        if (startsWith(line, "Kills counted:")) fromText.kills = std::stoi(line.substr(37));
        if (startsWith(line, "Items counted:")) fromText.items = std::stoi(line.substr(37));
        if (startsWith(line, "Secrets counted:")) fromText.secrets = std::stoi(line.substr(37));
    }
    EXPECT_EQ(fromText, fromJson);
    return fromJson;
}

// With no specials the map has no SECTORS lump at all, not an empty one.
Bytes doomThings(const std::vector<Thing>& things, const std::vector<uint16_t>& specials = {}) {
    WadBuilder b;
    b.marker("MAP01").lump("THINGS", thingsLump(things));
    if (!specials.empty()) b.lump("SECTORS", sectorsLump(specials));
    return b.build();
}

// Flag bits 1, 2 and 4 place a thing on the skills, and 4 is the one for skill 4. Hence 7 is
// present there and 3 is not. Bit 128 marks a friend unless bit 256 is set too.
TEST(Tallies, FriendsOfTheDoomFormat) {
    // A trooper, a friendly one, one whose flag 256 makes it no friend, and
    // a friendly one absent on UV.
    const Bytes wad = doomThings(
        {{0, 0, 0, 3004, 7}, {0, 0, 0, 3004, 7 | 128}, {0, 0, 0, 3004, 7 | 128 | 256}, {0, 0, 0, 3004, 3 | 128}});
    // Three of the four troopers are present on skill 4. The doom rule knows no friends and counts
    // them all; boom and zdoom leave out the one with 7 | 128 but keep the one that also has 256.
    EXPECT_EQ(tallies(wad, "doom"), (Tallied{3, 0, 0}));
    EXPECT_EQ(tallies(wad, "boom"), (Tallied{2, 0, 0}));
    EXPECT_EQ(tallies(wad, "zdoom"), (Tallied{2, 0, 0}));
}

// In this format the friend flag is 0x2000, and bit 128 does not make a friend. The base 0x0107
// holds the three skill bits and the single-player bit, so all three things are present on skill
// 4.
TEST(Tallies, FriendsOfTheHexenFormat) {
    const Bytes things =
        hexenThingsLump({{0, 0, 3004, 0x0107}, {0, 0, 3004, 0x0107 | 0x2000}, {0, 0, 3004, 0x0107 | 128}});
    const Bytes wad = WadBuilder().marker("MAP01").lump("THINGS", things).lump("BEHAVIOR", Bytes(16, 0)).build();
    EXPECT_EQ(tallies(wad, "doom"), (Tallied{3, 0, 0}));
    // The boom rule does not apply its friend flag to Hexen things, so it counts three like doom.
    // Under zdoom the thing with 0x2000 drops out, and the one with 128 stays.
    EXPECT_EQ(tallies(wad, "boom"), (Tallied{3, 0, 0}));
    EXPECT_EQ(tallies(wad, "zdoom"), (Tallied{2, 0, 0}));
}

TEST(Tallies, SecretSectorsAndSecretThings) {
    // Two secret sectors and a secret thing (9046), on UV; one more thing
    // absent on UV.
    const Bytes wad = doomThings({{0, 0, 0, 9046, 7}, {0, 0, 0, 9046, 3}, {0, 0, 0, 2014, 7}}, {9, 0, 9 | 128, 137});
    // Under doom the sector with the exact value 9 is the one secret, and the 9046 things count
    // for nothing. Boom also accepts the two sectors with 137, which makes three. Zdoom adds the
    // 9046 thing present on skill 4, which makes four; the other has flags 3 and is absent there.
    // The 2014 is the one item throughout.
    EXPECT_EQ(tallies(wad, "doom"), (Tallied{0, 1, 1}));
    EXPECT_EQ(tallies(wad, "boom"), (Tallied{0, 1, 3}));
    EXPECT_EQ(tallies(wad, "zdoom"), (Tallied{0, 1, 4}));
    // /S counts every skill's things in the text.
    const auto lines = korvaRun(wad, {"/T", "/S", "/Czdoom", "/D1"}).lines();
    // Five is the three sectors plus both 9046 things, since /S no longer leaves out the one that
    // is absent on skill 4.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Secrets counted:                     5"), lines.end());
    const json doc = json::parse(korvaRun(wad, {"/Ojson", "/Czdoom"}).out);
    EXPECT_EQ(doc["maps"][0]["skills"][0]["secrets"], 5);  // skill 1 has both secret things
}

// Every kill type, the lost soul under zdoom only, every item type, and
// none of a few others.
TEST(Tallies, TheTypeLists) {
    // Every type gets a map of its own. A sum over one map with all types could hide one type
    // missing and another counted twice, and the trace names the type that failed.
    for (const uint16_t type : {3004, 9, 64, 66, 67, 65, 3001, 3002, 58, 3005, 3003, 69, 7, 68, 16, 71, 84, 72}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(tallies(doomThings({{0, 0, 0, type, 7}}), "doom"), (Tallied{1, 0, 0}));
    }
    // Type 3006 counts as a kill under zdoom and under neither of the other rules.
    EXPECT_EQ(tallies(doomThings({{0, 0, 0, 3006, 7}}), "doom"), (Tallied{0, 0, 0}));
    EXPECT_EQ(tallies(doomThings({{0, 0, 0, 3006, 7}}), "boom"), (Tallied{0, 0, 0}));
    EXPECT_EQ(tallies(doomThings({{0, 0, 0, 3006, 7}}), "zdoom"), (Tallied{1, 0, 0}));
    // Items are checked under zdoom, where a type wrongly listed as a kill or a secret would also
    // show in the other two numbers.
    for (const uint16_t type : {2014, 2015, 2013, 2022, 2023, 2024, 2026, 2045, 83}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(tallies(doomThings({{0, 0, 0, type, 7}}), "zdoom"), (Tallied{0, 1, 0}));
    }
    // These are things of other kinds, checked under the rule that counts the most, so that an
    // entry added to a list by mistake fails here.
    for (const uint16_t type : {1, 2001, 2011, 2018, 2019, 5, 2025, 888, 9045}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(tallies(doomThings({{0, 0, 0, type, 7}}), "zdoom"), (Tallied{0, 0, 0}));
    }
}

// The second argument is pasted in as it is, so a caller may pass sector blocks along with the
// things.
Bytes udmfMap(const std::string& ns, const std::string& things) {
    const std::string text = (ns.empty() ? "" : "namespace = \"" + ns + "\";\n") + things;
    return WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
}

// The thing is present on skill 4 in single player, the skill that tallies reads. The extra keys
// go inside the braces, so each of them must end with its own semicolon.
std::string udmfThing(int type, const std::string& more = "") {
    return "thing { type = " + std::to_string(type) + "; skill4 = true; single = true; " + more + " }\n";
}

struct UdmfTallyCase {
    std::string label;
    std::string ns;
    std::string things;
    // The expected tallies under each rule for the same map; differences between them show which
    // keys a rule takes into account.
    Tallied doom, boom, zdoom;
};

class UdmfTallyTest : public testing::TestWithParam<UdmfTallyCase> {};

// The namespace belongs to the map and the rule to the switch, and the two are independent: a map
// in the zdoom namespace is still counted by the doom and boom rules when these are set.
TEST_P(UdmfTallyTest, CountsByTheKeysAndTheNamespace) {
    const UdmfTallyCase& c = GetParam();
    const Bytes wad = udmfMap(c.ns, c.things);
    EXPECT_EQ(tallies(wad, "doom"), c.doom);
    EXPECT_EQ(tallies(wad, "boom"), c.boom);
    EXPECT_EQ(tallies(wad, "zdoom"), c.zdoom);
}

// A friend is left out under boom and zdoom. The keys nocount and countsecret work under the zdoom
// rule and not in the doom namespace. A countsecret thing keeps its place among kills or items and
// adds one secret, so 2014 gives {0, 1, 1}; 9046 is a secret already and stays at one. In the last
// case each rule finds one secret sector, but not the same one: 9 under doom and boom, 1024 under
// zdoom, where the 3006 also becomes a kill.
INSTANTIATE_TEST_SUITE_P(
    Keys, UdmfTallyTest,
    testing::Values(
        UdmfTallyCase{
            "friend", "zdoom", udmfThing(3001) + udmfThing(3001, "friend = true;"), {2, 0, 0}, {1, 0, 0}, {1, 0, 0}},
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
    // One kill, one item and one secret sector, so each of the three lines must show a 1.
    const Bytes wad = doomThings({{0, 0, 0, 3004, 7}, {0, 0, 0, 2014, 7}}, {9});
    for (const char* level : {"/D1", "/D3", "/D5"}) {
        const auto lines = korvaRun(wad, {"/T", level}).lines();
        const auto at = std::find(lines.begin(), lines.end(), "Total number of monsters on the map: 1");
        ASSERT_NE(at, lines.end());
        // The slice below runs to at + 5, so five lines must be left counting the one found. The
        // check has to be fatal, because a shorter output would make the slice run past the end.
        ASSERT_GE(lines.end() - at, 5);
        EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
                  (std::vector<std::string>{"Kills counted:                       1",
                                            "Items counted:                       1",
                                            "Secrets counted:                     1", ""}));
        const auto without = korvaRun(wad, {level}).lines();
        auto with = lines;
        // The iterator belongs to lines, not to its copy, so the position is carried over as an
        // offset.
        const auto offset = at - lines.begin();
        // Takes out the three count lines and leaves the empty line after them, which the text has
        // without /T as well.
        with.erase(with.begin() + offset + 1, with.begin() + offset + 4);
        EXPECT_EQ(with, without);
    }
}

// ---- map markers under zdoom ----

TEST(NamedMarkers, AnyNameBeforeThingsOrTextmapUnderZdoom) {
    // Each entry here tests the step from a name to the one after it. START, MAP100 and PLAYPAL
    // stand before a THINGS lump and E1A1 before a TEXTMAP, so all four are markers, even the name
    // that normally belongs to a palette. The name with a zero byte inside is followed by PLAYPAL
    // and is no marker. Its length is given explicitly because a C string would end at the zero.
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
    // "Found map: " has 11 characters; the rest of the line is the name.
    const auto found = [](const ProgramRun& r) {
        std::vector<std::string> maps;
        for (const std::string& line : r.lines())
            if (startsWith(line, "Found map: ")) maps.push_back(line.substr(11));
        return maps;
    };
    EXPECT_EQ(found(korvaRun(wad, {"/Czdoom"})), (std::vector<std::string>{"START", "E1A1", "MAP100", "PLAYPAL"}));
    EXPECT_EQ(found(talmorixRun(wad, {"/Czdoom"})), (std::vector<std::string>{"START", "E1A1", "MAP100", "PLAYPAL"}));
    // None of these names has the usual form of a map name, so another rule finds no map at all.
    EXPECT_EQ(found(korvaRun(wad, {"/Cboom"})), std::vector<std::string>{});
    // /M selects such a map.
    const auto lines = korvaRun(wad, {"/Czdoom", "/Mmap100", "/D1"}).lines();
    // The switch was given in lower case and still selects the map, and the text shows the file
    // name in capitals.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Analyzing things for MAP100 of R.WAD..."), lines.end());
    const json doc = json::parse(talmorixRun(wad, {"/Czdoom", "/Ojson"}).out);
    // Four maps are found but two are listed: MAP100 and PLAYPAL have neither a SECTORS lump nor a
    // TEXTMAP, so there are no sectors to report on.
    ASSERT_EQ(doc["maps"].size(), 2u);
    EXPECT_EQ(doc["maps"][0]["map"], "START");
    EXPECT_EQ(doc["maps"][1]["map"], "E1A1");
}

// The directory is at the end of the file and its entries have 16 bytes, the name in the last 8.
// Cutting 4 bytes leaves the final THINGS entry with half a name. Whether HERE is a marker depends
// on that entry, so the read error must come before HERE is announced.
TEST(NamedMarkers, ANextEntryCutByTheEndMakesNoMarker) {
    Bytes wad = WadBuilder().marker("MAP01").lump("THINGS").lump("HERE").lump("THINGS").build();
    wad.resize(wad.size() - 4);
    const ProgramRun r = korvaRun(wad, {"/Czdoom", "/D1"});
    EXPECT_EQ(r.status, 100);
    for (const std::string& line : r.lines()) EXPECT_NE(line, "Found map: HERE");
}

// ---- where the secret sectors are ----

// Two squares side by side that share a two-sided line (sectors 0 and 1),
// a square at negative coordinates (sector 3), a secret sector without
// lines (2) and one that is no secret (4); a linedef with a vertex out of
// range, one with a sidedef out of range.
struct GeometryMap {
    // Vertices 0 to 3 are the corners of sector 0, 4 and 5 the far corners of sector 1, and 6 to 9
    // the square of sector 3. The odd sizes are deliberate input for the rounding: sector 1 is 65
    // units wide and sector 3 is 63.
    Bytes vertexes = vertexesLump(
        {{0, 0}, {64, 0}, {64, 64}, {0, 64}, {129, 0}, {129, 64}, {-64, -64}, {-1, -64}, {-1, -1}, {-64, -1}});
    // The two bad lines would move the centre of sector 1 if they were used in part. Taking vertex
    // 0 from the line to vertex 99 would stretch the sector to x = 0 and put its centre at 64
    // rather than 96, so a line with one bad vertex must be left out whole.
    std::vector<Line> lines = {
        {0, 1, 0},  {1, 2, 0, 1},      {2, 3, 0}, {3, 0, 0},  // sector 0, the middle line two-sided
        {1, 4, 1},  {4, 5, 1},         {5, 2, 1},             // sector 1
        {6, 7, 2},  {7, 8, 2},         {8, 9, 2}, {9, 6, 2},  // sector 3 (sidedef 2)
        {0, 99, 1}, {4, 5, 9, 0xFFFF},                        // a vertex, a sidedef out of range
    };
    // Sidedef 2 belongs to sector 3, so no sidedef names sector 2 and it has no lines although it
    // is secret.
    std::vector<uint16_t> sidedefs = {0, 1, 3};
    std::vector<uint16_t> specials = {9, 9, 9, 9, 0};

    // The second argument names one geometry lump to leave out. Under hexen the linedefs are also
    // written in that format's own record, which must go together with the BEHAVIOR lump.
    Bytes build(bool hexen = false, std::string_view without = "") const {
        WadBuilder b;
        b.marker("MAP01").lump("THINGS");
        if (without != "LINEDEFS") b.lump("LINEDEFS", linedefsLump(lines, hexen));
        if (without != "SIDEDEFS") b.lump("SIDEDEFS", sidedefsLump(sidedefs));
        if (without != "VERTEXES") b.lump("VERTEXES", vertexes);
        b.lump("SECTORS", sectorsLump(specials));
        if (hexen) b.lump("BEHAVIOR", Bytes(16, 0));
        return b.build();
    }

    // The map with one geometry lump named last and cut by the end of the
    // file (the directory first); with things, a THINGS lump first.
    Bytes cutAtEnd(const std::string& cut, const std::optional<Bytes>& things = std::nullopt) const {
        // Gives the bytes of a geometry lump by name; a name other than the first two means the
        // vertices.
        const auto data = [&](const std::string& lump) {
            return lump == "LINEDEFS" ? linedefsLump(lines) : lump == "SIDEDEFS" ? sidedefsLump(sidedefs) : vertexes;
        };
        WadBuilder b;
        b.marker("MAP01");
        if (things) b.lump("THINGS", *things);
        b.lump("SECTORS", sectorsLump(specials));
        // The lump to be cut is skipped here and added after the others, so that its data are the
        // last in the file.
        for (const char* other : {"LINEDEFS", "SIDEDEFS", "VERTEXES"})
            if (cut != other) b.lump(other, data(other));
        Bytes wad = b.lump(cut, data(cut)).directoryFirst().build();
        // With the directory in front, the three missing bytes come from the last record of the
        // chosen lump. The directory still gives the full size, so the error appears when the data
        // are read.
        wad.resize(wad.size() - 3);
        return wad;
    }
};

// The centre is the middle of the box around a sector's vertices, with the fraction cut off toward
// zero. Sector 1 reaches from x = 64 to 129, and 96.5 gives 96. Sector 3 reaches from -64 to -1,
// and -32.5 gives -32; rounding down would give -33.
const std::vector<std::string> kWhere = {"0 at 32,32", "1 at 96,32", "2 (no lines)", "3 at -32,-32"};

TEST(Where, TheCentreOfEachSecretSector) {
    const GeometryMap map;
    for (const bool hexen : {false, true}) {
        SCOPED_TRACE(hexen ? "hexen" : "doom");
        // Reads of at most 7 bytes end in the middle of the 4-byte vertices and of the linedefs,
        // so a record has to be put together from several reads.
        for (const size_t chunk : {SIZE_MAX, size_t{7}}) {
            const ProgramRun r = talmorixRun(map.build(hexen), {"/W"}, chunk);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(secretLines(r), kWhere);
        }
        // Without /W the lines are as before.
        EXPECT_EQ(secretLines(talmorixRun(map.build(hexen))), (std::vector<std::string>{"0", "1", "2", "3"}));
    }
}

// A centre needs the whole chain from linedef to sidedef to sector and from linedef to vertex.
// With one link gone the secret sectors are still listed, and the run does not fail.
TEST(Where, AMissingGeometryLumpLeavesEveryCentreUnknown) {
    const GeometryMap map;
    for (const char* lump : {"LINEDEFS", "SIDEDEFS", "VERTEXES"}) {
        SCOPED_TRACE(lump);
        EXPECT_EQ(secretLines(talmorixRun(map.build(false, lump), {"/W"})),
                  (std::vector<std::string>{"0 (no lines)", "1 (no lines)", "2 (no lines)", "3 (no lines)"}));
    }
}

// A geometry lump cut by the end of the file is error 100, after the
// heading lines and before any number.
TEST(Where, AGeometryLumpCutByTheEndIsError100) {
    const GeometryMap map;
    // Every lump has its own place in the message, so the line shows which of the three reads
    // failed.
    const std::map<std::string, std::string> sites = {
        {"LINEDEFS", "0004:0002"}, {"SIDEDEFS", "0004:0003"}, {"VERTEXES", "0004:0004"}};
    for (const auto& [lump, site] : sites) {
        SCOPED_TRACE(lump);
        const ProgramRun r = talmorixRun(map.cutAtEnd(lump), {"/W"});
        EXPECT_EQ(r.status, 100);
        const auto lines = r.lines();
        // Guards the access to the line before the last one.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "Secret sectors:");
        EXPECT_EQ(lines.back(), "Runtime error 100 at " + site + ".");
    }
}

// The linedefs come before the sidedefs and vertices they refer to, so the references can be
// resolved only once the whole text is read. Sector 2 loses its one line because the x of vertex 3
// is a string, and a sideback of -1 means no second side.
TEST(Where, UdmfGeometryInAnyOrder) {
    const std::string text =
        "namespace = \"zdoom\";\n"
        "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n"
        "linedef { v1 = 1; v2 = 2; sidefront = 0; sideback = 1; }\n"
        "linedef { v1 = 2; v2 = 0; sidefront = 1; sideback = -1; }\n"
        "linedef { v1 = 0; v2 = 3; sidefront = 2; }\n"    // vertex 3 is unusable
        "linedef { v1 = 0; v2 = 1; sidefront = 5; }\n"    // no sidedef 5
        "linedef { v1 = 0.5; v2 = 1; sidefront = 0; }\n"  // skipped: v1 no integer
        "sector { special = 9; }\nsector { special = 9; }\nsector { special = 9; }\nsector { special = 1024; }\n"
        "sidedef { sector = 0; }\nsidedef { sector = 1; }\nsidedef { sector = 2; }\nsidedef { sector = 1.5; }\n"
        "vertex { x = 0; y = 0; }\nvertex { x = 100.5; y = -3; }\nvertex { x = 7; y = 9.75; }\n"
        "vertex { x = \"a\"; y = 0; }\n";
    const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    // Sectors 0 and 1 both touch vertices 0, 1 and 2. The box runs from 0 to 100.5 and from -3 to
    // 9.75, so the middle is 50.25 and 3.375, printed as 50,3.
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/W"})),
              (std::vector<std::string>{"0 at 50,3", "1 at 50,3", "2 (no lines)"}));
    // Under zdoom the namespace of the map selects bit 1024, so sector 3 takes the place of the
    // other three. The one sidedef that could have led to it has 1.5 as its sector.
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/W", "/Czdoom"})), (std::vector<std::string>{"3 (no lines)"}));
}

// ---- talmorix's documents ----

TEST(TalmorixDocuments, JsonAndCsv) {
    // The documents give the centres without /W being set.
    const GeometryMap map;
    const ProgramRun r = talmorixRun(map.build(), {"/Ojson"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(startsWith(r.out, "{"));
    EXPECT_TRUE(r.out.size() >= 2 && r.out.substr(r.out.size() - 2) == "\r\n");
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["wad"], "r.wad");
    EXPECT_EQ(doc["rule"], "doom");
    ASSERT_EQ(doc["maps"].size(), 1u);
    const json& entry = doc["maps"][0];
    EXPECT_EQ(entry["map"], "MAP01");
    EXPECT_EQ(entry["format"], "doom");
    // This number covers every sector of the map, the one that is not secret included, while the
    // list of secrets has four entries.
    EXPECT_EQ(entry["sectors"], 5);
    EXPECT_FALSE(entry.contains("error"));
    // A sector without lines has null coordinates, so a reader can tell it from a sector whose
    // centre is at 0,0. The comparison is between parsed values and does not depend on spacing or
    // key order.
    EXPECT_EQ(entry["secrets"], json::parse(R"([{"sector":0,"special":9,"x":32,"y":32},
        {"sector":1,"special":9,"x":96,"y":32},{"sector":2,"special":9,"x":null,"y":null},
        {"sector":3,"special":9,"x":-32,"y":-32}])"));

    const auto rows = parseCsv(talmorixRun(map.build(), {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    // The heading row and one row for each of the four secrets.
    ASSERT_EQ(rows->size(), 5u);
    EXPECT_EQ((*rows)[0], (CsvRow{"wad", "map", "format", "sector", "special", "x", "y", "error"}));
    EXPECT_EQ((*rows)[1], (CsvRow{"r.wad", "MAP01", "doom", "0", "9", "32", "32", ""}));
    // CSV has no null, so the unknown coordinates are empty cells here.
    EXPECT_EQ((*rows)[3], (CsvRow{"r.wad", "MAP01", "doom", "2", "9", "", "", ""}));
}

TEST(TalmorixDocuments, AnInvalidTextmapKeepsTheSecretsBeforeIt) {
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump("TEXTMAP", textLump("sector { special = 0; }\nsector { special = 9; }\n("))
                          .lump("ENDMAP")
                          .marker("MAP02")
                          .lump("THINGS")
                          .lump("SECTORS", sectorsLump({0}))
                          .build();
    const json doc = json::parse(talmorixRun(wad, {"/Ojson"}).out);
    ASSERT_EQ(doc["maps"].size(), 2u);
    EXPECT_EQ(doc["maps"][0]["error"], "The TEXTMAP of MAP01 is not valid UDMF (line 3).");
    EXPECT_EQ(doc["maps"][0]["sectors"], 2);
    EXPECT_EQ(doc["maps"][0]["secrets"].size(), 1u);
    // A map without secrets has an empty array, not a missing key.
    EXPECT_EQ(doc["maps"][1]["secrets"], json::array());
    const auto rows = parseCsv(talmorixRun(wad, {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    // The heading, the secret found before the error, and a row for the error itself. MAP02 has
    // neither a secret nor an error and therefore no row.
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[1], (CsvRow{"r.wad", "MAP01", "udmf", "1", "9", "", "", ""}));
    EXPECT_EQ((*rows)[2],
              (CsvRow{"r.wad", "MAP01", "udmf", "", "", "", "", "The TEXTMAP of MAP01 is not valid UDMF (line 3)."}));
    // The text: the number, then the message.
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/W"})),
              (std::vector<std::string>{"1 (no lines)", "The TEXTMAP of MAP01 is not valid UDMF (line 3)."}));
}

TEST(TalmorixDocuments, TheMessagesGoToStandardError) {
    MemoryFileSystem fs;
    fs.addFile("bad.wad", {'W', 'A', 'D', '2', 0, 0, 0, 0});
    // With a document format the message goes to standard error and standard output stays empty,
    // so nothing but a document ever reaches a program that reads the output. The status tells the
    // two failures apart: 2 for a missing file, 3 for one with a wrong signature.
    EXPECT_EQ(talmorix::runTalmorix({"missing.wad", "/Ojson"}, fs), 2);
    EXPECT_EQ(fs.standardOutputText(), "");
    EXPECT_EQ(fs.standardErrorText(), crlf({"File missing.wad not found."}));
    // A new file system for the second run, because the texts of the first are still in the old
    // one.
    MemoryFileSystem other;
    other.addFile("bad.wad", {'W', 'A', 'D', '2', 0, 0, 0, 0});
    EXPECT_EQ(talmorix::runTalmorix({"bad.wad", "/Ocsv"}, other), 3);
    EXPECT_EQ(other.standardOutputText(), "");
    EXPECT_EQ(other.standardErrorText(), crlf({"File bad.wad is not a valid WAD file."}));
    // Text keeps the messages, the banner and status 0; unknown switches are ignored.
    MemoryFileSystem text;
    // In text form the same failure ends with status 0 and its message follows the banner on
    // standard output.
    EXPECT_EQ(talmorix::runTalmorix({"missing.wad", "/Q", "x"}, text), 0);
    EXPECT_EQ(text.standardOutputText(),
              crlf({"TALMORIX 1.0 - secret sector finder for DOOM WAD files", "", "File missing.wad not found."}));
}

// ---- names in JSON ----

struct EscapeCase {
    std::string text;
    std::string escaped;
};

class JsonEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscapeTest, ReadsAsTheRealName) {
    // First the exact escape is compared, then a JSON parser reads it back, so an escape that is
    // merely as written in the table but not valid JSON would fail too.
    const std::string escaped = wad::jsonEscaped(GetParam().text);
    EXPECT_EQ(escaped, GetParam().escaped);
    // A JSON reader sees the name itself where it is well-formed UTF-8.
    std::string quoted(1, '"');
    // The escape function returns the inside of a string without its quotes; the parser needs
    // them.
    quoted.append(escaped).push_back('"');
    const json back = json::parse(quoted);
    if (GetParam().text.find_first_of("\x80\xff\xc3\xed\xf4") == std::string::npos ||
        GetParam().escaped.find("\\u00") == std::string::npos) {
        EXPECT_EQ(back.get<std::string>(), GetParam().text);
    }
}

// Characters from a well-formed sequence get lower-case digits, controls and stray bytes
// upper-case ones. Above U+FFFF a pair is needed: U+1F600 less 0x10000 is 0xF600, which gives d83d
// and de00. The last two cases look like sequences but would stand for a surrogate and for a value
// above U+10FFFF, so their bytes are escaped one by one. The first literal is split because the b
// after \x9c would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(Names, JsonEscapeTest,
                         testing::Values(EscapeCase{"\xc3\x9c"
                                                    "bung.wad",
                                                    "\\u00dcbung.wad"},
                                         EscapeCase{"a\"b\\c", "a\\\"b\\\\c"},
                                         EscapeCase{"\x01\x1f\x7f", "\\u0001\\u001F\\u007F"},
                                         EscapeCase{"\xe6\x97\xa5", "\\u65e5"},
                                         EscapeCase{"\xf0\x9f\x98\x80", "\\ud83d\\ude00"},
                                         EscapeCase{"\xf4\x8f\xbf\xbf", "\\udbff\\udfff"},
                                         // Bytes of no well-formed sequence stay bytes.
                                         EscapeCase{"\x80\xff", "\\u0080\\u00FF"}, EscapeCase{"\xc3", "\\u00C3"},
                                         EscapeCase{"\xed\xa0\x80", "\\u00ED\\u00A0\\u0080"},
                                         EscapeCase{"\xf4\x90\x80\x80", "\\u00F4\\u0090\\u0080\\u0080"}));

}  // namespace

namespace {

// ---- tables for wiki pages ----

// The cells of a table row: the text between the separators, trimmed.
std::vector<std::string> cells(std::string row, const std::string& separator) {
    // A row without the separator gives one cell, and a separator at the very end gives an empty
    // last cell, so callers strip the outer borders first. The separator must not be empty, or the
    // search would never move on.
    std::vector<std::string> found;
    for (size_t at = 0;;) {
        const size_t next = row.find(separator, at);
        std::string cell = row.substr(at, next == std::string::npos ? std::string::npos : next - at);
        while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        found.push_back(cell);
        if (next == std::string::npos) return found;
        at = next + separator.size();
    }
}

TEST(WikiTables, ReadBackAsTheJson) {
    // MAP01 and MAP02 have valid tallies, MAP03 has a TEXTMAP that cannot be read. The flags 7, 3
    // and 1 make the counts differ between skills. Under boom, MAP01 gives 2, 1, 2 on skill 1,
    // then 2, 0, 2 on skill 3 and 1, 0, 2 on skill 4; the friendly thing is not counted.
    const Bytes wad =
        WadBuilder()
            .marker("MAP01")
            .lump("THINGS",
                  thingsLump({{0, 0, 0, 3001, 7}, {0, 0, 0, 3004, 3}, {0, 0, 0, 2014, 1}, {0, 0, 0, 3001, 7 | 128}}))
            .lump("SECTORS", sectorsLump({9, 128}))
            .marker("MAP02")
            .lump("TEXTMAP", textLump("thing { type = 3001; skill1 = true; skill4 = true; single = true; }"
                                      "sector { special = 9; }"))
            .lump("ENDMAP")
            .marker("MAP03")
            .lump("TEXTMAP", textLump("thing { ("))
            .lump("ENDMAP")
            .build();
    const json doc = json::parse(korvaRun(wad, {"/Ojson", "/Cboom"}).out);
    // The tables show these three skills. With three numbers for each and the map's name, a row
    // has ten cells.
    const std::vector<int> skills = {1, 3, 4};
    // The expected row comes from korva's own JSON, so this test checks that the outputs agree;
    // the numbers themselves are checked by the tests of the tallies.
    const auto expected = [&](size_t map) {
        std::vector<std::string> row = {doc["maps"][map]["map"].get<std::string>()};
        for (const int s : skills)
            for (const char* key : {"kills", "items", "secrets"})
                row.push_back(std::to_string(doc["maps"][map]["skills"][s - 1][key].get<int>()));
        return row;
    };
    std::vector<std::string> totals = {"Total"};
    for (size_t c = 1; c < 10; ++c) {
        int sum = 0;
        // Column 0 is the name, so the sums start at column 1. MAP03 has no numbers and is left
        // out of the total.
        for (size_t m = 0; m < 2; ++m) sum += std::stoi(expected(m)[c]);
        totals.push_back(std::to_string(sum));
    }

    const ProgramRun wiki = korvaRun(wad, {"/Owiki", "/Cboom"});
    EXPECT_EQ(wiki.status, 0);
    const auto lines = wiki.lines();
    // The opening line, the headings, a separator and a row for each of three maps, a separator
    // and the total, and the closing line. The fixed indexes below depend on this count.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines.front(), "{| class=\"wikitable sortable\"");
    EXPECT_EQ(lines.back(), "|}");
    // The first two characters are the "! " that opens a heading row; left in, they would become
    // part of the first cell.
    EXPECT_EQ(cells(lines[1].substr(2), " !! ").size(), 10u);
    for (const size_t map : {size_t{0}, size_t{1}}) {
        EXPECT_EQ(lines[2 + 2 * map], "|-");
        EXPECT_EQ(cells(lines[3 + 2 * map].substr(2), " || "), expected(map));
    }
    // The message spans the nine number columns, so the broken map keeps its row and the table its
    // shape.
    EXPECT_EQ(lines[7], "| MAP03 || colspan=\"9\" | The TEXTMAP of MAP03 is not valid UDMF (line 1).");
    EXPECT_EQ(lines[8], "|-");
    EXPECT_EQ(cells(lines[9].substr(2), " !! "), totals);

    const ProgramRun markdown = korvaRun(wad, {"/Omarkdown", "/Cboom"});
    const auto rows = markdown.lines();
    // The headings, the line of alignments, three maps and the total.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
    for (const size_t map : {size_t{0}, size_t{1}}) {
        // Drops the border at either end, which would otherwise give an empty cell before the name
        // and after the last number.
        auto row = cells(rows[2 + map].substr(1, rows[2 + map].size() - 2), "|");
        EXPECT_EQ(row, expected(map));
    }
    auto last = cells(rows[5].substr(1, rows[5].size() - 2), "|");
    // The name of this row is printed in bold, which the next check covers, so it is replaced here
    // and the loop compares the numbers alone.
    last[0] = "Total";
    EXPECT_EQ(rows[5].substr(0, 12), "| **Total** ");
    EXPECT_EQ(last.size(), totals.size());
    for (size_t c = 1; c < totals.size(); ++c) EXPECT_EQ(last[c], totals[c]);
    // The messages as for JSON and CSV: on standard error.
    MemoryFileSystem fs;
    fs.addFile("bad.wad", {'W', 'A', 'D', '2', 0, 0, 0, 0});
    // korva follows the same convention as talmorix, status 3 and an empty standard output, but
    // shows the file name in capitals.
    EXPECT_EQ(korva::runKorva({"bad.wad", "/Omarkdown"}, fs), 3);
    EXPECT_EQ(fs.standardOutputText(), "");
    EXPECT_EQ(fs.standardErrorText(), crlf({"File BAD.WAD is not a valid WAD file."}));
}

// ---- the atlas ----

struct HtmlCase {
    std::string text;
    std::string escaped;
};

class HtmlEscapeTest : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlEscapeTest, ReadsAsTheJsonReaderReadsTheName) {
    // Unlike the JSON case there is no reading back; the expected bytes in the table are the whole
    // check.
    EXPECT_EQ(wad::htmlEscaped(GetParam().text), GetParam().escaped);
}

// U+FFFD, the replacement character, in UTF-8.
const std::string kReplacement = "\xef\xbf\xbd";

// A stray byte 0xDC becomes U+00DC, two bytes of UTF-8. The bytes ED A0 80 are taken one by one:
// the first two become characters, the third is the control U+0080 and is replaced. A control is
// replaced whether it comes as the bare byte 0x85 or well encoded as C2 85. A carriage return is
// replaced too, while tab and line feed stay. U+10FFFF is a noncharacter and is replaced here,
// although the JSON escape keeps it.
INSTANTIATE_TEST_SUITE_P(
    Names, HtmlEscapeTest,
    testing::Values(HtmlCase{"<a&b>\"'", "&lt;a&amp;b&gt;&quot;&#39;"}, HtmlCase{"MAP01", "MAP01"},
                    // UTF-8 as it is, from two to four bytes.
                    HtmlCase{"\xc3\x9c\xe6\x97\xa5\xf0\x9f\x98\x80", "\xc3\x9c\xe6\x97\xa5\xf0\x9f\x98\x80"},
                    // A byte of no sequence is the character of its value, as \u00DC is.
                    HtmlCase{"\xdc"
                             "BUNG",
                             "\xc3\x9c"
                             "BUNG"},
                    HtmlCase{"\xff", "\xc3\xbf"}, HtmlCase{"\xed\xa0\x80", "\xc3\xad\xc2\xa0" + kReplacement},
                    // What HTML does not allow in a document: controls and noncharacters.
                    HtmlCase{"\t\n", "\t\n"}, HtmlCase{"\x01\r\x7f", kReplacement + kReplacement + kReplacement},
                    HtmlCase{"\x85", kReplacement}, HtmlCase{"\xc2\x85", kReplacement},
                    HtmlCase{"\xef\xbf\xbe\xef\xb7\x90", kReplacement + kReplacement},
                    HtmlCase{"\xf4\x8f\xbf\xbf", kReplacement}));

// The atlas reads the geometry of a map: a lump cut by the end of the file
// is error 100 at a site of its own, after the part of the page written
// (the summary, from the first walk).
TEST(Atlas, AGeometryLumpCutByTheEndIsError100) {
    const GeometryMap map;
    const std::map<std::string, std::string> sites = {
        {"LINEDEFS", "0003:0003"}, {"SIDEDEFS", "0003:0004"}, {"VERTEXES", "0003:0005"}};
    for (const auto& [lump, site] : sites) {
        SCOPED_TRACE(lump);
        // The THINGS lump is intact and holds one monster, so the first walk can finish its
        // tallies before the geometry is read.
        const ProgramRun r = korvaRun(map.cutAtEnd(lump, thingsLump({{32, 32, 0, 3001, 7}})), {"/Ohtml"});
        EXPECT_EQ(r.status, 100);
        // The 15 characters of the document type and the line end.
        EXPECT_EQ(r.out.substr(0, 17), "<!DOCTYPE html>\r\n");
        // The summary is written, the map's section is not.
        EXPECT_NE(r.out.find("<section class=\"summary\""), std::string::npos);
        EXPECT_EQ(r.out.find("<section class=\"map\""), std::string::npos);
        // As for JSON: the failure line ends the output.
        EXPECT_EQ(r.lines().back(), "Runtime error 100 at " + site + ".");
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
    // One WAD for each way the geometry is stored: Doom records, Hexen records and UDMF text, the
    // last with fractions and negative numbers that a short read can split.
    for (const Bytes& wad : {map.build(false), map.build(true),
                             WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build()}) {
        const ProgramRun whole = runProgram(korva::runKorva, wad, {"/Ohtml", "/Czdoom"});
        EXPECT_EQ(whole.status, 0);
        // Makes sure that there is a picture in the page; otherwise the comparison below could
        // pass without the geometry being drawn.
        EXPECT_NE(whole.out.find("<svg"), std::string::npos);
        EXPECT_EQ(runProgram(korva::runKorva, wad, {"/Ohtml", "/Czdoom"}, 7).out, whole.out);
    }
}

// Coordinates that no map has: the picture keeps numbers an SVG reader
// reads, and a vertex beyond the doubles draws no line.
TEST(Atlas, HugeUdmfCoordinates) {
    // Vertex 2 has an x of 1.0e999, which is too large for a double. The other three can be
    // stored, however far apart they are.
    const std::string text =
        "vertex { x = 0; y = 0; }\nvertex { x = 1.0e300; y = -0.001; }\nvertex { x = 1.0e999; y = 5; }\n"
        "vertex { x = 123456789012345678.0; y = 2.5; }\nsidedef { sector = 0; }\nsector { special = 9; }\n"
        "linedef { v1 = 0; v2 = 1; sidefront = 0; }\nlinedef { v1 = 0; v2 = 2; sidefront = 0; }\n"
        "linedef { v1 = 0; v2 = 3; sidefront = 0; }\n";
    const Bytes wad = WadBuilder().marker("MAP01").lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    const ProgramRun r = korvaRun(wad, {"/Ohtml"});
    EXPECT_EQ(r.status, 0);
    // An infinite coordinate must not reach the page as text, since SVG has no such number.
    EXPECT_EQ(r.out.find("inf"), std::string::npos);
    EXPECT_EQ(r.out.find("nan\""), std::string::npos);
    // The box has a margin of 64 on each side, and y is negated because it grows downward in SVG.
    // The top is -2.5 - 64 = -66.5 and the height 2.5 + 128 = 130.5, the -0.001 being printed as
    // 0. Beside 1e+300 the margin is lost in the width. Vertex 2 is left out here as well: its y
    // of 5 would have moved the top to -69.
    EXPECT_NE(r.out.find("viewBox=\"-64 -66.5 1e+300 130.5\""), std::string::npos);
    // Two of the three lines are drawn, the one to vertex 2 is missing. Long numbers are cut to 12
    // digits and keep an exponent, which an SVG path accepts.
    EXPECT_NE(r.out.find("<path class=\"secret\" d=\"M0 0L1e+300 0M0 0L1.23456789012e+17 -2.5\"/>"), std::string::npos);
}

}  // namespace
