// One very long word in a TEXTMAP (a number of 150 million digits, a key
// or a keyword of 50 million bytes), run through the executables: the
// output is that of the same map with a short word of the same kind and
// value, and memory stays flat, far below the word's length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testkit/Process.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

// A WAD of one UDMF map whose TEXTMAP is before + count bytes of fill +
// after, written in pieces, so that the test itself holds no copy of it.
void writeTextmapWad(const std::filesystem::path& path, const std::string& before, char fill, size_t count,
                     const std::string& after) {
    const uint64_t textSize = before.size() + count + after.size();
    ASSERT_LT(textSize, uint64_t{1} << 31);
    Bytes header = textLump("PWAD");
    putLe32(header, 3);
    putLe32(header, static_cast<uint32_t>(12 + textSize));
    Bytes directory;
    for (const auto& [name, position, size] :
         {std::tuple<const char*, uint32_t, uint64_t>{"MAP01", 0, 0}, {"TEXTMAP", 12, textSize}, {"ENDMAP", 0, 0}}) {
        putLe32(directory, position);
        putLe32(directory, static_cast<uint32_t>(size));
        const Bytes lumpName = lumpNameBytes(name);
        directory.insert(directory.end(), lumpName.begin(), lumpName.end());
    }
    std::ofstream out(path, std::ios::binary);
    const auto put = [&out](const void* data, size_t size) {
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    };
    put(header.data(), header.size());
    put(before.data(), before.size());
    const std::string piece(1 << 20, fill);
    for (size_t left = count; left > 0; left -= std::min(left, piece.size()))
        put(piece.data(), std::min(left, piece.size()));
    put(after.data(), after.size());
    put(directory.data(), directory.size());
    ASSERT_TRUE(out.good());
}

// The TEXTMAP before + the word + after; the word is start and count
// bytes of fill, and shortWord a word of the same kind and value.
struct LongWordRun {
    std::string label;
    std::string before;
    std::string start;
    char fill;
    size_t count;
    std::string after;
    std::string shortWord;
};

void PrintTo(const LongWordRun& c, std::ostream* os) { *os << c.label; }

class LongWordRunTest : public testing::TestWithParam<LongWordRun> {};

// Peak memory: under 8 MiB, or under the sanitizers, which have their own
// costs that grow with the program, 64 MiB (a reader that kept the word
// whole took 68 MiB for the key alone, on top of them).  Either way the long
// word costs no more than 4 MiB beside the short one.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kFlatKiB = 64 * 1024;
#else
constexpr long kFlatKiB = 8 * 1024;
#endif
constexpr long kLongWordKiB = 4 * 1024;

TEST_P(LongWordRunTest, SameOutputInFlatMemory) {
    const LongWordRun& c = GetParam();
    TempFolder longDir;
    TempFolder shortDir;
    writeTextmapWad(longDir / "l.wad", c.before + c.start, c.fill, c.count, c.after);
    writeTextmapWad(shortDir / "l.wad", c.before, c.fill, 0, c.shortWord + c.after);
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {korvaExecutable(), {"l.wad", "/F3004"}},
        {korvaExecutable(), {"l.wad", "/Ojson", "/Czdoom"}},
        {talmorixExecutable(), {"l.wad"}},
    };
    for (const auto& [program, arguments] : runs) {
        SCOPED_TRACE(program + " " + arguments.back());
        const ProcessResult expected = runExecutable(program, arguments, shortDir.path());
        const ProcessResult r = runExecutable(program, arguments, longDir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected.out);
        EXPECT_EQ(r.err, "");
        if (!testingWindowsBuild()) {
            EXPECT_LT(r.maxResidentKiB, kFlatKiB);
            EXPECT_LT(r.maxResidentKiB, expected.maxResidentKiB + kLongWordKiB);
        }
    }
}

const std::string kThing = "namespace = \"zdoom\";\nthing { type = 3004; skill4 = true; single = true; ";
const std::string kSector = "\nsector { special = 9; }\nsector { special = 1; }\n";

INSTANTIATE_TEST_SUITE_P(
    Words, LongWordRunTest,
    testing::Values(
        // 150 million 9s: no integer and no float, a keyword.
        LongWordRun{"digits", kThing + "x = ", "", '9', 150'000'000, "; y = 32; }" + kSector, "99999999999"},
        // -1.999...: -2 after every digit.
        LongWordRun{"float", kThing + "y = 32; x = ", "-1.", '9', 150'000'000, "; }" + kSector, "-2.0"},
        // Neither is a key that korva reads.
        LongWordRun{"key", kThing, "", 'k', 50'000'000, " = 5; x = 16; }" + kSector, "kk"},
        LongWordRun{"keyword", kThing + "x = 16; y = ", "", 'k', 50'000'000, "; }" + kSector, "kk"}),
    [](const testing::TestParamInfo<LongWordRun>& info) { return info.param.label; });

}  // namespace
