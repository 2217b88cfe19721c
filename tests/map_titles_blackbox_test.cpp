// The names and par times of the real WAD files of Debian's freedoom and
// freedm packages, from their own DEHACKED lumps (freedm's ZMAPINFO looks up
// a string that no LANGUAGE lump holds, so its DEHACKED names MAP30 too), as
// the real executables show them; skipped when a file is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "testkit/Process.h"
#include "testkit/TestText.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

// Ends with a slash because file names are appended to it directly.
const std::string kDoomFolder = "/usr/share/games/doom/";

// One expected map: par is the number of seconds that JSON holds, parTime the same value as the
// text prints it, such as 30 and "0:30".
struct RealNames {
    const char* wad;
    const char* map;
    const char* title;
    int par;
    const char* parTime;  // as the text shows it
    int dehackedLump;     // the index of the DEHACKED lump, the one source
};

class RealNamesTest : public testing::TestWithParam<RealNames> {
protected:
    void SetUp() override {
        path_ = kDoomFolder + GetParam().wad;
        // A skip in SetUp also keeps the test body from running, so the body can rely on the file
        // being there.
        if (!std::filesystem::exists(path_)) GTEST_SKIP() << path_ << " is not installed";
    }
    std::string path_;
    TempFolder dir_;
};

// Checks one map through three runs of the executables: korva's JSON, korva's text and talmorix's
// text must agree on the name.
TEST_P(RealNamesTest, KorvaJsonAndTextAndTalmorixShowTheName) {
    const RealNames& c = GetParam();
    const ProcessResult doc = runExecutable(korvaExecutable(), {path_, "/Ojson"}, dir_.path());
    ASSERT_EQ(doc.status, 0);
    const json parsed = json::parse(doc.out);
    // The whole array is compared, so a second source would fail the test as well as a wrong
    // index.
    EXPECT_EQ(parsed["nameSources"],
              json::array({{{"source", "lump"}, {"name", "DEHACKED"}, {"index", c.dehackedLump}}}));
    const auto map = std::find_if(parsed["maps"].begin(), parsed["maps"].end(),
                                  [&](const json& entry) { return entry["map"] == c.map; });
    // Must stay an assertion: the iterator is dereferenced next, and the end has no entry to read.
    ASSERT_NE(map, parsed["maps"].end());
    EXPECT_EQ((*map)["title"], c.title);
    EXPECT_EQ((*map)["par"], c.par);

    // The map switch leaves one map in the report, so the first heading found below is the chosen
    // map's.
    const ProcessResult text = runExecutable(korvaExecutable(), {path_, "/T", "/M" + std::string(c.map)}, dir_.path());
    ASSERT_EQ(text.status, 0);
    const std::vector<std::string> lines = splitLines(text.out);
    const auto heading = std::find_if(
        lines.begin(), lines.end(), [](const std::string& line) { return startsWith(line, "Analyzing things for "); });
    // Covers a missing heading too, since the distance from the end to itself is 0. Three lines
    // are needed because heading[1] and heading[2] are read next.
    ASSERT_GE(std::distance(heading, lines.end()), 3);
    EXPECT_EQ(heading[1], "Map name: " + std::string(c.title));
    EXPECT_EQ(heading[2], "Par time: " + std::string(c.parTime));

    const ProcessResult secrets = runExecutable(talmorixExecutable(), {path_, "/W"}, dir_.path());
    ASSERT_EQ(secrets.status, 0);
    const std::vector<std::string> secretLines = splitLines(secrets.out);
    // The heading repeats the path just as it was given on the command line, folder included.
    const auto found = std::find(secretLines.begin(), secretLines.end(),
                                 "Finding secrets for " + std::string(c.map) + " of " + path_ + "...");
    ASSERT_GE(std::distance(found, secretLines.end()), 2);
    EXPECT_EQ(found[1], "Map name: " + std::string(c.title));
}

// The freedm rows have a par of 0, which must show as "0:00" and not be taken for a missing par
// time.
INSTANTIATE_TEST_SUITE_P(Freedoom, RealNamesTest,
                         testing::Values(RealNames{"freedoom1.wad", "E1M1", "C1M1: Outer Prison", 30, "0:30", 401},
                                         RealNames{"freedoom2.wad", "MAP01", "MAP01: Hydroelectric Plant", 30, "0:30",
                                                   357},
                                         RealNames{"freedm.wad", "MAP01", "DM01: Tech Test", 0, "0:00", 357},
                                         RealNames{"freedm.wad", "MAP30", "DM30: Last Man Standing", 0, "0:00", 357}),
                         [](const testing::TestParamInfo<RealNames>& info) {
                             // Googletest allows no dots in a test's name, so "freedoom1.wad" and
                             // "E1M1" become "freedoom1wadE1M1".
                             std::string label = std::string(info.param.wad) + info.param.map;
                             label.erase(std::remove(label.begin(), label.end(), '.'), label.end());
                             return label;
                         });

// Every map of freedm has a par time of 0, and a name.
TEST(RealNames, FreedmSetsEveryParToZero) {
    const std::string path = kDoomFolder + "freedm.wad";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    TempFolder dir;
    const ProcessResult doc = runExecutable(korvaExecutable(), {path, "/Ojson"}, dir.path());
    ASSERT_EQ(doc.status, 0);
    const json parsed = json::parse(doc.out);
    // An assertion on the count, so that an empty list cannot pass the loop below without checking
    // anything.
    ASSERT_EQ(parsed["maps"].size(), 32u);
    for (const json& map : parsed["maps"]) {
        // A null would fail here, so this also tells a par time of zero from none at all.
        EXPECT_EQ(map["par"], 0) << map["map"];
        EXPECT_TRUE(map["title"].is_string()) << map["map"];
    }
}

}  // namespace
