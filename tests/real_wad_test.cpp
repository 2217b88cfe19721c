// Both programs over the real WAD files of Debian's freedoom and freedm
// packages, when they are installed.  The map list is checked against a
// directory read of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "testkit/Process.h"
#include "testkit/TestText.h"

using namespace wadtest;

namespace {

// Ends in a slash because SetUp appends the file name to it directly.
const std::string kDoomFolder = "/usr/share/games/doom/";

// What the programs' output is compared with. A THINGS lump ahead of any marker is entered under
// an empty name, and two THINGS lumps after one marker enter that map twice, so mapsWithThings
// need not match maps in length.
struct DirectoryScan {
    std::vector<std::string> maps;            // every marker, in order
    std::vector<std::string> mapsWithThings;  // the map of every THINGS lump
    size_t sectorsLumps = 0;
};

// Puts the bytes together lowest first, whatever the byte order of the host: 01 02 00 00 gives
// 513. The top byte is cast before its shift because a value of 128 or more shifted by 24 does not
// fit in a signed int.
uint32_t le32(const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }

// Reads the count of lumps at byte 4 of the header and the directory's offset at byte 8, then
// walks the 16-byte entries in order, remembering the latest marker. The file has to exist, which
// SetUp makes sure of.
DirectoryScan scan(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[12];
    in.read(reinterpret_cast<char*>(header), 12);
    const uint32_t count = le32(header + 4);
    in.seekg(le32(header + 8));
    DirectoryScan result;
    std::string map;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char entry[16];
        in.read(reinterpret_cast<char*>(entry), 16);
        // Holds all eight bytes with their zero padding, so the comparisons below test the whole
        // field. A name of eight characters has no zero, and text then keeps all of it.
        const std::string name(reinterpret_cast<char*>(entry + 8), 8);
        const std::string text = name.substr(0, name.find('\0'));
        // The padding settles the length: "E1M1" followed by four zeros matches, "E1M10" does not.
        // The characters at the two number places are not checked, here or in the MAP form.
        const bool episode = name[0] == 'E' && name[2] == 'M' && name.substr(4) == std::string(4, '\0');
        const bool numbered = name.compare(0, 3, "MAP") == 0 && name.substr(5) == std::string(3, '\0');
        if (episode || numbered) {
            map = text;
            result.maps.push_back(map);
        } else if (name == std::string("THINGS\0\0", 8)) {
            // A lump belongs to the last marker before it, as the directory itself names no map.
            result.mapsWithThings.push_back(map);
        } else if (name == std::string("SECTORS\0", 8)) {
            ++result.sectorsLumps;
        }
    }
    return result;
}

// Gives the rest of each line that starts with prefix, in order, with suffix cut off where it is
// there. "Analyzing things for MAP01 of FREEDOOM.WAD..." becomes "MAP01". A line without the
// suffix is kept whole, so that a wrong ending shows up as a difference in the comparison.
std::vector<std::string> linesAfter(const std::string& output, const std::string& prefix, const std::string& suffix) {
    std::vector<std::string> found;
    for (const std::string& line : splitLines(output)) {
        if (!startsWith(line, prefix)) continue;
        std::string rest = line.substr(prefix.size());
        if (!suffix.empty() && rest.size() >= suffix.size() &&
            rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) == 0)
            rest.resize(rest.size() - suffix.size());
        found.push_back(rest);
    }
    return found;
}

// Each test runs on one installed WAD and takes its state before and after, so every test here
// also checks that the programs leave their input alone.
class RealWadTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        path_ = kDoomFolder + GetParam();
        if (!std::filesystem::exists(path_)) GTEST_SKIP() << path_ << " is not installed";
        stat(path_.c_str(), &before_);
        bytes_ = readWholeFile(path_);
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when there is nothing to compare.
        if (bytes_.empty()) return;
        struct stat after {};
        stat(path_.c_str(), &after);
        EXPECT_EQ(after.st_mtim.tv_sec, before_.st_mtim.tv_sec);
        // The nanoseconds catch a rewrite within the same second, even one with the same bytes.
        EXPECT_EQ(after.st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
        // Compared inside EXPECT_TRUE so that a failure does not print two whole WAD files.
        EXPECT_TRUE(readWholeFile(path_) == bytes_) << "the WAD file changed";
    }
    std::string path_;
    std::string bytes_;
    struct stat before_ {};
    TempFolder dir_;
};

TEST_P(RealWadTest, KorvaReportsEveryMapWithEverySetOfSwitches) {
    const DirectoryScan directory = scan(path_);
    // With an empty list, a program that found no maps would pass.
    ASSERT_FALSE(directory.maps.empty());
    std::string displayName = GetParam().substr(0, GetParam().find('.'));
    for (char& c : displayName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<std::vector<std::string>> switchSets = {
        {"/D1"}, {"/D2"}, {"/D3"}, {"/D4"}, {"/D5"}, {"/S", "/N", "/A", "/I", "/P0", "/D5"}, {"/F3001", "/D5", "/P50"}};
    for (const auto& switches : switchSets) {
        std::vector<std::string> arguments = {path_};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        SCOPED_TRACE(switches.front());
        const ProcessResult r = runExecutable(korvaExecutable(), arguments, dir_.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(linesAfter(r.out, "Found map: ", ""), directory.maps);
        // The name is cut to eight characters before the extension: freedoom1.wad is expected as
        // FREEDOOM.WAD, freedm.wad as FREEDM.WAD.
        EXPECT_EQ(linesAfter(r.out, "Analyzing things for ", " of " + displayName.substr(0, 8) + ".WAD..."),
                  directory.mapsWithThings);
        EXPECT_EQ(linesAfter(r.out, "GENERAL MAP INFORMATION", "").size(), directory.mapsWithThings.size());
        EXPECT_EQ(linesAfter(r.out, "Runtime error", "").size(), 0u);
    }
    // One map alone, through a report file.
    const std::string& last = directory.mapsWithThings.back();
    // The last map with things, so the maps before it have to be passed over. The report then has
    // one analysis and no "Found map" lines.
    const ProcessResult one =
        runExecutable(korvaExecutable(), {path_, "/M" + last, "/D5", "/Rreport.txt"}, dir_.path());
    EXPECT_EQ(one.status, 0);
    const std::string report = readWholeFile(dir_ / "report.txt");
    EXPECT_EQ(linesAfter(report, "Analyzing things for ", "").size(), 1u);
    EXPECT_EQ(linesAfter(report, "Found map: ", "").size(), 0u);
}

TEST_P(RealWadTest, TalmorixListsSecretSectors) {
    const DirectoryScan directory = scan(path_);
    const ProcessResult r = runExecutable(talmorixExecutable(), {path_}, dir_.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(linesAfter(r.out, "Found map: ", ""), directory.maps);
    EXPECT_EQ(linesAfter(r.out, "Finding secrets for ", "").size(), directory.sectorsLumps);
    // A number line under some "Secret sectors:" heading.
    const std::vector<std::string> lines = splitLines(r.out);
    size_t secrets = 0;
    // Counts the lines made of digits alone.
    for (const std::string& line : lines)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ++secrets;
    if (GetParam() != "freedm.wad") {
        EXPECT_GT(secrets, 0u);
    }
}

// Under every rule: talmorix's secrets with their centres, and korva's
// secrets of skill 4 the same number (Freedoom has no secret things); a
// rule that finds more never finds fewer.
TEST_P(RealWadTest, EveryRuleCountsTheSameSecretsInBothPrograms) {
    const DirectoryScan directory = scan(path_);
    size_t previous = 0;
    // The order matters: each rule's total must be at least the one before it, starting from 0.
    for (const std::string rule : {"doom", "boom", "zdoom"}) {
        SCOPED_TRACE(rule);
        const ProcessResult secrets = runExecutable(talmorixExecutable(), {path_, "/Ojson", "/C" + rule}, dir_.path());
        // Stops here on a failed run, whose output might not parse as JSON.
        ASSERT_EQ(secrets.status, 0);
        EXPECT_EQ(secrets.err, "");
        const nlohmann::json found = nlohmann::json::parse(secrets.out);
        EXPECT_EQ(found["rule"], rule);
        const ProcessResult things = runExecutable(korvaExecutable(), {path_, "/Ojson", "/C" + rule}, dir_.path());
        ASSERT_EQ(things.status, 0);
        const nlohmann::json counted = nlohmann::json::parse(things.out);
        std::map<std::string, size_t> perMap;
        size_t total = 0, located = 0;
        for (const auto& map : found["maps"]) {
            perMap[map["map"].get<std::string>()] = map["secrets"].size();
            total += map["secrets"].size();
            // Adds one for each secret whose x is a number.
            for (const auto& secret : map["secrets"]) located += secret["x"].is_number();
        }
        EXPECT_EQ(located, total);  // every secret sector of these maps has lines
        EXPECT_GE(total, previous);
        previous = total;
        for (const auto& map : counted["maps"]) {
            SCOPED_TRACE(map["map"].get<std::string>());
            // Index 3 is skill 4. A map missing from talmorix's list reads as 0 in perMap, so
            // korva must count none for it.
            EXPECT_EQ(map["skills"][3]["secrets"].get<size_t>(), perMap[map["map"].get<std::string>()]);
        }
        // The text with /W and /T.
        const ProcessResult where = runExecutable(talmorixExecutable(), {path_, "/W", "/C" + rule}, dir_.path());
        EXPECT_EQ(where.status, 0);
        EXPECT_EQ(linesAfter(where.out, "Found map: ", ""), directory.maps);
        const ProcessResult tallied = runExecutable(korvaExecutable(), {path_, "/T", "/C" + rule}, dir_.path());
        EXPECT_EQ(tallied.status, 0);
        EXPECT_EQ(linesAfter(tallied.out, "Secrets counted:", "").size(), directory.mapsWithThings.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Freedoom, RealWadTest, testing::Values("freedoom1.wad", "freedoom2.wad", "freedm.wad"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the extension with its dot is dropped.
                             return info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
