// Black-box tests of the korva executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit/Process.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

// Tests whose facts belong to Linux (its error numbers, devices, signals
// and limits) are skipped against the Windows build, with the reason.
#define LINUX_ONLY(reason) \
    if (testingWindowsBuild()) GTEST_SKIP() << "not for the Windows build: " << (reason)

const std::string kKorva = korvaExecutable();
const std::string kBanner = "KORVA 1.0 - things analyzer for DOOM WAD files";

ProcessResult korva(const TempFolder& dir, const std::vector<std::string>& arguments) {
    return runExecutable(kKorva, arguments, dir.path());
}

// The fixture map of the golden reports.
Bytes fixtureWad() {
    // Each entry is x, y, angle, type and flags. The last one, an imp with flags 3, lacks the bit
    // for the hardest skills: it counts among the 16 things but not among the monsters. The 11
    // monsters are 2 troopers, 2 pain elementals and 7 lost souls, that is 3 placed and 2 more for
    // each pain elemental. Health is 100 at the start, 200 for two berserk packs and 10 for the
    // stimpak, 310 in all. The ratios are 154 / 310 = 0.49677 and 154 / 144 = 1.06944.
    std::vector<Thing> things = {
        {0, 0, 0, 3004, 7}, {0, 0, 0, 3004, 4}, {0, 0, 0, 3006, 7}, {0, 0, 0, 3006, 7},
        {0, 0, 0, 3006, 7}, {0, 0, 0, 71, 7},   {0, 0, 0, 71, 7},   {0, 0, 0, 2023, 7},
        {0, 0, 0, 2023, 7}, {0, 0, 0, 2024, 7}, {0, 0, 0, 2001, 7}, {0, 0, 0, 2008, 7},
        {0, 0, 0, 2011, 7}, {0, 0, 0, 5, 7},    {0, 0, 0, 2018, 7}, {0, 0, 0, 3001, 3},
    };
    return WadBuilder().marker("MAP01").lump("THINGS", thingsLump(things)).build();
}

// The report blocks of the fixture map, in order, one per detail level.
const std::vector<std::vector<std::string>> kFixtureBlocks = {
    {"GENERAL MAP INFORMATION", "Total number of things on the map:   16", "Total number of monsters on the map: 11",
     ""},
    {"GAMEPLAY MAP INFORMATION", "Total monster strength: 154", "Total ammo damage:      144",
     "Total health:           310", "Total armor:            100", ""},
    {"AMMO COUNTS", "Bullets:                10", "Shells:                 12", "Rockets:                0",
     "Cells:                  0", "", "DIFFICULTY ANALYSIS", "Hitpoints/Health ratio: 0.49677",
     "Hitpoints/Ammo ratio:   1.06944", ""},
    {"MONSTER COUNTS", "Troopers:               2", "Lost Souls:             7", "Pain Elementals:        2", "",
     "WEAPONS", "Berserk Packs:          2", "Shotguns:               1", "", "MISCELLANEOUS ITEMS",
     "Partial Invisibilities: 1", "", "KEYS", "Blue Keys:              1", ""},
    {"VERY SPECIFIC AMMO ITEMS", "4 Shells:               1", "", "VERY SPECIFIC HEALTH AND ARMOR ITEMS",
     "Stimpaks:               1", "Berserk packs:          2", "Green Armor:            1", ""},
};

std::vector<std::string> fixtureOutput(int level) {
    // These eight lines open the report of one map; the counts of 8 in later tests refer to the
    // same lines.
    std::vector<std::string> lines = {kBanner,
                                      "",
                                      "WAD file used: FIXTURE.WAD",
                                      "Number of lumps: 2",
                                      "",
                                      "Found map: MAP01",
                                      "Analyzing things for MAP01 of FIXTURE.WAD...",
                                      ""};
    // Levels add up: level 2 is the blocks 0 and 1. The level must lie in 1 to 5, as there are
    // five blocks to index.
    for (int block = 0; block < level; ++block)
        lines.insert(lines.end(), kFixtureBlocks[block].begin(), kFixtureBlocks[block].end());
    return lines;
}

class GoldenReportTest : public testing::TestWithParam<int> {};

TEST_P(GoldenReportTest, OnTheConsoleAndInAReportFile) {
    TempFolder dir;
    dir.write("fixture.wad", fixtureWad());
    const int level = GetParam();
    const std::string levelSwitch = "/D" + std::to_string(level);
    const ProcessResult console = korva(dir, {"fixture.wad", levelSwitch});
    EXPECT_EQ(console.status, 0);
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(console.out, crlf(fixtureOutput(level)));

    // The level follows the report switch and still applies, so the body of the report has to wait
    // until the switches are read.
    const ProcessResult toFile = korva(dir, {"fixture.wad", "/Rreport.txt", levelSwitch});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, crlf({kBanner, ""}));
    EXPECT_EQ(readWholeFile(dir / "report.txt"), crlf(fixtureOutput(level)));
}

INSTANTIATE_TEST_SUITE_P(Levels, GoldenReportTest, testing::Values(1, 2, 3, 4, 5));

TEST(KorvaProgram, WithoutArgumentsWritesTheUsage) {
    TempFolder dir;
    const ProcessResult r = korva(dir, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out,
        crlf({kBanner, "", "Usage: KORVA <wadname> [switches]", "", "<wadname>  - the name of the WAD file to analyze",
              "", "Switches:", "", "/Mmapname  - analyze only one map - mapname (default - all maps)",
              "/A         - ignore ammo taken from monsters", "/Dx        - use detail level x from 1-5 (default = 3)",
              "/Fx        - find item x and report coordinates", "/I         - ignore startup health and ammo",
              "/N         - take netgames only items into account too",
              "/Px        - consider pain elementals as additional x lost souls (default = 2)",
              "/Rfilename - output results into filename", "/S         - use all skills, not only UV/NM",
              "/U         - don't ignore ammo for weapons that aren't in the level"}));
}

TEST(KorvaProgram, AMissingFileIsNamedAsTyped) {
    TempFolder dir;
    // The first argument is the file name even when it looks like a switch, so "/S" is looked up
    // as a file. Names keep their case and folders here, unlike the display name in other
    // messages.
    for (const std::string name : {"missing.wad", "/S", "Some/Dir/lower.wad"}) {
        const ProcessResult r = korva(dir, {name, "/Rreport.txt"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, crlf({kBanner, "", "File " + name + " not found."}));
        // A mistyped WAD name must leave no report behind, not even one with just the banner.
        EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));
    }
}

TEST(KorvaProgram, AFileThatIsNoWadIsNamedByItsDisplayName) {
    TempFolder dir;
    // Six bytes hold the four of a signature but not the twelve of a WAD header, so the signature
    // is judged before the rest is needed; a file too short for the signature fails instead, as in
    // the next test.
    dir.write("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    const ProcessResult r = korva(dir, {"notes.txt"});
    EXPECT_EQ(r.status, 0);
    // NOTES.WAD for notes.txt: the display name is in capitals and ends in .WAD whatever the
    // file's own extension.
    EXPECT_EQ(r.out, crlf({kBanner, "", "File NOTES.WAD is not a valid WAD file."}));

    const ProcessResult toFile = korva(dir, {"notes.txt", "/Rout.txt"});
    EXPECT_EQ(toFile.status, 0);
    // This message goes into the report, unlike the one for a missing file, which stays on the
    // console.
    EXPECT_EQ(readWholeFile(dir / "out.txt"), crlf({kBanner, "", "File NOTES.WAD is not a valid WAD file."}));
}

TEST(KorvaProgram, AShortFileFailsWithError100) {
    TempFolder dir;
    // Half of a PWAD signature: the read meets the end of the file, and that is error 100.
    dir.write("short.wad", {'P', 'W'});
    const ProcessResult r = korva(dir, {"short.wad"});
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(r.out, crlf({kBanner, "", "Runtime error 100 at 0001:0002."}));
}

TEST(KorvaProgram, ADirectoryAsTheWadFailsWithEisdir) {
    LINUX_ONLY("EISDIR (21) is a Linux error number; see WindowsBuild.Win32ErrorNumbers");
    TempFolder dir;
    std::filesystem::create_directory(dir / "folder.wad");
    const ProcessResult r = korva(dir, {"folder.wad"});
    // Linux lets a directory be opened for reading and refuses the read, so the place printed is
    // that of a read, not of the open. The number is padded to three digits.
    EXPECT_EQ(r.status, 21);
    EXPECT_EQ(r.out, crlf({kBanner, "", "Runtime error 021 at 0001:0002."}));
}

TEST(KorvaProgram, RedirectAloneRepeatsTheBannerOnTheConsole) {
    TempFolder dir;
    dir.write("fixture.wad", fixtureWad());
    const ProcessResult r = korva(dir, {"fixture.wad", "/R", "/D1"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> expected = fixtureOutput(1);
    // The banner is printed once at the start and again when the empty name sends the report to
    // the console.
    expected.insert(expected.begin(), {kBanner, ""});
    EXPECT_EQ(r.out, crlf(expected));
}

TEST(KorvaProgram, AnEarlierReportFileKeepsItsBanner) {
    TempFolder dir;
    dir.write("fixture.wad", fixtureWad());
    const ProcessResult r = korva(dir, {"fixture.wad", "/Rfirst.txt", "/D1", "/Rsecond.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf({kBanner, ""}));
    // Each /R here opens its file and writes the banner at once; the report follows into the last
    // one named. The /D1 between them still applies to it.
    EXPECT_EQ(readWholeFile(dir / "first.txt"), crlf({kBanner, ""}));
    EXPECT_EQ(readWholeFile(dir / "second.txt"), crlf(fixtureOutput(1)));
}

// A report or standard output that cannot be written: the failure line,
// with the system's error number or 101, on the console.
struct OutputFailureCase {
    std::string label;
    std::vector<std::string> arguments;
    std::string standardOutput;  // a file for standard output, or "" for a pipe
    bool linuxOnly;              // Linux error numbers or devices
    int status;
    std::string out;
};

class OutputFailureTest : public testing::TestWithParam<OutputFailureCase> {};

TEST_P(OutputFailureTest, EndsWithTheFailureLine) {
    const OutputFailureCase& c = GetParam();
    // The skip depends on the case, so the others still run against the Windows build. The macro
    // expands to an if without an else, and the braces keep it to itself.
    if (c.linuxOnly) {
        LINUX_ONLY("Linux error numbers and devices; see WindowsBuild.Win32ErrorNumbers");
    }
    TempFolder dir;
    dir.write("fixture.wad", fixtureWad());
    const ProcessResult r = c.standardOutput.empty() ? korva(dir, c.arguments)
                                                     : runProcess(kKorva, c.arguments, dir.path(), c.standardOutput);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // The reason on standard error.
    if (!c.standardOutput.empty()) {
        // Standard output cannot carry its own failure line, so the reason is looked for on
        // standard error.
        EXPECT_TRUE(startsWith(r.err, "korva: standard output could not be written: ")) << r.err;
    }
}

// A report that cannot be created gives the system's number, here 2, ENOENT. One that opens but
// cannot be written gives 101 in place of the system's number, and so that case also runs against
// the Windows build. Standard output gives the system's number, 28.
INSTANTIATE_TEST_SUITE_P(Failures, OutputFailureTest,
                         testing::Values(OutputFailureCase{"reportIntoAMissingFolder",
                                                           {"fixture.wad", "/Rnowhere/out.txt"},
                                                           "",
                                                           true,
                                                           2,
                                                           crlf({kBanner, "", "Runtime error 002 at 0002:0002."})},
                                         OutputFailureCase{"reportOnAFullDevice",
                                                           {"fixture.wad", "/R/dev/full"},
                                                           "",
                                                           false,
                                                           101,
                                                           crlf({kBanner, "", "Runtime error 101 at 0002:0003."})},
                                         // ENOSPC, with nothing written.
                                         OutputFailureCase{
                                             "fullStandardOutput", {"fixture.wad"}, "/dev/full", true, 28, ""}),
                         [](const testing::TestParamInfo<OutputFailureCase>& info) { return info.param.label; });

// A WAD of 180 maps, whose /D5 report is far longer than the output buffer.
Bytes manyMapsWad() {
    WadBuilder b;
    const Bytes things = thingsLump({{1, 2, 0, 3004, 7}, {3, 4, 0, 2001, 7}, {5, 6, 0, 2011, 7}, {7, 8, 0, 39, 7}});
    for (char e = '1'; e <= '9'; ++e)
        for (char m = '1'; m <= '9'; ++m) b.marker(std::string{'E', e, 'M', m}).lump("THINGS", things);
    // The tens and units are made apart: 7 gives MAP07 and 42 gives MAP42. Above 99 the first
    // character would no longer be a digit. With the 81 maps from E1M1 to E9M9 these 99 make 180.
    for (int m = 1; m <= 99; ++m)
        b.marker(std::string{'M', 'A', 'P', static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)})
            .lump("THINGS", things);
    return b.build();
}

// A report file holds exactly what standard output would: a long one
// whole, across the output buffer's fills, and an existing longer file
// emptied first.
TEST(KorvaProgram, AReportFileHoldsExactlyTheReport) {
    TempFolder dir;
    dir.write("many.wad", manyMapsWad());
    for (const char* form : {"/D5", "/Ojson", "/Ocsv"}) {
        SCOPED_TRACE(form);
        const ProcessResult plain = korva(dir, {"many.wad", form});
        ASSERT_EQ(plain.status, 0);
        // Guards the test itself: a shorter output could fit in one fill of the buffer, and the
        // crossing from one fill to the next would go untested.
        ASSERT_GT(plain.out.size(), 64 * 1024u);
        // Longer than the report by 100000 bytes, so a file that was overwritten but not emptied
        // would end in x's and differ.
        dir.write("report.txt", Bytes(plain.out.size() + 100000, 'x'));
        const ProcessResult toFile = korva(dir, {"many.wad", form, "/Rreport.txt"});
        ASSERT_EQ(toFile.status, 0);
        EXPECT_EQ(readWholeFile(dir / "report.txt"), plain.out);
    }
}

TEST(KorvaProgram, AReportNamingTheWadFileIsRefused) {
    TempFolder dir;
    const Bytes wad = fixtureWad();
    dir.write("fixture.wad", wad);
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir / "fixture.wad", dir / "link.wad");
    // Five ways to the same file: the plain name, two with dots, a symbolic link and the full
    // path. A comparison of names would catch the first alone, so the files themselves have to be
    // compared. The folder sub must exist for its path to resolve on Linux.
    for (const std::string& name : std::vector<std::string>{"fixture.wad", "./fixture.wad", "sub/../fixture.wad",
                                                            "link.wad", (dir / "fixture.wad").string()}) {
        SCOPED_TRACE(name);
        const ProcessResult r = korva(dir, {"fixture.wad", "/Rfirst.txt", "/R" + name, "/D1"});
        EXPECT_EQ(r.status, 1);
        // The refusal names the file as typed and goes to the console, although first.txt was the
        // output until then.
        EXPECT_EQ(r.out, crlf({kBanner, "", "File " + name + " is the WAD file and is not overwritten."}));
        EXPECT_EQ(readWholeFile(dir / "first.txt"), crlf({kBanner, ""}));
        // A check made after opening the file for writing would come too late, with the WAD
        // already emptied.
        EXPECT_EQ(readWholeFile(dir / "fixture.wad"), std::string(wad.begin(), wad.end()));
    }
}

TEST(KorvaProgram, TheWadFileIsNeverWritten) {
    TempFolder dir;
    dir.write("fixture.wad", fixtureWad());
    struct stat before {};
    ASSERT_EQ(stat((dir / "fixture.wad").c_str(), &before), 0);
    // Without write permission an open for writing fails, except for root; the modification times
    // compared below cover that case too. chmod itself does not change them.
    chmod((dir / "fixture.wad").c_str(), 0444);
    const ProcessResult r = korva(dir, {"fixture.wad", "/D5", "/F3004"});
    EXPECT_EQ(r.status, 0);
    struct stat after {};
    ASSERT_EQ(stat((dir / "fixture.wad").c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST(KorvaProgram, TheMapFilterSelectsOneMapAndSilencesTheMapLines) {
    TempFolder dir;
    dir.write("two.wad", WadBuilder()
                             .marker("E1M1")
                             .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                             .marker("E1M2")
                             .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}, {0, 0, 0, 3001, 7}}))
                             .build());
    // The filter ignores case: e1m2 selects E1M2. The "Found map:" line is gone for both maps, and
    // so is the report for E1M1.
    const ProcessResult r = korva(dir, {"two.wad", "/Me1m2", "/D1"});
    EXPECT_EQ(r.out, crlf({kBanner, "", "WAD file used: TWO.WAD", "Number of lumps: 4", "",
                           "Analyzing things for E1M2 of TWO.WAD...", "", "GENERAL MAP INFORMATION",
                           "Total number of things on the map:   2", "Total number of monsters on the map: 2", ""}));
    const ProcessResult none = korva(dir, {"two.wad", "/MMAP1", "/D1"});
    EXPECT_EQ(none.out, crlf({kBanner, "", "WAD file used: TWO.WAD", "Number of lumps: 4", ""}));
    const ProcessResult cleared = korva(dir, {"two.wad", "/Me1m2", "/M", "/D1"});
    // A bare /M clears the filter, so both maps come back: each has a line for the map found, two
    // for the analysis and the four of level 1, which with the 5 of the header makes 19.
    EXPECT_EQ(splitLines(cleared.out).size(), 5u + 2 * (1 + 2 + 4));
}

TEST(KorvaProgram, AThingsLumpBeforeAnyMarkerHasAnEmptyMapName) {
    TempFolder dir;
    dir.write("early.wad", WadBuilder().lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}})).marker("MAP01").build());
    const ProcessResult r = korva(dir, {"early.wad", "/D1"});
    // With no marker yet the name is empty, hence two spaces in a row. Index 5 comes straight
    // after the header, as there is no "Found map:" line for this lump.
    EXPECT_EQ(splitLines(r.out).at(5), "Analyzing things for  of EARLY.WAD...");
    const ProcessResult filtered = korva(dir, {"early.wad", "/D1", "/MMAP01"});
    EXPECT_EQ(filtered.out, crlf({kBanner, "", "WAD file used: EARLY.WAD", "Number of lumps: 2", ""}));
}

TEST(KorvaProgram, ReportsStartRightAfterTheFindLines) {
    TempFolder dir;
    // The first imp has flags 0 and so appears on no skill: /F finds it all the same and the total
    // of things includes it, but the monsters number 1. The number after # is the place in the
    // lump, from 0, and coordinates are signed.
    dir.write(
        "find.wad",
        WadBuilder().marker("MAP01").lump("THINGS", thingsLump({{-5, 7, 0, 3001, 0}, {8, -9, 0, 3001, 7}})).build());
    const ProcessResult r = korva(dir, {"find.wad", "/F3001", "/D1"});
    EXPECT_EQ(r.out, crlf({kBanner, "", "WAD file used: FIND.WAD", "Number of lumps: 2", "", "Found map: MAP01",
                           "Analyzing things for MAP01 of FIND.WAD...", "", "Found item 3001 as #0 at X: -5 Y: 7", "",
                           "Found item 3001 as #1 at X: 8 Y: -9", "", "GENERAL MAP INFORMATION",
                           "Total number of things on the map:   2", "Total number of monsters on the map: 1", ""}));
}

TEST(KorvaProgram, EmptyMapAtTheDefaultLevelHasTwentyLines) {
    TempFolder dir;
    dir.write("empty.wad", WadBuilder().marker("MAP01").lump("THINGS").build());
    const ProcessResult r = korva(dir, {"empty.wad"});
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 8u + 20u);
    // The starting 100 health and 50 of ammo damage are there with no things on the map, so the
    // ratios are 0 / 100 and 0 / 50 and not divisions by zero.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()),
              (std::vector<std::string>{"GENERAL MAP INFORMATION",
                                        "Total number of things on the map:   0",
                                        "Total number of monsters on the map: 0",
                                        "",
                                        "GAMEPLAY MAP INFORMATION",
                                        "Total monster strength: 0",
                                        "Total ammo damage:      50",
                                        "Total health:           100",
                                        "Total armor:            0",
                                        "",
                                        "AMMO COUNTS",
                                        "Bullets:                0",
                                        "Shells:                 0",
                                        "Rockets:                0",
                                        "Cells:                  0",
                                        "",
                                        "DIFFICULTY ANALYSIS",
                                        "Hitpoints/Health ratio: 0.00000",
                                        "Hitpoints/Ammo ratio:   0.00000",
                                        ""}));
    const ProcessResult four = korva(dir, {"empty.wad", "/D4"});
    // Level 4 adds four headings with an empty line each, 8 lines, and level 5 two more, 4 lines:
    // headings stay when there is nothing to list.
    EXPECT_EQ(splitLines(four.out).size(), 8u + 28u);
    const ProcessResult five = korva(dir, {"empty.wad", "/D5"});
    EXPECT_EQ(splitLines(five.out).size(), 8u + 32u);
}

TEST(KorvaProgram, AZeroDenominatorPrintsInfiniteAndTheNextMapFollows) {
    TempFolder dir;
    dir.write("zero.wad", WadBuilder()
                              .marker("MAP01")
                              .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                              .marker("MAP02")
                              .lump("THINGS")
                              .build());
    // /I takes away the starting health and ammo, and an imp drops none, so MAP01 divides by zero.
    // MAP02 has 0 / 0, which prints 0.00000, not infinite.
    const ProcessResult r = korva(dir, {"zero.wad", "/I"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 5u + 2 * 23u);
    EXPECT_EQ(lines[5 + 20], "Hitpoints/Health ratio: infinite");
    EXPECT_EQ(lines[5 + 21], "Hitpoints/Ammo ratio:   infinite");
    EXPECT_EQ(lines[5 + 23 + 20], "Hitpoints/Health ratio: 0.00000");
}

TEST(KorvaProgram, EveryLineEndsInCrLf) {
    TempFolder dir;
    dir.write("fixture.wad", fixtureWad());
    const ProcessResult r = korva(dir, {"fixture.wad", "/D5"});
    size_t lineFeeds = 0;
    for (size_t i = 0; i < r.out.size(); ++i) {
        if (r.out[i] != '\n') continue;
        ++lineFeeds;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(r.out[i - 1], '\r');
    }
    // With no line feeds the loop would check nothing and pass.
    ASSERT_GT(lineFeeds, 10u);
    EXPECT_EQ(r.out.back(), '\n');
}

}  // namespace

namespace {

TEST(KorvaProgram, AClosedPipeEndsWithEpipeRatherThanASignal) {
    LINUX_ONLY("SIGPIPE and EPIPE (32) are Linux");
    TempFolder dir;
    WadBuilder builder;
    for (int map = 0; map < 2000; ++map) builder.marker("MAP01").lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}));
    dir.write("many.wad", builder.build());
    // The reader is gone before the output, far larger than a pipe holds, is written.
    const ProcessResult r =
        runProcess("/bin/bash", {"-c", kKorva + " many.wad /D5 | true; echo ${PIPESTATUS[0]}"}, dir.path());
    // PIPESTATUS[0] is the status of the program, not of true, and is why bash runs this and not
    // sh. Death by SIGPIPE would show as 128 + 13 = 141. The line ends in LF alone because echo
    // writes it.
    EXPECT_EQ(r.out, "32\n");  // EPIPE
    EXPECT_NE(r.err.find("standard output could not be written: Broken pipe.\r\n"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// A WAD that cannot seek fails at its open with ESPIPE, whatever its size,
// and the open of a FIFO never waits for a writer.
TEST(NonRegularInput, AFifoFailsAtItsOpenWithEspipe) {
    LINUX_ONLY("FIFOs and ESPIPE (29) are Linux; see WindowsBuild.Win32ErrorNumbers");
    TempFolder dir;
    // Nothing opens this FIFO for writing, so a blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo((dir / "p.wad").c_str(), 0600), 0);
    const ProcessResult r = korva(dir, {"p.wad", "/D5"});
    EXPECT_EQ(r.status, 29);
    EXPECT_EQ(r.out, crlf({kBanner, "", "Runtime error 029 at 0001:0001."}));
}

TEST(NonRegularInput, TalmorixFailsAtTheOpenOfAFifoToo) {
    LINUX_ONLY("FIFOs and ESPIPE (29) are Linux");
    TempFolder dir;
    ASSERT_EQ(mkfifo((dir / "p.wad").c_str(), 0600), 0);
    const ProcessResult r = runExecutable(talmorixExecutable(), {"p.wad"}, dir.path());
    EXPECT_EQ(r.status, 29);
    EXPECT_EQ(r.out,
              crlf({"TALMORIX 1.0 - secret sector finder for DOOM WAD files", "", "Runtime error 029 at 0001:0001."}));
}

TEST(NonRegularInput, APipeFailsAtItsOpenWhateverTheWadHolds) {
    LINUX_ONLY("/dev/stdin and ESPIPE (29) are Linux; see WindowsBuild.Win32ErrorNumbers");
    TempFolder dir;
    WadBuilder big;
    // Each map takes 10 bytes of things and two 16-byte directory entries, so 3000 maps come to
    // about 126000 bytes, more than the 64 KiB a Linux pipe holds by default; small.wad fits in it
    // whole.
    for (int map = 0; map < 3000; ++map) big.marker("MAP01").lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}));
    dir.write("small.wad", fixtureWad());
    dir.write("big.wad", big.build());
    for (const std::string name : {"small.wad", "big.wad"}) {
        SCOPED_TRACE(name);
        const ProcessResult r =
            runProcess("/bin/sh", {"-c", "cat " + name + " | " + kKorva + " /dev/stdin"}, dir.path());
        EXPECT_EQ(r.status, 29);
        EXPECT_EQ(r.out, crlf({kBanner, "", "Runtime error 029 at 0001:0001."}));
    }
}

TEST(NonRegularInput, DevZeroIsNoWadFile) {
    LINUX_ONLY("/dev/zero is a Linux device");
    TempFolder dir;
    const ProcessResult r = korva(dir, {"/dev/zero"});
    // Unlike a pipe, /dev/zero accepts a seek, so the open succeeds and the zeros are then refused
    // as a signature. The display name drops the folder.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf({kBanner, "", "File ZERO.WAD is not a valid WAD file."}));
}

Bytes manyMaps(int maps) {
    WadBuilder builder;
    for (int map = 0; map < maps; ++map) builder.marker("MAP01").lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}));
    return builder.build();
}

// A file-size limit makes the write fail with EFBIG rather than kill the
// program: 101 for a report file, 027 on standard output.
TEST(MachineLimits, AFileSizeLimitEndsInTheFailureLine) {
    LINUX_ONLY("ulimit -f, SIGXFSZ and EFBIG are Linux");
    TempFolder dir;
    dir.write("many.wad", manyMaps(50));
    // sh counts ulimit -f in blocks of 512 bytes, so 8 allows 4096. SIGXFSZ would by default kill
    // the program at that point. The console is a pipe, which has no such limit, so the failure
    // line still gets out.
    const ProcessResult report =
        runProcess("/bin/sh", {"-c", "ulimit -f 8; exec " + kKorva + " many.wad /D5 /Rfs.txt"}, dir.path());
    EXPECT_EQ(report.status, 101);
    EXPECT_EQ(report.out, crlf({kBanner, "", "Runtime error 101 at 0002:0003."}));
    EXPECT_EQ(std::filesystem::file_size(dir / "fs.txt"), 8u * 512);

    // No exec here: the shell has to live on to print the status. Now standard output is the
    // limited file, and the text checked below is the echo alone.
    const ProcessResult console =
        runProcess("/bin/sh", {"-c", "ulimit -f 8; " + kKorva + " many.wad /D5 > out.txt; echo $?"}, dir.path());
    EXPECT_EQ(console.out, "27\n");
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro under -fsanitize=address; the shadow memory of that sanitizer reserves far
// more address space than the limits below.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Under tight limits of address space the program either runs as usual or
// ends with ENOMEM's failure line and a report file of whole lines, never
// by a signal.  (Too tight a limit stops the loader, status 127, or the
// C++ runtime before main.)
TEST(MachineLimits, RunningOutOfMemoryEndsInTheFailureLine) {
    LINUX_ONLY("ulimit -v limits wine itself, not the program");
    if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limits leave";
    TempFolder dir;
    dir.write("many.wad", manyMaps(50));
    int outOfMemory = 0;
    // The limit, in KiB, at which memory runs out depends on the machine and its libraries, so the
    // test sweeps 81 limits from 4000 to 12000 instead of naming one.
    for (int limit = 4000; limit <= 12000; limit += 100) {
        SCOPED_TRACE("ulimit -v " + std::to_string(limit));
        // A report left by the previous limit would be taken for one of this run.
        std::filesystem::remove(dir / "ul.txt");
        const ProcessResult r = runProcess(
            "/bin/sh", {"-c", "ulimit -v " + std::to_string(limit) + "; exec " + kKorva + " many.wad /D1 /Rul.txt"},
            dir.path());
        if (r.status == 127) continue;
        // Just above the loader's limit the C++ runtime has no room left to
        // throw any exception at all (its emergency pool could not be made),
        // and ends the process itself before anything is written.
        if (r.err == "terminate called without an active exception\n" && r.out.empty()) continue;
        if (r.status == 0) {
            EXPECT_EQ(r.out, crlf({kBanner, ""}));
            continue;
        }
        EXPECT_EQ(r.status, 12);
        EXPECT_TRUE(r.err.empty() || r.err.ends_with("memory ran out.\r\n")) << r.err;
        ++outOfMemory;
        const std::vector<std::string> lines = splitLines(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Runtime error 012 at 0005:0001.");
        // Memory can run out before the report is created or before anything is written to it, so
        // a missing or empty file passes; any other must end with a whole line.
        if (std::filesystem::exists(dir / "ul.txt")) {
            const std::string report = readWholeFile(dir / "ul.txt");
            if (!report.empty()) {
                EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
            }
        }
    }
    // At least one limit must have led to the failure line, or the sweep would have shown nothing
    // about it.
    EXPECT_GT(outOfMemory, 0);
}

}  // namespace

namespace {

// The Windows build only: names in UTF-8 through UTF-16, the same file
// under another spelling, and the Win32 error numbers.
#define WINDOWS_ONLY() \
    if (!testingWindowsBuild()) GTEST_SKIP() << "for the Windows build only (KORVA_TEST_LAUNCHER)"

TEST(WindowsBuild, AUtf8FileName) {
    WINDOWS_ONLY();
    TempFolder dir;
    // The literal is split after \x9c because a hex escape takes every hex digit that follows, and
    // the b of bung is one.
    const std::string name =
        "\xc3\x9c"
        "bung-\xe6\x97\xa5\xe6\x9c\xac.wad";  // Übung-日本.wad
    dir.write(name, fixtureWad());
    const ProcessResult r = korva(dir, {name, "/D1"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_GT(lines.size(), 2u);
    // The ASCII letters are raised and the other bytes pass unchanged. The split is needed again,
    // as B is a hex digit too.
    EXPECT_EQ(lines[2],
              "WAD file used: \xc3\x9c"
              "BUNG-\xe6\x97\xa5\xe6\x9c\xac.WAD");
    const ProcessResult t = runExecutable(talmorixExecutable(), {name}, dir.path());
    EXPECT_EQ(splitLines(t.out)[2], "WAD file used: " + name);
    const ProcessResult report = korva(dir, {name, "/R\xe5\xa0\xb1\xe5\x91\x8a.txt", "/D1"});
    EXPECT_EQ(report.status, 0);
    const std::vector<std::string> reportLines = splitLines(readWholeFile(dir / "\xe5\xa0\xb1\xe5\x91\x8a.txt"));
    ASSERT_EQ(reportLines.size(), fixtureOutput(1).size());
    EXPECT_EQ(reportLines[2], lines[2]);
}

TEST(WindowsBuild, AReportNamingTheWadByAnotherSpellingIsRefused) {
    WINDOWS_ONLY();
    TempFolder dir;
    const Bytes wad = fixtureWad();
    dir.write("w.wad", wad);
    // The test makes no folder x: Win32 removes x\.. from the path as text before it opens the
    // file, so the spelling still resolves. The other two differ in case, which Windows file names
    // ignore.
    for (const std::string name : {".\\x\\..\\w.wad", "W.WAD", ".\\W.wad"}) {
        SCOPED_TRACE(name);
        const ProcessResult r = korva(dir, {"w.wad", "/R" + name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, crlf({kBanner, "", "File " + name + " is the WAD file and is not overwritten."}));
        EXPECT_EQ(readWholeFile(dir / "w.wad"), std::string(wad.begin(), wad.end()));
    }
}

TEST(WindowsBuild, Win32ErrorNumbers) {
    WINDOWS_ONLY();
    TempFolder dir;
    dir.write("fixture.wad", fixtureWad());
    std::filesystem::create_directory(dir / "folder.wad");
    // ERROR_PATH_NOT_FOUND for a report in a folder that does not exist.
    const ProcessResult missing = korva(dir, {"fixture.wad", "/Rnowhere\\out.txt"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.out, crlf({kBanner, "", "Runtime error 003 at 0002:0002."}));
    // A directory opens and fails at its first read: ERROR_INVALID_FUNCTION.
    const ProcessResult folder = korva(dir, {"folder.wad"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out, crlf({kBanner, "", "Runtime error 001 at 0001:0002."}));
    // A pipe cannot seek: ERROR_SEEK_ON_DEVICE at the open.
    const ProcessResult pipe =
        runProcess("/bin/sh", {"-c", "cat fixture.wad | " + launcher() + " " + kKorva + " /dev/stdin"}, dir.path());
    // The launcher is put in the command by hand, since here the shell and not the test kit starts
    // the program.
    EXPECT_EQ(pipe.status, 132);
    EXPECT_EQ(pipe.out, crlf({kBanner, "", "Runtime error 132 at 0001:0001."}));
}

}  // namespace
