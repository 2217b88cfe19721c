// An unknown value of /C, /O, /L or /J: one warning on standard error,
// before anything else is written, and the run as it would be without the
// switch.  The other switches keep their silent rule.
#include <gtest/gtest.h>

#include "frame/SwitchWarnings.h"
#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

const std::string kKorvaForms = "text, json, csv, wiki, markdown, html, svg, jsonl";
const std::string kTalmorixForms = "text, json, csv, jsonl";

struct WarningCase {
    std::string label;
    Program program;
    std::vector<std::string> switches;
    std::vector<std::string> warnings;  // on standard error, in order
};

class SwitchWarningTest : public testing::TestWithParam<WarningCase> {};

TEST_P(SwitchWarningTest, WarnsAndChangesNothing) {
    const WarningCase& c = GetParam();
    const Bytes wad = twoMapWad();
    const ProgramRun r = run(c.program, "t.wad", wad, c.switches);
    EXPECT_EQ(r.err, crlf(c.warnings));
    // The run is the one without the warned switches.
    std::vector<std::string> kept;
    for (const std::string& s : c.switches) {
        bool warned = false;
        for (const std::string& w : c.warnings) warned |= w.find(": " + s + ": ") != std::string::npos;
        if (!warned) kept.push_back(s);
    }
    const ProgramRun without = run(c.program, "t.wad", wad, kept);
    EXPECT_EQ(r.status, without.status);
    EXPECT_EQ(r.out, without.out);
    // The warnings go out before standard output's first byte.
    if (!c.warnings.empty()) {
        const std::vector<std::string>& log = r.fs.callLog();
        const auto first = [&](const std::string& call) {
            return std::find(log.begin(), log.end(), call) - log.begin();
        };
        EXPECT_LT(first("write <stderr>"), first("write <stdout>"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchWarningTest,
    testing::Values(
        WarningCase{"rule",
                    korva::runKorva,
                    {"/Cgzdoom"},
                    {"korva: /Cgzdoom: no such rule (doom, boom, mbf, zdoom); it changes nothing."}},
        WarningCase{"ruleAlone",
                    korva::runKorva,
                    {"/c"},
                    {"korva: /c: no such rule (doom, boom, mbf, zdoom); it changes nothing."}},
        WarningCase{"form",
                    korva::runKorva,
                    {"/Oxml"},
                    {"korva: /Oxml: no such form (" + kKorvaForms + "); it changes nothing."}},
        WarningCase{"skill", korva::runKorva, {"/L6"}, {"korva: /L6: no such skill (1 to 5); it changes nothing."}},
        WarningCase{
            "skillNoNumber", korva::runKorva, {"/Lx"}, {"korva: /Lx: no such skill (1 to 5); it changes nothing."}},
        WarningCase{"count", korva::runKorva, {"/J0"}, {"korva: /J0: no such count (1 or more); it changes nothing."}},
        WarningCase{
            "countAlone", korva::runKorva, {"/J"}, {"korva: /J: no such count (1 or more); it changes nothing."}},
        // Each in the order of the arguments, a valid value between them.
        WarningCase{"several",
                    korva::runKorva,
                    {"/J-2", "/Cboom", "/Cnone", "/Ojson", "/L3", "/L0"},
                    {"korva: /J-2: no such count (1 or more); it changes nothing.",
                     "korva: /Cnone: no such rule (doom, boom, mbf, zdoom); it changes nothing.",
                     "korva: /L0: no such skill (1 to 5); it changes nothing."}},
        // A structured document keeps standard output to itself anyway.
        WarningCase{"inADocument",
                    korva::runKorva,
                    {"/Ocsv", "/Cx"},
                    {"korva: /Cx: no such rule (doom, boom, mbf, zdoom); it changes nothing."}},
        // Valid values, in any case, and the classic switches, whatever their values.
        WarningCase{"known", korva::runKorva, {"/cZDOOM", "/Osvg", "/l5", "/L261", "/J1", "/j64", "/oJSON"}, {}},
        WarningCase{"classicSilent", korva::runKorva, {"/D9", "/P99", "/F-1", "/Mnomap", "/Q", "/U", "/Zx"}, {}},
        WarningCase{"talmorixRule",
                    talmorix::runTalmorix,
                    {"/Cnone"},
                    {"talmorix: /Cnone: no such rule (doom, boom, mbf, zdoom); it changes nothing."}},
        WarningCase{"talmorixForm",
                    talmorix::runTalmorix,
                    {"/Ohtml"},
                    {"talmorix: /Ohtml: no such form (" + kTalmorixForms + "); it changes nothing."}},
        WarningCase{"talmorixCount",
                    talmorix::runTalmorix,
                    {"/Jmany"},
                    {"talmorix: /Jmany: no such count (1 or more); it changes nothing."}},
        // /L is korva's alone.
        WarningCase{"talmorixHasNoL", talmorix::runTalmorix, {"/L9", "/W", "/Q"}, {}}),
    [](const testing::TestParamInfo<WarningCase>& info) { return info.param.label; });

TEST(SwitchWarnings, NotForTheUsageHelpOrAMissingFile) {
    EXPECT_EQ(ProgramRun(korva::runKorva, {}).err, "");
    EXPECT_EQ(ProgramRun(korva::runKorva, {"--help", "/Cnone"}).err, "");
    // A run that finds no file still warns: the switches were read.
    const ProgramRun missing(korva::runKorva, {"none.wad", "/Cnone"});
    EXPECT_EQ(missing.err, crlf({"korva: /Cnone: no such rule (doom, boom, mbf, zdoom); it changes nothing."}));
    EXPECT_EQ(lastLine(missing.lines), "File none.wad not found.");
}

TEST(SwitchWarnings, TheCountOfFiles) {
    EXPECT_EQ(wad::fileCount("1"), 1);
    EXPECT_EQ(wad::fileCount("016"), 16);
    EXPECT_EQ(wad::fileCount("2147483647"), 2147483647);
    for (const char* bad : {"", "0", "-1", "+2", " 2", "2 ", "$10", "2147483648", "99999999999999999999", "1x"})
        EXPECT_FALSE(wad::fileCount(bad).has_value()) << bad;
}

}  // namespace
