// talmorix, driven in-process over a file system in memory.
#include "talmorix/Talmorix.h"

#include <gtest/gtest.h>

#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

// Runs talmorix on WADs built in memory and compares its whole text output, line by line, with the
// expected one. The talmorix() helper stores one WAD under a path and runs the program; header()
// gives the lines that open a normal report, and the operator + below joins them to the rest. The
// tests cover the usage text, files that cannot be read, which sectors are listed for odd lump
// sizes and names, and arguments that must change nothing. Because whole outputs are compared, an
// extra or missing empty line fails too.
const std::string kBanner = "TALMORIX 1.0 - secret sector finder for DOOM WAD files";

// talmorix with the arguments, the WAD at the path.
ProgramRun talmorix(const std::vector<std::string>& arguments, const Bytes& wad, const std::string& path = "t.wad") {
    // Before "::" only namespaces and types are looked up, so talmorix:: means the namespace
    // although this function has the same name.
    return ProgramRun(talmorix::runTalmorix, arguments, {{path, wad}});
}

// The lump count includes map markers: a marker and a SECTORS lump make 2.
std::vector<std::string> header(const std::string& name, int lumps) {
    return {kBanner, "", "WAD file used: " + name, "Number of lumps: " + std::to_string(lumps), ""};
}

// Joins from left to right, so header(...) + a + b gives one list. The left side is taken by
// value, which lets a temporary be extended without copying it. It is found because the callers
// are in the same namespace; lookup by the argument types would search only std.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Talmorix, WithoutArgumentsWritesTheUsage) {
    const ProgramRun r = talmorix({}, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{kBanner, "", "Usage: TALMORIX <wadname> [switches]", "",
                                                 "<wadname>  - the name of the WAD file to analyze",
                                                 "[switches] - no switches are supported right now"}));
}

TEST(Talmorix, AMissingFileIsNamedAsTyped) {
    // The only stored file is t.wad, so the path is not found. In text form this still ends with
    // status 0.
    const ProgramRun r = talmorix({"Maps/Missing.wad"}, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{kBanner, "", "File Maps/Missing.wad not found."}));
}

TEST(Talmorix, ABadHeaderNamesTheFileAsTyped) {
    const ProgramRun r = talmorix({"wads/Odd.Wad"}, WadBuilder().identification("WAD2").build(), "wads/Odd.Wad");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{kBanner, "", "File wads/Odd.Wad is not a valid WAD file."}));
}

// A size, where given, replaces the one the directory states for the lump, while the bytes stay as
// they are. The listed strings are sector numbers counted from 0.
struct LumpCase {
    std::string label;
    Bytes sectors;
    std::optional<int32_t> size;
    std::vector<std::string> listed;
};

class SectorsLumpTest : public testing::TestWithParam<LumpCase> {};

TEST_P(SectorsLumpTest, ListsTheSecretSectorNumbers) {
    const LumpCase& c = GetParam();
    WadBuilder builder;
    builder.marker("MAP01").lump("SECTORS", c.sectors);
    // Applies to the lump added last, so it has to come after lump().
    if (c.size) builder.size(*c.size);
    const ProgramRun r = talmorix({"t.wad"}, builder.build());
    EXPECT_EQ(r.status, 0);
    // The heading and the closing empty line are there even when no sector is listed.
    EXPECT_EQ(r.lines, (header("t.wad", 2) +
                        std::vector<std::string>{"Found map: MAP01", "Finding secrets for MAP01 of t.wad...", "",
                                                 "Secret sectors:"} +
                        c.listed + std::vector<std::string>{""}));
}

// A sector record is 26 bytes and only whole records are read: size 25 gives none, and 51 gives 51
// / 26 = 1, so the second 9 is not seen. A negative size lists nothing and is no error. The
// special must be exactly 9 in all 16 bits: 137 (9 + 128) and 0x109, whose low byte is 9, are
// passed over, which leaves sector 5.
INSTANTIATE_TEST_SUITE_P(Lumps, SectorsLumpTest,
                         testing::Values(LumpCase{"two", sectorsLump({0, 0, 9, 0, 9}), {}, {"2", "4"}},
                                         LumpCase{"firstAndLast", sectorsLump({9, 1, 2, 9}), {}, {"0", "3"}},
                                         LumpCase{"onlyNine", sectorsLump({25, 137, 8, 10, 0x109, 9}), {}, {"5"}},
                                         LumpCase{"none", sectorsLump({0, 1, 2}), {}, {}},
                                         LumpCase{"sizeZero", {}, {}, {}}, LumpCase{"size25", sectorsLump({9}), 25, {}},
                                         LumpCase{"size51", sectorsLump({9, 9}), 51, {"0"}},
                                         LumpCase{"negativeSize", sectorsLump({9}), -26, {}}),
                         [](const testing::TestParamInfo<LumpCase>& info) { return info.param.label; });

TEST(Talmorix, ALumpBeforeAnyMarkerHasAnEmptyMapName) {
    const ProgramRun r = talmorix({"t.wad"}, WadBuilder().lump("SECTORS", sectorsLump({9})).marker("E1M1").build());
    // The two spaces after "for" enclose the empty map name. The marker that comes later is still
    // reported, but does not change the lines already written.
    EXPECT_EQ(r.lines, (header("t.wad", 2) + std::vector<std::string>{"Finding secrets for  of t.wad...", "",
                                                                      "Secret sectors:", "0", "", "Found map: E1M1"}));
}

TEST(Talmorix, HandlesOnlyTheExactLumpName) {
    // Each near miss differs in one way: a byte 1 where the name should be padded with zero, a
    // letter missing, small letters, a letter too many. The length is given to the string_view so
    // that all eight bytes are taken. All four lumps hold a secret sector, so a match would show.
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump(std::string_view("SECTORS\1", 8), sectorsLump({9}))
                          .lump("SECTOR", sectorsLump({9}))
                          .lump("sectors", sectorsLump({9}))
                          .lump("SECTORSX", sectorsLump({9}))
                          .build();
    const ProgramRun r = talmorix({"t.wad"}, wad);
    EXPECT_EQ(r.lines, (header("t.wad", 5) + std::vector<std::string>{"Found map: MAP01"}));
}

TEST(Talmorix, AWadWithoutSectorsListsTheMapsOnly) {
    const ProgramRun r =
        talmorix({"t.wad"}, WadBuilder().marker("MAP01").lump("THINGS", Bytes(10)).marker("MAP02").build());
    EXPECT_EQ(r.lines, (header("t.wad", 3) + std::vector<std::string>{"Found map: MAP01", "Found map: MAP02"}));
}

TEST(Talmorix, ALumpPastTheEndFailsWith100AfterTheLinesBeforeIt) {
    // The directory claims five records, 130 bytes, while the lump holds two, 52 bytes.
    const Bytes wad =
        WadBuilder().marker("MAP01").lump("SECTORS", sectorsLump({9, 0})).size(26 * 5).marker("MAP02").build();
    const ProgramRun r = talmorix({"t.wad"}, wad);
    EXPECT_EQ(r.status, 100);
    // The directory lies right behind the lump, so records 2 and 3 are read
    // from it; record 4 runs past the end of the file.
    ASSERT_GE(r.lines.size(), 10u);
    // Only the first ten lines are fixed: five of the header and five up to the secret sector 0.
    // What is listed between them and the error line is left open, since it would come from bytes
    // that are not sectors.
    EXPECT_EQ(
        std::vector<std::string>(r.lines.begin(), r.lines.begin() + 10),
        (header("t.wad", 3) + std::vector<std::string>{"Found map: MAP01", "Finding secrets for MAP01 of t.wad...", "",
                                                       "Secret sectors:", "0"}));
    EXPECT_EQ(lastLine(r.lines), "Runtime error 100 at 0004:0001.");
}

TEST(Talmorix, FurtherArgumentsHaveNoEffect) {
    const Bytes wad = WadBuilder().marker("MAP01").lump("SECTORS", sectorsLump({0, 9})).build();
    const ProgramRun plain = talmorix({"t.wad"}, wad);
    // The extras include switches, a second file name and an empty string; the output must equal
    // that of the run with the name alone.
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{"/Rout.txt"}, {"/X", "/D5"}, {"t.wad", "whatever", ""}}) {
        std::vector<std::string> arguments = {"t.wad"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const ProgramRun r = talmorix(arguments, wad);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.lines, plain.lines);
        // Looks at the file system after the run: /R must not have made a file.
        EXPECT_FALSE(r.fs.hasFile("out.txt"));
    }
}

TEST(Talmorix, ShowsTheNameAsTyped) {
    const Bytes wad = WadBuilder().marker("MAP07").lump("SECTORS", sectorsLump({9})).build();
    // The folder, the capital letter and the ending other than .wad must come back unchanged in
    // the header and in the line that names the map.
    const ProgramRun r = talmorix({"../Wads/dead.simple"}, wad, "../Wads/dead.simple");
    EXPECT_EQ(r.lines,
              (header("../Wads/dead.simple", 2) +
               std::vector<std::string>{"Found map: MAP07", "Finding secrets for MAP07 of ../Wads/dead.simple...", "",
                                        "Secret sectors:", "0", ""}));
}

}  // namespace
