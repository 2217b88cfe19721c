// The pieces of a batch's atlas: the names of its pages, made from the
// files' paths (unique whatever the case, never index, never outside the
// folder, never a Windows device), and its index page, a row per file.
#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "frame/ReportOutput.h"
#include "korva/BatchAtlas.h"
#include "platform/Ascii.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"

using namespace wadtest;

namespace {

// One run of a single name maker: names[i] is the page name expected for paths[i], so the order of
// the paths is part of the case. The title also becomes the test's name.
struct NamesCase {
    const char* title;
    std::vector<std::string> paths;
    std::vector<std::string> names;
};

class PageNamesTest : public ::testing::TestWithParam<NamesCase> {};

// Folds ASCII letters only, which is enough here: the pattern each name must match admits no other
// letters.
std::string lower(std::string text) {
    for (char& c : text) c = wad::asciiLower(c);
    return text;
}

// One PageNames serves all the paths of a case, because a name depends on those handed out before
// it: the second doom2 becomes doom2-2 only since the first took doom2.
TEST_P(PageNamesTest, NamesInTheOrderOfTheFiles) {
    korva::PageNames names;
    std::vector<std::string> made;
    for (const std::string& path : GetParam().paths) made.push_back(names.next(path));
    EXPECT_EQ(made, GetParam().names);
    // Whatever the path, a name stays in the folder, is unique whatever
    // its case, and is never the index.
    const std::regex safe("[A-Za-z0-9_][A-Za-z0-9_.-]*");
    // Seeded with index, so that a page called index in any case fails the uniqueness check below
    // just as a repeated name does.
    std::set<std::string> seen{"index"};
    for (const std::string& name : made) {
        EXPECT_TRUE(std::regex_match(name, safe)) << name;
        EXPECT_NE(name.back(), '.') << name;
        // Looser than the cut at 100 characters that the long names show, which leaves room for a
        // suffix such as -2.
        EXPECT_LE(name.size(), 120u) << name;
        // The insertion reports false when the folded name is already there, so DOOM2 and doom2
        // count as the same name.
        EXPECT_TRUE(seen.insert(lower(name)).second) << name;
    }
}

// Long enough to be cut: the two paths built from it differ only after character 300, so both
// shorten to the same 100 letters and the second needs a suffix.
const std::string kLong(300, 'w');

// A suffix is tried against the names already given, ignoring case. After doom2-2 and doom2,
// another doom2 finds -2 taken and gets doom2-3; DOOM2-3 then clashes with that and becomes
// DOOM2-3-2. Reordering the paths of a case changes the names expected.
INSTANTIATE_TEST_SUITE_P(
    Paths, PageNamesTest,
    ::testing::Values(
        NamesCase{
            "plain", {"doom2.wad", "maps/e1.pk3", "C:\\games\\tnt.WAD", "zips/a.b.zip"}, {"doom2", "e1", "tnt", "a.b"}},
        NamesCase{
            "one name in two folders", {"a/doom2.wad", "b/doom2.wad", "c/doom2.pk3"}, {"doom2", "doom2-2", "doom2-3"}},
        NamesCase{
            "names that differ only in case", {"DOOM2.WAD", "doom2.wad", "Doom2.wad"}, {"DOOM2", "doom2-2", "Doom2-3"}},
        NamesCase{"a suffix that a file's own name holds",
                  {"doom2-2.wad", "doom2.wad", "doom2.wad", "DOOM2-3.wad"},
                  {"doom2-2", "doom2", "doom2-3", "DOOM2-3-2"}},
        NamesCase{"the index", {"index.wad", "INDEX.pk3", "index-2.wad"}, {"index-2", "INDEX-3", "index-2-2"}},
        NamesCase{"out of the folder",
                  {"../x.wad", "../../etc/passwd", "..", "...wad", ".wad", "x..wad"},
                  {"x", "passwd", "_", "__", "_wad", "x_"}},
        NamesCase{"spaces, quotes and markup",
                  {"my map.wad", "it's \"x\".wad", "<b>&amp;.wad", "tab\there.wad",
                   "a\x01"
                   "b.wad"},
                  {"my_map", "it_s__x_", "_b__amp_", "tab_here", "a_b"}},
        NamesCase{"no name", {"", "maps/", "a/.pk3"}, {"_", "_-2", "_pk3"}},
        NamesCase{"UTF-8 and other bytes",
                  {"\xc3\x9c"
                   "ber.wad",
                   "\xff.wad"},
                  {"__ber", "_"}},
        NamesCase{"Windows devices",
                  {"con.wad", "NUL.wad", "com1.tar.wad", "lpt9.pk3", "console.wad", "AUX.wad", "aux_.wad"},
                  {"con_", "NUL_", "com1_.tar", "lpt9_", "console", "AUX_", "aux_-2"}},
        NamesCase{
            "a long name", {kLong + ".wad", kLong + "x.wad"}, {std::string(100, 'w'), std::string(100, 'w') + "-2"}}),
    [](const ::testing::TestParamInfo<NamesCase>& info) {
        // GoogleTest takes only ASCII letters, digits and underscores in a parameter's name, so
        // every other character of the title turns into an underscore: "UTF-8 and other bytes"
        // gives UTF_8_and_other_bytes. A letter is recognised by its two cases being different.
        // Titles must still differ after this, as names within a suite may not repeat.
        std::string name;
        for (const char c : std::string(info.param.title))
            name += wad::isDigit(c) || wad::asciiLower(c) != wad::asciiUpper(c) ? c : '_';
        return name;
    });

// The index of two good files and a failed one between them.
std::string indexOf(const std::vector<std::string>& files) {
    MemoryFileSystem fs;
    {
        // The inner block ends the index and then its output before the text is read back from the
        // file system.
        wad::ReportOutput out(fs);
        // The list goes only to the constructor; the three rows below are the same whatever it
        // holds, so the title can be tested with other lists.
        korva::AtlasIndex index(out, files);
        index.begin();
        korva::AtlasSummary first{2, {}};
        first.totals.fill(3);
        index.file("maps/a <1>.wad", "a__1_", first);
        // An empty page name gives a row without a link, and the message takes the place of the
        // figures.
        index.file("maps/\"b\".wad", "", {}, "File maps/\"b\".wad not found.");
        korva::AtlasSummary second{1, {}};
        // Values unlike those of the first file make the sums telling: 3 and -1 add up to 2 in
        // eight columns, 3 and 40 to 43 in the last, and the map counts 2 and 1 to 3.
        second.totals.fill(-1);
        second.totals[8] = 40;
        index.file("c&d.pk3", "c_d", second);
        index.end();
        out.finish();
    }
    return fs.standardOutputText();
}

TEST(AtlasIndex, RowsLinkTheirPagesAndTheTotalsAddTheGoodFiles) {
    const std::string page = indexOf({"maps/a <1>.wad", "maps/\"b\".wad", "c&d.pk3"});
    const std::vector<std::string> lines = splitLines(page);
    // Stops the test here on an empty page, where front and back would have no line to refer to.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "<!DOCTYPE html>");
    EXPECT_EQ(lines.back(), "</html>");
    EXPECT_NE(page.find("<title>Atlas of 3 files: maps/a &lt;1&gt;.wad, maps/&quot;b&quot;.wad, c&amp;d.pk3</title>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td class=\"text\"><a href=\"a__1_.html\">maps/a &lt;1&gt;.wad</a></td><td>2</td>"
                        "<td>3</td><td>3</td><td>3</td><td>3</td><td>3</td><td>3</td><td>3</td><td>3</td><td>3</td>"
                        "</tr>\r\n"),
              std::string::npos);
    // A file that has no page has no link: its failure instead of figures.
    EXPECT_NE(page.find("<tr class=\"failed\"><td class=\"text\">maps/&quot;b&quot;.wad</td><td class=\"text\" "
                        "colspan=\"10\">File maps/&quot;b&quot;.wad not found.</td></tr>\r\n"),
              std::string::npos);
    EXPECT_NE(page.find("<a href=\"c_d.html\">c&amp;d.pk3</a>"), std::string::npos);
    EXPECT_NE(page.find("<tfoot><tr><th>Total: 3 files, 1 failed</th><td>3</td><td>2</td><td>2</td><td>2</td>"
                        "<td>2</td><td>2</td><td>2</td><td>2</td><td>2</td><td>43</td></tr></tfoot>"),
              std::string::npos);
}

// Up to three names are listed and the rest counted: five files give a, b, c and 2 more. No files
// leave out the colon as well, and one file takes the singular.
TEST(AtlasIndex, TheTitleCountsTheFilesAndNamesThreeOfThem) {
    EXPECT_NE(indexOf({}).find("<title>Atlas of 0 files</title>"), std::string::npos);
    EXPECT_NE(indexOf({"a"}).find("<title>Atlas of 1 file: a</title>"), std::string::npos);
    EXPECT_NE(indexOf({"a", "b", "c", "d", "e"}).find("<h1>Atlas of 5 files: a, b, c and 2 more</h1>"),
              std::string::npos);
}

// The line that a file of a batch hands its index over, read back; any
// other line gives none.
TEST(AtlasSummaryLine, ReadsBackWhatItWrites) {
    korva::AtlasSummary summary{32, {}};
    // Gives each total its own value, from -20 upwards, so that swapped or dropped figures show.
    // The cast comes before the subtraction because i is unsigned and 0 - 20 would wrap.
    for (size_t i = 0; i < summary.totals.size(); ++i) summary.totals[i] = static_cast<int32_t>(i * 7) - 20;
    // The lowest 32-bit value, whose magnitude does not fit a positive int32_t, must survive the
    // round trip too.
    summary.totals[4] = INT32_MIN;
    const std::string line = korva::summaryLine(summary);
    EXPECT_EQ(korva::readSummaryLine(line), summary);
    // A summary of zeros is still a result, distinct from the none that a rejected line gives.
    EXPECT_EQ(korva::readSummaryLine(korva::summaryLine({})), korva::AtlasSummary{});
    // Near misses of a good line: nothing at all, one figure too many, a last character that is no
    // digit, the last figure missing, and a failure message.
    for (const std::string& other : {std::string(), line + " 1", line.substr(0, line.size() - 1) + "x",
                                     line.substr(0, line.rfind(' ')), std::string("Runtime error 100 at 0001:0005.")})
        EXPECT_FALSE(korva::readSummaryLine(other)) << other;
}

}  // namespace
