// korva's switch numbers, switches and display names.
#include "korva/Settings.h"

#include <gtest/gtest.h>

#include <optional>

using korva::AnalyzerSettings;

namespace korva {
// GoogleTest finds this by the argument's namespace, so it has to stay in korva; a failed
// comparison then shows the fields, each under the letter of the switch that sets it. The int
// casts make the last two print as numbers even if their type is a character type.
void PrintTo(const AnalyzerSettings& s, std::ostream* os) {
    *os << "{M=" << s.mapFilter << " F=" << s.findItemType << " A=" << s.ammoFromMonsters << " S=" << s.allSkills
        << " N=" << s.netgameThings << " I=" << s.startupHealthAmmo << " P=" << int(s.painElementalSouls)
        << " D=" << int(s.detailLevel) << "}";
}
}  // namespace korva

namespace {

struct NumberCase {
    std::string text;
    // Holds nullopt where the text must be refused, which keeps a refusal apart from a parsed 0.
    std::optional<int32_t> value;
};

class NumberTest : public testing::TestWithParam<NumberCase> {};

// The whole text has to be a number: 4x and 4 with a space after it are refused, not read as 4.
TEST_P(NumberTest, ParsesTheWholeText) { EXPECT_EQ(korva::parseNumber(GetParam().text), GetParam().value); }

// A dollar sign starts a hexadecimal number, so $BB9 is 11 * 256 + 11 * 16 + 9 = 3001, and a sign
// goes before it. Hexadecimal digits fill 32 bits and are then taken as signed: $FFFFFFFF is -1,
// leading zeros don't count, and $100000000 needs a 33rd bit and is refused. Decimal numbers must
// fit the signed range themselves, so 2147483648 is refused. Leading spaces are skipped, but a
// leading tab is not.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberTest,
    testing::Values(NumberCase{"4", 4}, NumberCase{"+4", 4}, NumberCase{"-1", -1}, NumberCase{"$4", 4},
                    NumberCase{"$BB9", 3001}, NumberCase{"$bb9", 3001}, NumberCase{"-$10", -16}, NumberCase{"  12", 12},
                    NumberCase{"  -12", -12}, NumberCase{"007", 7}, NumberCase{"2147483647", INT32_MAX},
                    NumberCase{"-2147483648", INT32_MIN}, NumberCase{"2147483648", std::nullopt},
                    NumberCase{"-2147483649", std::nullopt}, NumberCase{"99999999999999999999", std::nullopt},
                    NumberCase{"$FFFFFFFF", -1}, NumberCase{"$000000FFFFFFFF", -1},
                    NumberCase{"$100000000", std::nullopt}, NumberCase{"-$80000000", INT32_MIN},
                    NumberCase{"", std::nullopt}, NumberCase{" ", std::nullopt}, NumberCase{"+", std::nullopt},
                    NumberCase{"-", std::nullopt}, NumberCase{"$", std::nullopt}, NumberCase{"x", std::nullopt},
                    NumberCase{"4x", std::nullopt}, NumberCase{"4 ", std::nullopt}, NumberCase{"$G", std::nullopt},
                    NumberCase{"+-4", std::nullopt}, NumberCase{"\t4", std::nullopt},
                    NumberCase{"0x10", std::nullopt}));

struct SwitchCase {
    // Given in command line order, which matters: /D2 then /D4 ends with 4, and /M with no value
    // after /Me1m1 empties the filter again.
    std::vector<std::string> switches;
    AnalyzerSettings expected;
};

// Starts from the defaults, so a row states just what its switches change. The parameter is a
// plain function pointer, so the lambdas passed in can't capture anything.
AnalyzerSettings with(void (*change)(AnalyzerSettings&)) {
    AnalyzerSettings s;
    change(s);
    return s;
}

class SwitchTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, FillsTheSettings) {
    AnalyzerSettings settings;
    std::vector<std::string> redirects;
    // The callback accepts each path, so reading goes on to the end. The result is true for rows
    // with unknown or out-of-range switches too: a bad value is passed over, not reported as a
    // failure.
    EXPECT_TRUE(korva::parseSwitches(GetParam().switches, settings, [&](const std::string& path) {
        redirects.push_back(path);
        return true;
    }));
    // Compares the whole settings, so a switch that also touches a field of another one fails
    // here.
    EXPECT_EQ(settings, GetParam().expected);
}

// The expected result where a switch is ignored, refused or, like /R, changes no setting.
const AnalyzerSettings kDefaults;

// The values of /D and /P are cut to their low byte before the range check: 261 - 256 and -251 +
// 256 both give detail level 5, 306 - 256 gives 50 and 256 gives 0, while -1 becomes 255 and is
// refused. /F is checked uncut, so 5000 and -5 are refused and 4999 is kept. A refused value
// leaves an earlier valid one: /D2 then /D9 stays 2. Arguments that don't begin with a slash, such
// as S and -D4, have no effect.
INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    testing::Values(SwitchCase{{"/d4"}, with([](AnalyzerSettings& s) { s.detailLevel = 4; })},
                    SwitchCase{{"/D4"}, with([](AnalyzerSettings& s) { s.detailLevel = 4; })},
                    SwitchCase{{"/D+4"}, with([](AnalyzerSettings& s) { s.detailLevel = 4; })},
                    SwitchCase{{"/D$4"}, with([](AnalyzerSettings& s) { s.detailLevel = 4; })},
                    SwitchCase{{"/D0"}, kDefaults}, SwitchCase{{"/D6"}, kDefaults}, SwitchCase{{"/D-1"}, kDefaults},
                    SwitchCase{{"/Dx"}, kDefaults}, SwitchCase{{"/D4x"}, kDefaults}, SwitchCase{{"/D"}, kDefaults},
                    SwitchCase{{"/D261"}, with([](AnalyzerSettings& s) { s.detailLevel = 5; })},
                    SwitchCase{{"/D-251"}, with([](AnalyzerSettings& s) { s.detailLevel = 5; })},
                    SwitchCase{{"/D2", "/D9"}, with([](AnalyzerSettings& s) { s.detailLevel = 2; })},
                    SwitchCase{{"/D2", "/D4"}, with([](AnalyzerSettings& s) { s.detailLevel = 4; })},
                    SwitchCase{{"/P0"}, with([](AnalyzerSettings& s) { s.painElementalSouls = 0; })},
                    SwitchCase{{"/P50"}, with([](AnalyzerSettings& s) { s.painElementalSouls = 50; })},
                    SwitchCase{{"/P51"}, kDefaults}, SwitchCase{{"/P-1"}, kDefaults},
                    SwitchCase{{"/P306"}, with([](AnalyzerSettings& s) { s.painElementalSouls = 50; })},
                    SwitchCase{{"/P256"}, with([](AnalyzerSettings& s) { s.painElementalSouls = 0; })},
                    SwitchCase{{"/F0"}, with([](AnalyzerSettings& s) { s.findItemType = 0; })},
                    SwitchCase{{"/F4999"}, with([](AnalyzerSettings& s) { s.findItemType = 4999; })},
                    SwitchCase{{"/F$BB9"}, with([](AnalyzerSettings& s) { s.findItemType = 3001; })},
                    SwitchCase{{"/F5000"}, kDefaults}, SwitchCase{{"/F-5"}, kDefaults},
                    SwitchCase{{"/F3004", "/F9999"}, with([](AnalyzerSettings& s) { s.findItemType = 3004; })},
                    SwitchCase{{"/s", "/a", "/n", "/i"}, with([](AnalyzerSettings& s) {
                                   // Two of these switches set their flag and two, /a and /i,
                                   // clear theirs.
                                   s.allSkills = true;
                                   s.ammoFromMonsters = false;
                                   s.netgameThings = true;
                                   s.startupHealthAmmo = false;
                               })},
                    SwitchCase{{"/Me1m1"}, with([](AnalyzerSettings& s) { s.mapFilter = "e1m1"; })},
                    SwitchCase{{"/Me1m1", "/M"}, kDefaults}, SwitchCase{{"/Rout.txt"}, kDefaults},
                    SwitchCase{{"/R"}, kDefaults},
                    SwitchCase{{"/W", "/U", "/", "extra.txt", "", "S", "-D4"}, kDefaults}));

// The switch letter may be in either case, but the value reaches the callback with its case
// unchanged, and a bare /R passes an empty string instead of being skipped.
TEST(Switches, RedirectGetsTheValueAsTypedInOrder) {
    AnalyzerSettings settings;
    std::vector<std::string> redirects;
    const auto record = [&](const std::string& path) {
        redirects.push_back(path);
        return true;
    };
    EXPECT_TRUE(korva::parseSwitches({"/rFirst.TXT", "/D4", "/R", "/Rsecond"}, settings, record));
    EXPECT_EQ(redirects, (std::vector<std::string>{"First.TXT", "", "second"}));
}

// What was read before the refusal stays: /D4 has taken effect, and /D5 after the refused /Rwad is
// not reached.
TEST(Switches, ARefusedRedirectStopsTheReading) {
    AnalyzerSettings settings;
    EXPECT_FALSE(korva::parseSwitches({"/D4", "/Rwad", "/D5"}, settings, [](const std::string&) { return false; }));
    EXPECT_EQ(settings.detailLevel, 4);
}

struct NameCase {
    std::string argument;
    std::string displayName;
};

// Some byte strings in the rows are split after a hex escape because the letters a to f that
// follow would otherwise be read as more digits of it.
class DisplayNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameTest, KeepsTheFileNameOnly) {
    EXPECT_EQ(korva::makeDisplayName(GetParam().argument), GetParam().displayName);
}

// The name starts after the last slash, backslash or colon, ends before its first dot, is cut to
// eight characters, gets its ASCII letters raised and then .WAD added. So a/b\c:d.e becomes d.e,
// then d, then D.WAD. The path goes before the dot is looked for, or dir.d/file would end at dir.
// An empty name, as from wads/ or .hidden, gives .WAD alone. An invalid sequence counts byte by
// byte: \xc0\xaf takes two of the eight places and leaves six letters.
INSTANTIATE_TEST_SUITE_P(Names, DisplayNameTest,
                         testing::Values(NameCase{"c:\\wads\\my_map.pwd", "MY_MAP.WAD"},
                                         NameCase{"verylongname.wad", "VERYLONG.WAD"}, NameCase{"mywad", "MYWAD.WAD"},
                                         NameCase{"my.map.wad", "MY.WAD"}, NameCase{"wads/doom2.wad", "DOOM2.WAD"},
                                         NameCase{"./my.map.wad", "MY.WAD"}, NameCase{"c:doom.wad", "DOOM.WAD"},
                                         NameCase{"a/b\\c:d.e", "D.WAD"}, NameCase{"dir.d/file", "FILE.WAD"},
                                         NameCase{"wads/", ".WAD"}, NameCase{".hidden", ".WAD"},
                                         NameCase{"Ünï.wad", "ÜNï.WAD"},
                                         // Eight characters, a UTF-8 sequence being one.
                                         NameCase{"aéééééééé.wad", "Aééééééé.WAD"},
                                         NameCase{"日本語のマップです.wad", "日本語のマップで.WAD"},
                                         NameCase{"😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀.WAD"},
                                         // Any other byte is one character.
                                         NameCase{"\xff\xfe\xc3"
                                                  "abcdefg",
                                                  "\xff\xfe\xc3"
                                                  "ABCDE.WAD"},
                                         NameCase{"\xc0\xaf"
                                                  "abcdefg",
                                                  "\xc0\xaf"
                                                  "ABCDEF.WAD"},
                                         NameCase{"\xed\xa0\x80"
                                                  "abcdefg",
                                                  "\xed\xa0\x80"
                                                  "ABCDE.WAD"},
                                         NameCase{"abcdefg\xe6\x97",
                                                  "ABCDEFG\xe6"
                                                  ".WAD"},
                                         // A bad third byte of a 3-byte sequence, a bad fourth
                                         // byte of a 4-byte one, and a 4-byte sequence above
                                         // U+10FFFF: each byte is a character of its own.
                                         NameCase{"\xe6\x97"
                                                  "aabcdefg",
                                                  "\xe6\x97"
                                                  "AABCDE.WAD"},
                                         NameCase{"\xf0\x9f\x98"
                                                  "abcdefg",
                                                  "\xf0\x9f\x98"
                                                  "ABCDE.WAD"},
                                         NameCase{"\xf4\x90\x80\x80"
                                                  "abcdefg",
                                                  "\xf4\x90\x80\x80"
                                                  "ABCD.WAD"},
                                         NameCase{"\xf4\x8f\xbf\xbf"
                                                  "abcdefgh",
                                                  "\xf4\x8f\xbf\xbf"
                                                  "ABCDEFG.WAD"}));

// The brace and the tilde come after z in ASCII, so a range check that is too wide would change
// them: a brace less 32 is a square bracket.
TEST(UpperCase, ChangesOnlyAsciiLetters) { EXPECT_EQ(korva::upperCase("e1m1-map_01~{z}"), "E1M1-MAP_01~{Z}"); }

}  // namespace
