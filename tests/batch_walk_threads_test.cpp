// The walk of a batch's folders on several threads: whatever their number,
// the inputs are those of the walk on one, in the same order, with the
// folders that cannot be listed where they fall.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "frame/BatchInputs.h"
#include "platform/PathNames.h"
#include "testkit/MemoryFileSystem.h"

namespace {

using wad::BatchInput;

// Folders in folders, files between them in byte order, names of other
// kinds beside them, a folder that cannot be listed and one that is empty,
// and a long chain of folders one inside another.
void plantTree(wadtest::MemoryFileSystem& fs) {
    fs.addDirectory("top");
    for (int set = 0; set < 6; ++set) {
        const std::string setPath = "top/set" + std::to_string(set);
        fs.addDirectory(setPath);
        fs.addFile(setPath + ".wad", {});
        for (int part = 0; part < 5; ++part) {
            const std::string partPath = setPath + "/part" + std::to_string(part);
            fs.addDirectory(partPath);
            for (int file = 0; file < 4; ++file) {
                fs.addFile(partPath + "/f" + std::to_string(file) + ".wad", {});
                fs.addFile(partPath + "/g" + std::to_string(file) + ".PK3", {});
                fs.addFile(partPath + "/notes" + std::to_string(file) + ".txt", {});
            }
        }
    }
    fs.addDirectory("top/set3/part2/locked");
    fs.addFile("top/set3/part2/locked/hidden.wad", {});
    fs.denyListing("top/set3/part2/locked", EACCES);
    fs.addDirectory("top/empty");
    std::string deep = "top/deep";
    for (int depth = 0; depth < 200; ++depth) {
        fs.addDirectory(deep);
        fs.addFile(deep + "/d.zip", {});
        deep += "/n";
    }
}

std::vector<BatchInput> walked(size_t threads) {
    wadtest::MemoryFileSystem fs;
    plantTree(fs);
    std::vector<BatchInput> inputs;
    wad::collectBatchInputs(fs, "top/", inputs, threads);
    return inputs;
}

class BatchWalkThreadsTest : public testing::TestWithParam<size_t> {};

TEST_P(BatchWalkThreadsTest, GivesTheInputsOfOneThreadInTheirOrder) {
    const std::vector<BatchInput> one = walked(1);
    // 200 in the chain, 6 beside the sets, 6 * 5 * 8 in the parts, and the
    // folder that cannot be listed.
    ASSERT_EQ(one.size(), 200u + 6 + 240 + 1);
    EXPECT_EQ(one.front().path, "top/deep/d.zip");
    EXPECT_EQ(one[200].path, "top/set0/part0/f0.wad");
    const std::vector<BatchInput> many = walked(GetParam());
    ASSERT_EQ(many.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(many[i].path, one[i].path);
        EXPECT_EQ(many[i].error, one[i].error);
    }
    size_t locked = 0;
    for (const BatchInput& input : many)
        if (input.error != 0) {
            EXPECT_EQ(input.path, "top/set3/part2/locked");
            EXPECT_EQ(input.error, EACCES);
            ++locked;
        }
    EXPECT_EQ(locked, 1u);
}

INSTANTIATE_TEST_SUITE_P(Threads, BatchWalkThreadsTest, testing::Values(2, 3, 8, 32));

// A folder alone, and one with no folder in it, need no other thread.
TEST(BatchWalkThreads, AFlatFolderOrAFileIsTheSame) {
    for (const size_t threads : {1u, 8u}) {
        wadtest::MemoryFileSystem fs;
        fs.addDirectory("flat");
        fs.addFile("flat/b.wad", {});
        fs.addFile("flat/a.wad", {});
        fs.addFile("one.wad", {});
        std::vector<BatchInput> inputs;
        wad::collectBatchInputs(fs, "flat", inputs, threads);
        wad::collectBatchInputs(fs, "one.wad", inputs, threads);
        ASSERT_EQ(inputs.size(), 3u);
        // Joined with the platform's own separator, as the argument has none.
        const char separator = wad::joiningSeparator("flat");
        EXPECT_EQ(inputs[0].path, wad::joinedPath("flat", separator, "a.wad"));
        EXPECT_EQ(inputs[1].path, wad::joinedPath("flat", separator, "b.wad"));
        EXPECT_EQ(inputs[2].path, "one.wad");
    }
}

}  // namespace
