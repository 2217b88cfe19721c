// The map names and par times of the DEHACKED patches: the BEX [STRINGS]
// and [PARS] sections, read from a WAD's DEHACKED lump, in pieces of
// every size, and from the real Freedoom WADs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "testkit/NamesPieces.h"
#include "testkit/NamesRun.h"
#include "testkit/NamesText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

// The copy takes the string's exact length and adds no terminating zero, so a patch without a last
// line end stops at its last character, as two of the cases need.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A WAD of maps E1M1, E2M3, MAP01, MAP02, MAP31 and MAP33, with the patch
// as its DEHACKED lump.
Bytes patchedWad(const std::string& patch) {
    WadBuilder wad;
    // The lump is added before the first map marker, so it belongs to the file as a whole and not
    // to the lumps of a map.
    wad.lump("DEHACKED", text(patch));
    // Names are kept only for maps the file holds, so a case can name only these. MAP33 is here so
    // that HUSTR_33 has a map to name, and so that PHUSTR_33 and par 33 give nothing because of
    // their number and not because the map is absent.
    for (const char* map : {"E1M1", "E2M3", "MAP01", "MAP02", "MAP31", "MAP33"})
        wad.marker(map).lump("THINGS", thingsLump({{0, 0, 0, 1, 7}}));
    return wad.build();
}

// One patch and what must be read from it. Both tests of the fixture below run on each case.
struct PatchCase {
    // Shown when a case fails. It is not part of the test's name, so blanks and punctuation are
    // fine here.
    const char* what;
    std::string patch;
    // One line for each map that got something: the map, its name in quotes or -, its par or -. So
    // MAP01 "" - is a map with an empty name, MAP01 - 0 is one with a par of zero and no name, and
    // an empty string means that nothing was read.
    std::string names;  // namesText of what is read
};

// GoogleTest finds this operator by the type of its argument and prints the case with it; without
// it a failure would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const PatchCase& c) { return out << c.what; }

class DehackedNamesTest : public testing::TestWithParam<PatchCase> {};

TEST_P(DehackedNamesTest, ReadsTheNamesAndPars) {
    // The whole result is compared as one text, so a map that should have got nothing fails the
    // case just as a wrong name does.
    EXPECT_EQ(namesText(readNames(patchedWad(GetParam().patch)).names), GetParam().names);
}

// The same text handed to the reader in pieces of every size from 1 to 40
// keeps what the text whole keeps.
TEST_P(DehackedNamesTest, PiecesOfEverySizeGiveTheSameNames) {
    const std::vector<std::string> maps = {"E1M1", "E2M3", "MAP01", "MAP02", "MAP31", "MAP33"};
    // No WAD is built here: the patch goes straight to the reader, so the maps it may name are
    // passed by hand. The empty list of sizes hands the text over in one piece.
    const std::string whole = readDialect(Dialect::Dehacked, GetParam().patch, maps, {});
    // Pieces of one byte part every key, every CR LF and every backslash from its line end; the
    // larger sizes move the cuts to other places in the same text.
    for (size_t piece = 1; piece <= 40; ++piece) {
        const size_t sizes[] = {piece};
        // The assertion ends the test at the first size that differs, so the message gives the
        // smallest failing piece and the sizes after it are not tried.
        ASSERT_EQ(readDialect(Dialect::Dehacked, GetParam().patch, maps, sizes), whole) << "pieces of " << piece;
    }
}

// Tests are named by position, Case0 onwards, so a case put in the middle renames those after it.
// Some texts are counted exactly: in "Text 10 28" the 38 bytes are the first [STRINGS] line (10)
// and the HUSTR_1 line (28), so the second [STRINGS] is the first heading read. With 300 blanks in
// front, the = of HUSTR_1 stands at offset 308, past the first 256 bytes.
INSTANTIATE_TEST_SUITE_P(
    Patches, DehackedNamesTest,
    testing::Values(
        PatchCase{"the episode and the numbered names",
                  "[STRINGS]\nHUSTR_E1M1 = C1M1: Outer Prison\nHUSTR_E2M3 = Two Three\nHUSTR_1 = MAP01: One\n"
                  "HUSTR_33 = Betray\n",
                  "E1M1 \"C1M1: Outer Prison\" -\nE2M3 \"Two Three\" -\nMAP01 \"MAP01: One\" -\nMAP33 \"Betray\" -\n"},
        PatchCase{"keys in any case, blanks around the value dropped, CR LF line ends",
                  "[strings]\r\n  hustr_2\t=   Spaced  out \t\r\n", "MAP02 \"Spaced  out\" -\n"},
        PatchCase{"maps the file does not hold are not kept",
                  "[STRINGS]\nHUSTR_E4M9 = Nine\nHUSTR_5 = Five\nHUSTR_2 = Two\n", "MAP02 \"Two\" -\n"},
        PatchCase{"keys the ports do not have name nothing",
                  "[STRINGS]\nHUSTR_01 = Zero one\nHUSTR_34 = Beyond\nPHUSTR_33 = Beyond\nHUSTR_E5M1 = Five\n"
                  "HUSTR_E1M0 = None\nHUSTR_+1 = Sign\nXHUSTR_1 = Other\nHUSTR_1X = Other\n",
                  ""},
        PatchCase{"HUSTR wins over PHUSTR and THUSTR, whatever their order",
                  "[STRINGS]\nPHUSTR_1 = Plutonia\nHUSTR_1 = Doom two\nTHUSTR_1 = Evilution\n",
                  "MAP01 \"Doom two\" -\n"},
        PatchCase{"between PHUSTR and THUSTR the later line wins",
                  "[STRINGS]\nTHUSTR_1 = Evilution\nPHUSTR_1 = Plutonia\nPHUSTR_2 = Plutonia\nTHUSTR_2 = Evilution\n",
                  "MAP01 \"Plutonia\" -\nMAP02 \"Evilution\" -\n"},
        PatchCase{"a later line overrides an earlier one", "[STRINGS]\nHUSTR_1 = First\nHUSTR_1 = Second\n",
                  "MAP01 \"Second\" -\n"},
        PatchCase{"a trailing backslash goes on at the next line, which loses its leading blanks",
                  "[STRINGS]\nHUSTR_1 = The \\\n     long \\\n# a comment line in between\n\tway\nHUSTR_2 = x\n",
                  "MAP01 \"The long way\" -\nMAP02 \"x\" -\n"},
        PatchCase{"a backslash followed by blanks still goes on; one inside the value stays",
                  "[STRINGS]\nHUSTR_1 = a\\b \\  \r\nc\n", "MAP01 \"a\\b c\" -\n"},
        PatchCase{"of two backslashes at the end only the last goes", "[STRINGS]\nHUSTR_1 = a\\\\\nb\n",
                  "MAP01 \"a\\b\" -\n"},
        PatchCase{"blanks before a backslash are dropped when the next line is empty",
                  "[STRINGS]\nHUSTR_1 = end  \\\n\nHUSTR_2 = two\n", "MAP01 \"end\" -\nMAP02 \"two\" -\n"},
        PatchCase{"a value continued at the end of the text is kept", "[STRINGS]\nHUSTR_1 = last \\",
                  "MAP01 \"last\" -\n"},
        PatchCase{"the last line without a line end counts", "[STRINGS]\nHUSTR_1 = last", "MAP01 \"last\" -\n"},
        PatchCase{"an empty value is a name", "[STRINGS]\nHUSTR_1 =\n", "MAP01 \"\" -\n"},
        PatchCase{"blank lines and comments do not end a section",
                  "[STRINGS]\n\nHUSTR_1 = One\n\n# comment\n\nHUSTR_2 = Two\n", "MAP01 \"One\" -\nMAP02 \"Two\" -\n"},
        PatchCase{"strings outside [STRINGS] name nothing",
                  "HUSTR_1 = Before\nThing 1\nHUSTR_2 = Thing field\n[CODEPTR]\nHUSTR_31 = Codeptr\n", ""},
        PatchCase{"a block heading ends [STRINGS]", "[STRINGS]\nHUSTR_1 = In\nMisc 0\nHUSTR_2 = Out\n",
                  "MAP01 \"In\" -\n"},
        PatchCase{"a line starting with # is a comment, a # later is part of the value",
                  "[STRINGS]\n#HUSTR_1 = Comment\nHUSTR_2 = Two # not a comment\n",
                  "MAP02 \"Two # not a comment\" -\n"},
        PatchCase{"the Text form names nothing, and its contents start nothing",
                  "Text 10 28\n[STRINGS]\nHUSTR_1 = In the text block\n[STRINGS]\nHUSTR_2 = After\n",
                  "MAP02 \"After\" -\n"},
        PatchCase{"pars: episode and numbered forms, comments after them, any case",
                  "[PARS]\npar 1 1 30 # 00:30\nPAR 2 3 95\npar 1 0 # zero is a par\npar 31 0x10\n",
                  "E1M1 - 30\nE2M3 - 95\nMAP01 - 0\nMAP31 - 16\n"},
        PatchCase{"pars out of the ports' range, or unreadable, are skipped",
                  "[PARS]\npar 5 1 30\npar 1 0 30\npar 33 40\npar 0 40\npar 2\npar x 2 3\nparx 1 1\n", ""},
        PatchCase{"pars outside [PARS] count nothing", "par 1 30\n[STRINGS]\npar 2 30\n", ""},
        PatchCase{"a later par overrides an earlier one, and name and par are apart",
                  "[PARS]\npar 1 30\npar 1 45\n[STRINGS]\nHUSTR_1 = Named\n", "MAP01 \"Named\" 45\n"},
        PatchCase{"a line whose = comes after its first 256 bytes is read past",
                  "[STRINGS]\n" + std::string(300, ' ') + "HUSTR_1 = Far\nHUSTR_2 = Near\n", "MAP02 \"Near\" -\n"}),
    [](const testing::TestParamInfo<PatchCase>& info) { return "Case" + std::to_string(info.index); });

// A name is cut to its first 1,024 bytes, never inside a character.
struct CutCase {
    // Stands in the patch between "HUSTR_1 = " and a line end, so it must hold no line end and not
    // finish with a backslash, which would continue the value.
    std::string value;
    std::string name;
};

class DehackedCutTest : public testing::TestWithParam<CutCase> {};

TEST_P(DehackedCutTest, CutsAtACharacterBoundary) {
    const NamesRead read = readNames(patchedWad("[STRINGS]\nHUSTR_1 = " + GetParam().value + "\n"));
    // A map that got nothing is not found and gives a null pointer; stopping here keeps the next
    // line from reading through it.
    ASSERT_NE(read.names.find("MAP01"), nullptr);
    EXPECT_EQ(*read.names.find("MAP01")->name, GetParam().name);
}

const std::string kEuro = "\xE2\x82\xAC";  // three bytes

// With 1,021 letters the euro sign ends at exactly 1,024 bytes and stays; with 1,022 it would need
// 1,025. The four-byte character after 1,023 letters would end at 1,027 and goes whole. The y
// after 2,000 blanks is itself cut off, yet it makes the blanks before it part of the value: x and
// 1,023 of them are kept. With nothing after the blanks only x is left.
INSTANTIATE_TEST_SUITE_P(Cuts, DehackedCutTest,
                         testing::Values(CutCase{std::string(1024, 'a'), std::string(1024, 'a')},
                                         CutCase{std::string(1025, 'a'), std::string(1024, 'a')},
                                         CutCase{std::string(5000000, 'b'), std::string(1024, 'b')},
                                         // the euro sign at 1022 to 1024 would cross the cut: it goes whole
                                         CutCase{std::string(1022, 'a') + kEuro, std::string(1022, 'a')},
                                         CutCase{std::string(1021, 'a') + kEuro + "z", std::string(1021, 'a') + kEuro},
                                         // bytes that are no UTF-8 are a character each
                                         CutCase{std::string(1022, 'a') + "\xE2\x82" + "zz",
                                                 std::string(1022, 'a') + "\xE2\x82"},
                                         CutCase{std::string(1023, 'a') + "\xF0\x9F\x98\x80", std::string(1023, 'a')},
                                         // blanks inside the kept part stay; those at the end go, however many
                                         CutCase{"x" + std::string(2000, ' ') + "y", "x" + std::string(1023, ' ')},
                                         CutCase{"x" + std::string(3000, ' '), "x"}));

// The real WADs, when installed: Freedoom's DEHACKED lumps name every map
// and give the pars.
std::string realWad(const std::string& name) { return "/usr/share/games/doom/" + name; }

// Reads an installed WAD through the platform's file system instead of from bytes in memory. The
// file system ends with this call, so the result must not refer to it.
NamesRead readReal(const std::string& name) {
    const std::unique_ptr<wad::FileSystem> fs = wad::makePlatformFileSystem();
    return readNames(*fs, realWad(name));
}

TEST(FreedoomNames, Freedoom1NamesItsEpisodesFromItsDehacked) {
    // The skip returns from the test at once, so a machine without the WAD reports it as skipped,
    // not failed.
    if (!std::filesystem::exists(realWad("freedoom1.wad"))) GTEST_SKIP() << "freedoom1.wad is not installed";
    const NamesRead read = readReal("freedoom1.wad");
    // An empty failure means the read succeeded. This and the count of maps are asserted, since
    // the lines below read through what find returns.
    ASSERT_EQ(read.failure, "");
    // Four episodes of nine maps. The expected values here are the contents of the installed WAD,
    // so another freedoom1.wad at this path can fail the test with the reader unchanged.
    ASSERT_EQ(read.names.maps.size(), 36u);
    EXPECT_EQ(*read.names.find("E1M1")->name, "C1M1: Outer Prison");
    EXPECT_EQ(*read.names.find("E4M9")->name, "C4M9: Operations");
    EXPECT_EQ(read.names.find("E1M1")->par, 30);
    // A par of zero is a value the patch gives, and must stay distinct from the missing par of
    // E4M1 below.
    EXPECT_EQ(read.names.find("E3M5")->par, 0);
    EXPECT_EQ(read.names.find("E4M1")->par, std::nullopt);  // the patch gives episode 4 no pars
    // A single line: the DEHACKED lump is the one source listed for these names and pars.
    EXPECT_EQ(sourcesText(read.names), "lump DEHACKED 401\n");
}

TEST(FreedoomNames, Freedoom2NamesItsMapsFromHustrAndItsParsFromPars) {
    if (!std::filesystem::exists(realWad("freedoom2.wad"))) GTEST_SKIP() << "freedoom2.wad is not installed";
    const NamesRead read = readReal("freedoom2.wad");
    ASSERT_EQ(read.failure, "");
    // MAP01 to MAP32; the first and the last are looked at below, for both name and par.
    ASSERT_EQ(read.names.maps.size(), 32u);
    // HUSTR_1 wins over the PHUSTR_1 and THUSTR_1 that follow it.
    EXPECT_EQ(*read.names.find("MAP01")->name, "MAP01: Hydroelectric Plant");
    EXPECT_EQ(*read.names.find("MAP32")->name, "MAP32: Not Sure");
    EXPECT_EQ(read.names.find("MAP01")->par, 30);
    EXPECT_EQ(read.names.find("MAP32")->par, 210);
    EXPECT_EQ(sourcesText(read.names), "lump DEHACKED 357\n");
}

}  // namespace
