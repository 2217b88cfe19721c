// The file system in memory as the tests of a batch use it: folders and
// links as data, temporary files that hold their bytes and go, and the
// failures it injects into them.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "testkit/MemoryFileSystem.h"

namespace {

using wad::PathKind;

// Listing and lookup treat a link differently: listFolder names top/alias without following it, so
// its kind is Other, while pathKind and openInput follow it even in the middle of a path.
TEST(MemoryFolders, KindsAndListingsWithLinks) {
    wadtest::MemoryFileSystem fs;
    fs.addDirectory("top");
    fs.addDirectory("top/sub");
    fs.addFile("top/a.wad", {1});
    fs.addFile("top/sub/deep.wad", {2});
    fs.addLink("top/alias", "top/sub");
    fs.addLink("loop", "loop");
    std::vector<wad::FolderEntry> entries;
    ASSERT_EQ(fs.listFolder("top/", entries), 0);
    // Only the folder's own entries, never those further down.
    ASSERT_EQ(entries.size(), 3u);
    for (const wad::FolderEntry& entry : entries)
        EXPECT_EQ(entry.kind, entry.name == "a.wad" ? PathKind::File
                              : entry.name == "sub" ? PathKind::Folder
                                                    : PathKind::Other)
            << entry.name;
    PathKind kind = PathKind::Missing;
    EXPECT_EQ(fs.pathKind("top/alias", kind), 0);
    EXPECT_EQ(kind, PathKind::Folder);
    EXPECT_EQ(fs.pathKind("top/alias/deep.wad", kind), 0);
    EXPECT_EQ(kind, PathKind::File);
    // A link to itself never resolves, so the lookup has to end with ELOOP.
    EXPECT_EQ(fs.pathKind("loop", kind), ELOOP);
    std::unique_ptr<wad::InputFile> file;
    ASSERT_EQ(fs.openInput("top/alias/deep.wad", file), 0);
    uint8_t byte = 0;
    EXPECT_EQ(file->read(&byte, 1), 1);
    // The byte 2 proves that the path through the link reached deep.wad, since a.wad holds 1.
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(fs.listFolder("top/a.wad", entries), ENOTDIR);
    EXPECT_EQ(fs.listFolder("none", entries), ENOENT);
}

TEST(MemoryFolders, TemporaryFilesHoldTheirBytesAndGo) {
    wadtest::MemoryFileSystem fs;
    fs.limitTemporaries(5);
    std::unique_ptr<wad::TemporaryFile> file;
    ASSERT_EQ(fs.createTemporary(file), 0);
    EXPECT_EQ(fs.liveTemporaries(), 1u);
    const uint8_t text[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    // With room for 5 bytes, a write of 6 is cut to 5 without an error; only the next write,
    // finding no room, gives -ENOSPC.
    EXPECT_EQ(file->write(text, 6), 5);
    EXPECT_EQ(file->write(text + 5, 1), -ENOSPC);
    ASSERT_EQ(file->rewind(), 0);
    uint8_t back[8] = {};
    EXPECT_EQ(file->read(back, sizeof back), 5);
    EXPECT_EQ(std::string(back, back + 5), "abcde");
    EXPECT_EQ(file->read(back, sizeof back), 0);
    EXPECT_EQ(file->close(), 0);
    EXPECT_EQ(fs.liveTemporaries(), 0u);
    ASSERT_EQ(fs.createTemporary(file), 0);
    // Destroying a file that was not closed must release it too.
    file.reset();
    EXPECT_EQ(fs.liveTemporaries(), 0u);
}

TEST(MemoryFolders, EveryCallCanFail) {
    wadtest::MemoryFileSystem fs;
    fs.addDirectory("top");
    std::vector<wad::FolderEntry> entries;
    PathKind kind = PathKind::Folder;
    std::unique_ptr<wad::TemporaryFile> file;
    // The number counts calls over the whole life of fs, failed ones included, but not
    // addDirectory: list is 1, kind 2, the two createTemporary calls 3 and 4, write 5.
    fs.failCall(1, EIO);
    EXPECT_EQ(fs.listFolder("top", entries), EIO);
    fs.failCall(2, EACCES);
    EXPECT_EQ(fs.pathKind("top", kind), EACCES);
    fs.failCall(3, ENOSPC);
    EXPECT_EQ(fs.createTemporary(file), ENOSPC);
    fs.failCall(5, EIO);
    ASSERT_EQ(fs.createTemporary(file), 0);
    const uint8_t byte = 1;
    // A file's write returns its error negated, as a positive result is a byte count; the calls on
    // fs return errno itself.
    EXPECT_EQ(file->write(&byte, 1), -EIO);
    EXPECT_EQ(fs.callLog(), (std::vector<std::string>{"list top", "kind top", "temporary <temporary>",
                                                      "temporary <temporary>", "write <temporary>"}));
}

}  // namespace
