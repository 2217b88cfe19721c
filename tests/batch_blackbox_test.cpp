// A batch (/B) of the real executables over a folder on disk: the folder
// walked (nested folders, names in any case, other files and a link to a
// folder passed over), a path that starts with '/', a name after "--",
// and the same output for every number of workers, which is the single
// runs joined.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testkit/Process.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;

namespace {

// Runs the built programs over a temporary folder and compares one batch run with separate runs of
// the same files. The fixture writes the tree anew for each test and lists in walked_ the paths
// the batch must visit, in order; batch() and single() then start a program from that folder. Text
// is compared byte for byte with the joined single runs, JSON element by element. This helper
// gives every WAD two maps, which the expected totals count on.
Bytes mapWad(uint16_t type, uint16_t special) {
    return WadBuilder()
        .marker("MAP01")
        .lump("THINGS", thingsLump({{0, 0, 0, type, 7}, {32, 32, 0, 2001, 7}}))
        .lump("SECTORS", sectorsLump({special, 9}))
        .marker("MAP02")
        .lump("THINGS", thingsLump({{0, 0, 0, 3004, 7}}))
        .lump("SECTORS", sectorsLump({9}))
        .build();
}

class BatchOnDisk : public testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp and keeps the test body from running, so the members left
        // empty are not read.
        if (testingWindowsBuild()) GTEST_SKIP() << "the folders and links of the POSIX build";
        namespace fs = std::filesystem;
        for (const char* folder : {"col/sub/deep", "other"}) fs::create_directories(folder_ / folder);
        folder_.write("col/A.WAD", mapWad(3001, 9));
        folder_.write("col/sub/b.Pk3", ZipBuilder().entry("maps/map05.wad", mapWad(3002, 0)).build());
        folder_.write("col/sub/deep/c.wad", mapWad(9, 9));
        folder_.write("col/z.zip", ZipBuilder().entry("root.wad", mapWad(3005, 9), 0).build());
        folder_.write("col/notes.txt", Bytes{'n', 'o'});
        const Bytes whole = mapWad(3001, 9);
        // A directory entry takes 16 bytes, so losing 30 removes the last entry and 14 bytes of
        // the one before.
        folder_.write("col/sub/damaged.wad", Bytes(whole.begin(), whole.end() - 30));
        folder_.write("other/o.wad", mapWad(3003, 9));
        // Were the link followed, o.wad would turn up a second time as col/link/o.wad, right after
        // col/A.WAD.
        fs::create_directory_symlink(folder_ / "other", folder_ / "col/link");
        absolute_ = (folder_ / "other/o.wad").string();
        // Byte order within each folder: 'A' sorts before 's' and 'z', and "damaged.wad" before
        // "deep" since 'a' is below 'e'.
        walked_ = {"col/A.WAD", "col/sub/b.Pk3", "col/sub/damaged.wad", "col/sub/deep/c.wad", "col/z.zip",
                   absolute_,   "/Omissing"};
    }

    ProcessResult batch(const std::string& program, const std::vector<std::string>& switches) const {
        std::vector<std::string> arguments = {"/B", "col", absolute_};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        // These go last: a switch placed after "--" would be read as an input.
        arguments.insert(arguments.end(), {"--", "/Omissing"});
        return runExecutable(program, arguments, folder_.path());
    }
    ProcessResult single(const std::string& program, const std::string& path,
                         const std::vector<std::string>& switches) const {
        std::vector<std::string> arguments = {path};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        return runExecutable(program, arguments, folder_.path());
    }

    TempFolder folder_;
    std::string absolute_;
    std::vector<std::string> walked_;  // the batch's files, in order
};

TEST_F(BatchOnDisk, TheTextIsTheSingleRunsJoinedForEveryNumberOfWorkers) {
    std::string expected;
    for (const std::string& path : walked_) {
        const ProcessResult one = single(korvaExecutable(), path, {"/D4"});
        // The first run supplies the banner with its empty line; the 4 is the length of the two
        // line ends. Later runs add just what follows theirs.
        if (expected.empty()) expected = one.out.substr(0, one.out.find("\r\n\r\n") + 4);
        expected += one.out.substr(one.out.find("\r\n\r\n") + 4);
    }
    // The damaged and the missing file fail; the other five hold two maps each, hence 10.
    expected += "Files analyzed: 7, failed: 2, maps: 10\r\n";
    for (const char* workers : {"/J1", "/J2", "/J3", "/J8"}) {
        SCOPED_TRACE(workers);
        const ProcessResult r = batch(korvaExecutable(), {"/D4", workers});
        EXPECT_EQ(r.out, expected);
        // The damaged file fails first: its status.
        EXPECT_EQ(r.status, 100);
    }
}

TEST_F(BatchOnDisk, TheJsonElementsAreTheSingleRunsDocuments) {
    for (const char* workers : {"/J1", "/J3", "/J8"}) {
        SCOPED_TRACE(workers);
        const ProcessResult r = batch(talmorixExecutable(), {"/Ojson", "/W", workers});
        // With false as the last argument, bad JSON gives a discarded value instead of an
        // exception, so the assertion can print the output.
        const auto document = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << r.out;
        ASSERT_EQ(document["files"].size(), walked_.size());
        // Stops before the last path, /Omissing, whose entry is checked by name below.
        for (size_t i = 0; i + 1 < walked_.size(); ++i)
            EXPECT_EQ(document["files"][i],
                      nlohmann::json::parse(single(talmorixExecutable(), walked_[i], {"/Ojson", "/W"}).out));
        EXPECT_EQ(document["files"].back()["wad"], "/Omissing");
        EXPECT_EQ(document["summary"], nlohmann::json({{"files", 7}, {"failed", 2}, {"maps", 10}}));
        EXPECT_EQ(r.status, 100);
        // Standard error has each file's messages, in order.
        const std::vector<std::string> err = splitLines(r.err);
        ASSERT_FALSE(err.empty());
        // The missing file is the last input, so its message must come last however the workers
        // finish.
        EXPECT_EQ(err.back(), "File /Omissing not found.");
    }
}

}  // namespace
