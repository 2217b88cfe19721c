// The inputs of a batch walked from its arguments over a file system in
// memory, whose listings come against the byte order: which names a folder
// gives, in which order, and how their paths are spelt.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "frame/BatchInputs.h"
#include "platform/PathNames.h"
#include "testkit/MemoryFileSystem.h"

namespace {

using wad::BatchInput;

// A tree of names: folders end in '/', links are "name -> target", the
// rest are files.
struct WalkCase {
    const char* name;
    std::vector<std::string> tree;
    std::string argument;
    std::vector<std::string> inputs;
};

void plant(wadtest::MemoryFileSystem& fs, const std::vector<std::string>& tree) {
    for (const std::string& name : tree) {
        if (const size_t arrow = name.find(" -> "); arrow != std::string::npos)
            fs.addLink(name.substr(0, arrow), name.substr(arrow + 4));
        else if (name.back() == '/')
            fs.addDirectory(name.substr(0, name.size() - 1));
        else
            fs.addFile(name, {});
    }
}

std::vector<std::string> pathsOf(const std::vector<BatchInput>& inputs) {
    std::vector<std::string> paths;
    for (const BatchInput& input : inputs) {
        EXPECT_EQ(input.error, 0) << input.path;
        paths.push_back(input.path);
    }
    return paths;
}

class BatchWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(BatchWalkTest, GivesTheFilesInOrder) {
    wadtest::MemoryFileSystem fs;
    plant(fs, GetParam().tree);
    std::vector<BatchInput> inputs;
    wad::collectBatchInputs(fs, GetParam().argument, inputs);
    EXPECT_EQ(pathsOf(inputs), GetParam().inputs);
}

const std::vector<std::string> kMixed = {"top/", "top/b/", "top/b/x.wad", "top/a.wad", "top/c.wad"};

INSTANTIATE_TEST_SUITE_P(
    Walks, BatchWalkTest,
    testing::Values(
        WalkCase{"AFileAsGiven", {"maps/", "maps/e1.wad"}, "maps/e1.wad", {"maps/e1.wad"}},
        WalkCase{"AFileOfAnyNameAsGiven", {"notes.txt"}, "notes.txt", {"notes.txt"}},
        WalkCase{"AMissingNameAsGiven", {}, "gone/x.wad", {"gone/x.wad"}},
        WalkCase{"TheKindsInAnyCase",
                 {"w/", "w/a.WAD", "w/b.Pk3", "w/c.pke", "w/d.ZIP", "w/e.txt", "w/f.wad.bak", "w/gwad", "w/.wad"},
                 "w/",
                 {"w/.wad", "w/a.WAD", "w/b.Pk3", "w/c.pke", "w/d.ZIP"}},
        // A folder's files come where its name falls among the files.
        WalkCase{"FoldersWhereTheirNamesFall", kMixed, "top/", {"top/a.wad", "top/b/x.wad", "top/c.wad"}},
        WalkCase{"ByteOrderNotCase",
                 {"t/", "t/b.wad", "t/B.wad", "t/a.wad", "t/_.wad", "t/\xc3\xa9.wad", "t/z.wad"},
                 "t/",
                 {"t/B.wad", "t/_.wad", "t/a.wad", "t/b.wad", "t/z.wad", "t/\xc3\xa9.wad"}},
        // The folder "a" before "a.wad", "a-b.wad" ('-' below '/') after
        // it: the names are compared, not the paths.
        WalkCase{"NamesNotPaths",
                 {"t/", "t/a/", "t/a/z.wad", "t/a.wad", "t/a-b.wad"},
                 "t/",
                 {"t/a/z.wad", "t/a-b.wad", "t/a.wad"}},
        WalkCase{"AllTheWayDown",
                 {"d/", "d/1/", "d/1/2/", "d/1/2/3/", "d/1/2/3/deep.pk3", "d/1/top.wad"},
                 "d/",
                 {"d/1/2/3/deep.pk3", "d/1/top.wad"}},
        WalkCase{"AnEmptyFolder", {"empty/"}, "empty/", {}},
        WalkCase{"JoinedOntoTheArgumentAsTyped", {"./top/", "./top/a.wad"}, "./top", {"./top/a.wad"}},
        WalkCase{"AnAbsoluteArgument", {"/srv/", "/srv/a.wad"}, "/srv", {"/srv/a.wad"}},
        // A link to a folder is not followed, one to a file is (when its
        // own name is of the kinds); a link that points nowhere is none.
        WalkCase{"LinksInsideTheWalk",
                 {"l/", "l/away -> far", "far/", "far/x.wad", "l/linked.wad -> far/x.wad", "l/other -> far/x.wad",
                  "l/dangling.wad -> nowhere", "l/folder.wad -> far"},
                 "l/",
                 {"l/linked.wad"}},
        // The argument itself is followed: the user named it.
        WalkCase{"AnArgumentThatLinksToAFolder", {"real/", "real/a.wad", "alias -> real"}, "alias/", {"alias/a.wad"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(BatchWalk, JoinsOntoTheArgumentWithTheSeparatorItHolds) {
    // Without a separator in the argument, the platform's own joins.
    const char own = wad::joiningSeparator("");
    wadtest::MemoryFileSystem fs;
    plant(fs, {"top/", "top/a.wad", "top/b.pk3"});
    std::vector<BatchInput> inputs;
    wad::collectBatchInputs(fs, "top", inputs);
    EXPECT_EQ(pathsOf(inputs),
              (std::vector<std::string>{std::string("top") + own + "a.wad", std::string("top") + own + "b.pk3"}));
}

TEST(BatchWalk, ArgumentsAppendInTheirOrder) {
    wadtest::MemoryFileSystem fs;
    plant(fs, kMixed);
    plant(fs, {"one.wad"});
    std::vector<BatchInput> inputs;
    for (const char* argument : {"top/c.wad", "top/", "one.wad", "top/"}) wad::collectBatchInputs(fs, argument, inputs);
    EXPECT_EQ(pathsOf(inputs), (std::vector<std::string>{"top/c.wad", "top/a.wad", "top/b/x.wad", "top/c.wad",
                                                         "one.wad", "top/a.wad", "top/b/x.wad", "top/c.wad"}));
}

TEST(BatchWalk, AFolderThatCannotBeListedIsAnInputWithItsError) {
    wadtest::MemoryFileSystem fs;
    plant(fs, {"top/", "top/a.wad", "top/b/", "top/b/hidden.wad", "top/c.wad"});
    fs.denyListing("top/b", EACCES);
    std::vector<BatchInput> inputs;
    wad::collectBatchInputs(fs, "top/", inputs);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].path, "top/a.wad");
    EXPECT_EQ(inputs[1].path, "top/b");
    EXPECT_EQ(inputs[1].error, EACCES);
    EXPECT_EQ(inputs[2].path, "top/c.wad");
    EXPECT_EQ(inputs[2].error, 0);

    std::vector<BatchInput> top;
    fs.denyListing("top", EIO);
    wad::collectBatchInputs(fs, "top/", top);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].path, "top/");
    EXPECT_EQ(top[0].error, EIO);
}

// A name whose kind the system cannot tell is an input, whose open then
// shows why it failed.
TEST(BatchWalk, ANameOfUnknownKindIsAnInput) {
    wadtest::MemoryFileSystem fs;
    plant(fs, {"top/", "top/a.wad"});
    fs.failCall(1, EACCES);
    std::vector<BatchInput> inputs;
    wad::collectBatchInputs(fs, "top", inputs);
    EXPECT_EQ(pathsOf(inputs), std::vector<std::string>{"top"});
}

struct ExistingCase {
    std::string argument;
    bool exists;
};

class ExistingPathTest : public testing::TestWithParam<ExistingCase> {};

TEST_P(ExistingPathTest, TellsAnInputFromASwitch) {
    wadtest::MemoryFileSystem fs;
    plant(fs, {"/home/", "/home/me/", "/home/me/maps/", "/home/me/maps/a.wad", "/D1x"});
    EXPECT_EQ(wad::namesExistingPath(fs, GetParam().argument), GetParam().exists) << GetParam().argument;
}

INSTANTIATE_TEST_SUITE_P(Arguments, ExistingPathTest,
                         testing::Values(ExistingCase{"/home/me/maps", true}, ExistingCase{"/home/me/maps/", true},
                                         ExistingCase{"/home/me/maps/a.wad", true}, ExistingCase{"/D1x", true},
                                         ExistingCase{"/D1", false}, ExistingCase{"/Ojson", false},
                                         ExistingCase{"/home/me/maps/b.wad", false}));

TEST(ExistingPath, ANameOfUnknownKindIsTakenForAnInput) {
    wadtest::MemoryFileSystem fs;
    fs.failCall(1, EACCES);
    EXPECT_TRUE(wad::namesExistingPath(fs, "/root/x.wad"));
}

// Folders nested far deeper than a walk by recursion could go: the one at
// the bottom holds one WAD.  Each folder's path is its parent's and "/d"
// below "r/", so the depth is known from the length alone.
class NestedFolders final : public wad::FileSystem {
public:
    explicit NestedFolders(size_t depth) : depth_(depth) {}
    int pathKind(const std::string& path, wad::PathKind& kind) override {
        kind = path == "r/" ? wad::PathKind::Folder : wad::PathKind::Missing;
        return 0;
    }
    int listFolder(const std::string& path, std::vector<wad::FolderEntry>& entries) override {
        const size_t depth = (path.size() - 1) / 2;
        entries.push_back(depth < depth_ ? wad::FolderEntry{"d", wad::PathKind::Folder}
                                         : wad::FolderEntry{"x.wad", wad::PathKind::File});
        ++listings;
        return 0;
    }
    int openInput(const std::string&, std::unique_ptr<wad::InputFile>&) override { return ENOSYS; }
    int createOutput(const std::string&, std::unique_ptr<wad::OutputFile>&) override { return ENOSYS; }
    int createFolder(const std::string&) override { return ENOSYS; }
    bool sameFile(const std::string&, const std::string&) override { return false; }
    int createTemporary(std::unique_ptr<wad::TemporaryFile>&) override { return ENOSYS; }
    wad::OutputFile& standardOutput() override { return memory_.standardOutput(); }
    wad::OutputFile& standardError() override { return memory_.standardError(); }

    size_t listings = 0;

private:
    size_t depth_;
    wadtest::MemoryFileSystem memory_;
};

TEST(BatchWalk, AHundredThousandNestedFolders) {
    constexpr size_t kDepth = 100000;
    NestedFolders fs(kDepth);
    std::vector<BatchInput> inputs;
    wad::collectBatchInputs(fs, "r/", inputs);
    EXPECT_EQ(fs.listings, kDepth + 1);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].path.size(), 1 + 2 * kDepth + 6);
    EXPECT_EQ(inputs[0].path.substr(inputs[0].path.size() - 8), "/d/x.wad");
}

}  // namespace
