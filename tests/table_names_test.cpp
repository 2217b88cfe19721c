// The names in korva's wiki and Markdown tables as people wrote them: in a
// wiki table inside <nowiki>, in Markdown with a backslash before each
// character the markup reads; "|" never ends a cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/Korva.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

const Runner korvaRun{korva::runKorva, "r.wad"};

struct NameCase {
    std::string label;
    std::string name;  // a map marker's, 8 bytes at most
    std::string wiki;
    std::string markdown;
};

class TableNameTest : public testing::TestWithParam<NameCase> {};

// The map's row begins with its name as the table writes it.
TEST_P(TableNameTest, TheNameAsWritten) {
    const NameCase& c = GetParam();
    const Bytes wad = WadBuilder().marker(c.name).lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}})).build();
    const ProgramRun wiki = korvaRun(wad, {"/Owiki", "/Czdoom"});
    ASSERT_EQ(wiki.status, 0) << wiki.err;
    ASSERT_GE(wiki.lines.size(), 4u);
    EXPECT_EQ(wiki.lines[3].substr(0, wiki.lines[3].find(" || ")), "| " + c.wiki);
    const ProgramRun markdown = korvaRun(wad, {"/Omarkdown", "/Czdoom"});
    ASSERT_EQ(markdown.status, 0) << markdown.err;
    ASSERT_GE(markdown.lines.size(), 3u);
    EXPECT_EQ(markdown.lines[2].substr(0, c.markdown.size() + 4), "| " + c.markdown + " |");
}

INSTANTIATE_TEST_SUITE_P(Names, TableNameTest,
                         testing::Values(
                             // A name of letters and digits alone is as it was.
                             NameCase{"plain", "MAP01", "MAP01", "MAP01"},
                             NameCase{"linkAndEmphasis", "X*Y_Z[[", "<nowiki>X*Y_Z[[</nowiki>", "X\\*Y\\_Z\\[\\["},
                             NameCase{"closingAndCode", "]]`\\#", "<nowiki>]]`\\#</nowiki>", "\\]\\]\\`\\\\\\#"},
                             NameCase{"tagsAndBar", "<b>|A", "<nowiki>&lt;b>&#124;A</nowiki>", "\\<b\\>\\|A"},
                             // nowiki still reads references: a name's "&" stays an "&".
                             NameCase{"reference", "&#124;", "<nowiki>&amp;#124;</nowiki>", "&\\#124;"},
                             NameCase{"template", "{{T}}", "<nowiki>{{T}}</nowiki>", "{{T}}"},
                             NameCase{"underscores", "__TOC__", "<nowiki>__TOC__</nowiki>", "\\_\\_TOC\\_\\_"}),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

}  // namespace
