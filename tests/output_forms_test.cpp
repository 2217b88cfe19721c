// The tables of output forms: the reading of /O, the document each form
// makes and the help line made from the table, in both programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "frame/OutputForms.h"
#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

using Form = wad::OutputForm<int>;
constexpr Form kForms[] = {{"text", false, 0}, {"json", true, 1}, {"csv", true, 2}};

struct SwitchCase {
    std::vector<std::string> switches;
    int form;
};

class ChosenFormTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(ChosenFormTest, TheLastValidSwitchWins) {
    EXPECT_EQ(wad::chosenForm(std::span<const Form>(kForms), GetParam().switches).make, GetParam().form);
}

INSTANTIATE_TEST_SUITE_P(Switches, ChosenFormTest,
                         testing::Values(SwitchCase{{}, 0}, SwitchCase{{"/Ojson"}, 1}, SwitchCase{{"/ocsv"}, 2},
                                         SwitchCase{{"/OJsOn"}, 1},
                                         // The last valid one; an unknown or cut value changes nothing.
                                         SwitchCase{{"/Ojson", "/Ocsv"}, 2}, SwitchCase{{"/Ocsv", "/Oxml"}, 2},
                                         SwitchCase{{"/Ojson", "/O"}, 1}, SwitchCase{{"/Ojso"}, 0},
                                         SwitchCase{{"/Ojsonl"}, 0}, SwitchCase{{"/Ocsv", "/Otext"}, 0},
                                         // Only /O names a form: not another switch, nor an argument without /.
                                         SwitchCase{{"json"}, 0}, SwitchCase{{"/Njson"}, 0}, SwitchCase{{"-Ojson"}, 0},
                                         SwitchCase{{"/"}, 0}));

struct HelpCase {
    std::vector<std::string_view> names;
    std::string line;
};

class FormHelpLineTest : public testing::TestWithParam<HelpCase> {};

TEST_P(FormHelpLineTest, NamesEveryFormInTheTablesOrder) {
    EXPECT_EQ(wad::formHelpLine(GetParam().names), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FormHelpLineTest,
    testing::Values(
        HelpCase{{"text"}, "/Oformat   - write the results as text (default = text)"},
        HelpCase{{"text", "json"}, "/Oformat   - write the results as text or json (default = text)"},
        HelpCase{{"text", "json", "csv"}, "/Oformat   - write the results as text, json or csv (default = text)"},
        // A form appended to the table appears in the line.
        HelpCase{{"text", "json", "csv", "wiki", "markdown", "html", "jsonl", "svg"},
                 "/Oformat   - write the results as text, json, csv, wiki, markdown, html, jsonl or svg (default = "
                 "text)"}));

std::vector<std::string> helpOf(int (*program)(const std::vector<std::string>&, wad::FileSystem&),
                                const std::vector<std::string>& arguments) {
    MemoryFileSystem fs;
    EXPECT_EQ(program(arguments, fs), 0);
    return splitLines(fs.standardOutputText());
}

// The forms a program's help line names, in its order.
std::vector<std::string> formsOfHelp(const std::vector<std::string>& help) {
    const std::string_view head = "/Oformat   - write the results as ";
    for (const std::string& line : help) {
        if (!startsWith(line, head)) continue;
        std::string list = line.substr(head.size(), line.find(" (default = text)") - head.size());
        std::vector<std::string> forms;
        for (size_t at = 0; at < list.size();) {
            const size_t comma = list.find(", ", at);
            const size_t orAt = list.find(" or ", at);
            const size_t end = std::min(comma, orAt);
            forms.push_back(list.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + (end == comma ? 2 : 4);
        }
        return forms;
    }
    return {};
}

TEST(HelpLines, KorvaNamesEveryFormOfItsTable) {
    const std::vector<std::string> help = helpOf(korva::runKorva, {"--help"});
    EXPECT_NE(
        std::find(help.begin(), help.end(),
                  "/Oformat   - write the results as text, json, csv, wiki, markdown, html or svg (default = text)"),
        help.end());
    EXPECT_EQ(formsOfHelp(help), (std::vector<std::string>{"text", "json", "csv", "wiki", "markdown", "html", "svg"}));
}

TEST(HelpLines, TalmorixShowsItsSwitchesUnderHelpOnly) {
    const std::vector<std::string> help = helpOf(talmorix::runTalmorix, {"/?"});
    ASSERT_GE(help.size(), 6u);
    EXPECT_EQ(help[5], "[switches] - the switches below");
    EXPECT_EQ(help[help.size() - 3], "/Oformat   - write the results as text, json or csv (default = text)");
    EXPECT_EQ(help.back(), "/Jn        - read n files at once (default = the number of cores)");
    EXPECT_EQ(formsOfHelp(help), (std::vector<std::string>{"text", "json", "csv"}));
    // Without an argument, the usage text as it always was.
    const std::vector<std::string> usage = helpOf(talmorix::runTalmorix, {});
    EXPECT_EQ(usage.back(), "[switches] - no switches are supported right now");
    EXPECT_EQ(usage.size(), 6u);
}

// Every form the help names makes its own document: the text form the
// banner and the report, every other one a document without the banner,
// each different from the others.
class FormDocumentTest : public testing::TestWithParam<int (*)(const std::vector<std::string>&, wad::FileSystem&)> {};

TEST_P(FormDocumentTest, EveryFormOfTheHelpMakesItsDocument) {
    const auto program = GetParam();
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                          .lump("SECTORS", sectorsLump({9}))
                          .build();
    std::vector<std::string> outputs;
    for (const std::string& form : formsOfHelp(helpOf(program, {"--help"}))) {
        SCOPED_TRACE(form);
        MemoryFileSystem fs;
        fs.addFile("m.wad", wad);
        // The pictures go into the folder /R names, none on standard output.
        const bool folder = form == "svg";
        std::vector<std::string> arguments = {"m.wad", "/O" + form};
        if (folder) arguments.push_back("/Rpictures");
        EXPECT_EQ(program(arguments, fs), 0);
        EXPECT_EQ(fs.hasDirectory("pictures"), folder);
        const std::string out = fs.standardOutputText();
        const std::string banner = helpOf(program, {"--version"}).front();
        EXPECT_EQ(startsWith(out, banner), form == "text");
        EXPECT_EQ(std::find(outputs.begin(), outputs.end(), out), outputs.end());
        outputs.push_back(out);
    }
    EXPECT_GE(outputs.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Programs, FormDocumentTest, testing::Values(korva::runKorva, talmorix::runTalmorix));

}  // namespace
