// Files cut short: each cut gives the lines of the whole file up to the
// cut, then the failure line of error 100, or the normal end where the cut
// does not matter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

using Program = std::function<int(const std::vector<std::string>&, wad::FileSystem&)>;

struct Outcome {
    int status;
    std::vector<std::string> lines;
};

Outcome runCut(const Program& program, const std::vector<std::string>& arguments, const Bytes& wad, size_t cut) {
    MemoryFileSystem fs;
    fs.addFile(arguments.front(), wad);
    fs.cutFile(arguments.front(), cut);
    const int status = program(arguments, fs);
    return {status, splitLines(fs.standardOutputText())};
}

// Checks every cut and returns how many of them failed.
size_t sweep(const Program& program, const std::vector<std::string>& arguments, const Bytes& wad,
             const std::vector<size_t>& cuts) {
    const Outcome whole = runCut(program, arguments, wad, wad.size());
    EXPECT_EQ(whole.status, 0);
    size_t failed = 0;
    size_t previousLines = 0;
    for (const size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Outcome r = runCut(program, arguments, wad, cut);
        if (r.status == 0) {
            EXPECT_EQ(r.lines, whole.lines);
            continue;
        }
        ++failed;
        EXPECT_EQ(r.status, 100);
        EXPECT_FALSE(r.lines.empty());
        if (r.lines.empty()) continue;
        EXPECT_TRUE(startsWith(r.lines.back(), "Runtime error 100 at ")) << r.lines.back();
        const size_t kept = r.lines.size() - 1;
        EXPECT_LE(kept, whole.lines.size());
        if (kept > whole.lines.size()) continue;
        EXPECT_TRUE(std::equal(r.lines.begin(), r.lines.begin() + static_cast<long>(kept), whole.lines.begin()));
        // A longer file never gives fewer lines.
        EXPECT_GE(kept, previousLines);
        previousLines = kept;
    }
    return failed;
}

std::vector<size_t> everyLength(size_t size) {
    std::vector<size_t> cuts;
    for (size_t n = 0; n < size; ++n) cuts.push_back(n);
    return cuts;
}

TEST(Truncation, EveryByteLengthOfASmallWad) {
    for (const bool directoryFirst : {false, true}) {
        SCOPED_TRACE(directoryFirst ? "directory first" : "directory last");
        const Bytes wad = twoMapWad(directoryFirst);
        // Every cut loses a byte that is read, so every cut fails; only korva
        // with the directory first never reads the last lump, a SECTORS lump.
        const size_t unread = directoryFirst ? 26 : 0;
        EXPECT_EQ(sweep(korva::runKorva, {"t.wad", "/D5", "/F3001"}, wad, everyLength(wad.size())),
                  wad.size() - unread);
        EXPECT_EQ(sweep(talmorix::runTalmorix, {"t.wad"}, wad, everyLength(wad.size())), wad.size());
    }
}

TEST(Truncation, TwoHundredCutsOfFreedoom2) {
    const std::string path = "/usr/share/games/doom/freedoom2.wad";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    std::ifstream in(path, std::ios::binary);
    const Bytes wad((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t lumps = wad[4] | wad[5] << 8 | wad[6] << 16 | static_cast<uint32_t>(wad[7]) << 24;
    const uint32_t directory = wad[8] | wad[9] << 8 | wad[10] << 16 | static_cast<uint32_t>(wad[11]) << 24;
    std::vector<size_t> cuts;
    for (size_t n = 0; n < 13; ++n) cuts.push_back(n);                                             // the header
    for (size_t n = 0; n < 40; ++n) cuts.push_back(12 + n * (directory - 12) / 40);                // the lumps' data
    for (size_t n = 0; n < 160; ++n) cuts.push_back(directory + n * (lumps * 16) / 160 + n % 16);  // the directory
    std::sort(cuts.begin(), cuts.end());
    EXPECT_EQ(sweep(korva::runKorva, {path, "/D5", "/F3004"}, wad, cuts), cuts.size());
    EXPECT_EQ(sweep(talmorix::runTalmorix, {path}, wad, cuts), cuts.size());
}

}  // namespace
