// The platform's file layer on a real folder: what a listing gives and
// what a name denotes, with links to folders and files; a folder that
// cannot be listed; temporary files written, read back and gone; and the
// inputs of a batch walked over it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "frame/BatchInputs.h"
#include "platform/FileSystem.h"

namespace fs = std::filesystem;

namespace {

using wad::PathKind;

// A folder of its own under the system's temporary folder, removed at the end.
class RealFolder {
public:
    // Tries names until one is free. create_directory returns false for a folder that already
    // exists, so a suffix of -0 that is taken leads to -1, and the test never shares a folder left
    // by another run. Any other error throws out of the constructor.
    RealFolder() {
        const fs::path base = fs::temp_directory_path();
        for (unsigned n = 0;; ++n) {
            root_ = base / ("korva-listing-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                            std::to_string(n));
            if (fs::create_directory(root_)) break;
        }
    }
    // The permission test leaves a subfolder "closed" with no rights at all, which remove_all
    // could not look into, so its rights come back first. In the other tests that folder does not
    // exist and the error is ignored, as a destructor must not throw.
    ~RealFolder() {
        std::error_code ignored;
        fs::permissions(root_ / "closed", fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }
    std::string operator/(const std::string& name) const { return (root_ / name).string(); }
    // The parent folder must already exist, so folder() comes before a file inside it. The stream
    // is a temporary, so the text is flushed and the file closed by the end of the statement.
    void file(const std::string& name, const std::string& text = "PWAD") const {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    void folder(const std::string& name) const { fs::create_directories(root_ / name); }
    // False where the system makes no symbolic links (Windows without the right).
    bool link(const std::string& name, const std::string& target, bool toFolder) const {
        std::error_code error;
        // Windows keeps links to folders and links to files apart, so the caller says which one it
        // wants. The target is not checked, which lets a test make a dangling link.
        if (toFolder)
            fs::create_directory_symlink(root_ / target, root_ / name, error);
        else
            fs::create_symlink(root_ / target, root_ / name, error);
        return !error;
    }

private:
    fs::path root_;
};

// The map puts the entries in name order, so the tests do not depend on the order the system lists
// them in. emplace reports false for a name already present, so an entry given twice fails the
// test instead of vanishing in the map.
std::map<std::string, PathKind> listing(wad::FileSystem& files, const std::string& path) {
    std::vector<wad::FolderEntry> entries;
    EXPECT_EQ(files.listFolder(path, entries), 0);
    std::map<std::string, PathKind> byName;
    for (const wad::FolderEntry& entry : entries) EXPECT_TRUE(byName.emplace(entry.name, entry.kind).second);
    return byName;
}

PathKind kindOf(wad::FileSystem& files, const std::string& path) {
    // Starts as a kind that no caller expects, so a call that returns 0 without setting the kind
    // is noticed.
    PathKind kind = PathKind::Other;
    EXPECT_EQ(files.pathKind(path, kind), 0) << path;
    return kind;
}

TEST(FolderListing, GivesFilesAndFolders) {
    RealFolder folder;
    folder.folder("sub");
    folder.file("a.wad");
    folder.file("notes.txt");
    folder.file("sub/inner.wad");
    const auto files = wad::makePlatformFileSystem();
    EXPECT_EQ(listing(*files, folder.root().string()),
              (std::map<std::string, PathKind>{
                  {"a.wad", PathKind::File}, {"notes.txt", PathKind::File}, {"sub", PathKind::Folder}}));
    EXPECT_EQ(listing(*files, folder / "sub"), (std::map<std::string, PathKind>{{"inner.wad", PathKind::File}}));
    // A path that already ends in a slash must list the same folder.
    EXPECT_TRUE(listing(*files, folder.root().string() + "/sub/").count("inner.wad"));

    EXPECT_EQ(kindOf(*files, folder / "a.wad"), PathKind::File);
    EXPECT_EQ(kindOf(*files, folder / "sub"), PathKind::Folder);
    EXPECT_EQ(kindOf(*files, folder / "missing.wad"), PathKind::Missing);
    // A name under a file is missing too, not a failure.
    EXPECT_EQ(kindOf(*files, folder / "a.wad/x"), PathKind::Missing);
}

TEST(FolderListing, AListingOfNoFolderFails) {
    RealFolder folder;
    folder.file("a.wad");
    const auto files = wad::makePlatformFileSystem();
    std::vector<wad::FolderEntry> entries;
    EXPECT_NE(files->listFolder(folder / "a.wad", entries), 0);
    EXPECT_NE(files->listFolder(folder / "missing", entries), 0);
    // Checked after both failed calls: neither may leave entries behind.
    EXPECT_TRUE(entries.empty());
}

TEST(FolderListing, LinksAreOtherInAListingAndFollowedByKind) {
    RealFolder folder;
    folder.folder("far");
    folder.file("far/x.wad");
    if (!folder.link("to-folder", "far", true) || !folder.link("to-file.wad", "far/x.wad", false) ||
        !folder.link("dangling.wad", "nowhere", false))
        GTEST_SKIP() << "no symbolic links here";
    const auto files = wad::makePlatformFileSystem();
    // The listing does not look through a link, so all three links come out as Other, whatever
    // they point to. pathKind below does follow them, and so finds a folder, a file and nothing.
    EXPECT_EQ(listing(*files, folder.root().string()),
              (std::map<std::string, PathKind>{{"dangling.wad", PathKind::Other},
                                               {"far", PathKind::Folder},
                                               {"to-file.wad", PathKind::Other},
                                               {"to-folder", PathKind::Other}}));
    EXPECT_EQ(kindOf(*files, folder / "to-folder"), PathKind::Folder);
    EXPECT_EQ(kindOf(*files, folder / "to-file.wad"), PathKind::File);
    EXPECT_EQ(kindOf(*files, folder / "dangling.wad"), PathKind::Missing);

    // The walk: the link to the file is taken, the one to the folder and
    // the dangling one are not; named as an argument, the link to the
    // folder is walked.
    std::vector<wad::BatchInput> inputs;
    // Both calls append to the same vector. The first gives far/x.wad and to-file.wad, the second
    // to-folder/x.wad, three in all, although they are one file on disk: inputs are kept by path,
    // not by the file they lead to. The trailing slash here must not turn into a double one in the
    // paths.
    wad::collectBatchInputs(*files, folder.root().string() + "/", inputs);
    wad::collectBatchInputs(*files, folder.root().string() + "/to-folder", inputs);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].path, folder.root().string() + "/far/x.wad");
    EXPECT_EQ(inputs[1].path, folder.root().string() + "/to-file.wad");
    EXPECT_EQ(inputs[2].path, folder.root().string() + "/to-folder/x.wad");
}

#ifndef _WIN32
// Read permission stops no superuser, so as the superuser the listing is
// made as another user for the while.
TEST(FolderListing, AFolderWithoutReadPermission) {
    RealFolder folder;
    folder.folder("closed");
    folder.file("closed/x.wad");
    folder.file("open.wad");
    ASSERT_EQ(::chmod((folder / "closed").c_str(), 0), 0);
    const bool superuser = ::geteuid() == 0;
    if (superuser) {
        // Only the effective user changes, so the process can still go back to user 0 afterwards.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const auto files = wad::makePlatformFileSystem();
    std::vector<wad::FolderEntry> entries;
    // The results are only stored while the user is switched. An ASSERT that returned from here
    // would leave the rest of the test program running as the other user, so the checks wait until
    // the switch back.
    const int listed = files->listFolder(folder / "closed", entries);
    std::vector<wad::BatchInput> inputs;
    wad::collectBatchInputs(*files, folder.root().string(), inputs);
    if (superuser) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(listed, EACCES);
    // The folder that cannot be listed becomes an input of its own that carries the error, and the
    // walk goes on to open.wad beside it.
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].path, folder / "closed");
    EXPECT_EQ(inputs[0].error, EACCES);
    EXPECT_EQ(inputs[1].path, folder / "open.wad");
    EXPECT_EQ(inputs[1].error, 0);
}
#endif

// The system's temporary folder pointed at a folder of the test's own, so
// that what a temporary file leaves behind can be seen.
class TemporaryFolder {
public:
    // Each old value is copied into a string before the variable is set, since the pointer from
    // getenv may not outlive the change. A variable that was not set is kept as nullopt.
    explicit TemporaryFolder(const fs::path& path) {
        for (const char* name : kNames) {
            const char* was = std::getenv(name);
            saved_.emplace_back(name, was != nullptr ? std::optional<std::string>(was) : std::nullopt);
            set(name, path.string());
        }
    }
    ~TemporaryFolder() {
        for (const auto& [name, value] : saved_) set(name, value.value_or(""));
    }

private:
    // An empty value removes the variable on both branches: _putenv_s does so by its own rule, the
    // other branch by calling unsetenv.
    static void set(const char* name, const std::string& value) {
#ifdef _WIN32
        _putenv_s(name, value.c_str());
#else
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
#endif
    }
    static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Offers at most 1 MiB per call and goes on from wherever the last write stopped, so a short write
// is no failure. A result of 0 counts as one, because the loop would otherwise never end.
bool writeAll(wad::TemporaryFile& file, const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const long long put = file.write(bytes.data() + at, std::min<size_t>(bytes.size() - at, 1 << 20));
        if (put <= 0) return false;
        at += static_cast<size_t>(put);
    }
    return true;
}

// Reads up to 64 KiB at a time from the current position until a read gives 0, so callers rewind
// first. A negative result fails the test and returns the bytes read so far.
std::vector<uint8_t> readAll(wad::TemporaryFile& file) {
    std::vector<uint8_t> bytes, part(1 << 16);
    for (;;) {
        const long long got = file.read(part.data(), part.size());
        EXPECT_GE(got, 0);
        if (got <= 0) return bytes;
        bytes.insert(bytes.end(), part.begin(), part.begin() + got);
    }
}

// Repeatable bytes: the same size and seed give the same content, so a test can compare without
// keeping a copy elsewhere. The seed wraps at 32 bits, and the top byte is taken because the low
// bits of such a generator repeat after few steps. Seed 1 becomes 1015568748, whose top byte is
// 60.
std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

TEST(TemporaryFiles, ReadBackWhatWasWrittenAndGoneAfterClose) {
    RealFolder folder;
    // Must come after the RealFolder, which finds its own place through the same variables. Being
    // destroyed in reverse order, this one restores the environment before the folder is removed.
    const TemporaryFolder pointed(folder.root());
    const auto files = wad::makePlatformFileSystem();
    std::unique_ptr<wad::TemporaryFile> first, second;
    ASSERT_EQ(files->createTemporary(first), 0);
    ASSERT_EQ(files->createTemporary(second), 0);
    // Past any buffer of the layer or the system's cache of a write.
    const std::vector<uint8_t> big = pattern(24u << 20, 1), small = pattern(1000, 2);
    // Both files are written before either is read, so two temporaries that shared a name or
    // storage would show. The 24 MiB are compared with == inside EXPECT_TRUE, which keeps a
    // failure from printing them.
    ASSERT_TRUE(writeAll(*first, big));
    ASSERT_TRUE(writeAll(*second, small));
    ASSERT_EQ(first->rewind(), 0);
    EXPECT_TRUE(readAll(*first) == big);
    ASSERT_EQ(second->rewind(), 0);
    EXPECT_TRUE(readAll(*second) == small);
    // Read again from the start.
    ASSERT_EQ(second->rewind(), 0);
    EXPECT_TRUE(readAll(*second) == small);
    EXPECT_EQ(first->close(), 0);
    EXPECT_EQ(second->close(), 0);
    // Both objects still exist here, so it is close() that must have left nothing behind, not the
    // destructors.
    EXPECT_TRUE(fs::is_empty(folder.root()));
}

TEST(TemporaryFiles, AWriteAfterARewindGoesToTheEnd) {
    RealFolder folder;
    const TemporaryFolder pointed(folder.root());
    const auto files = wad::makePlatformFileSystem();
    std::unique_ptr<wad::TemporaryFile> file;
    ASSERT_EQ(files->createTemporary(file), 0);
    ASSERT_TRUE(writeAll(*file, {'a', 'b', 'c'}));
    ASSERT_EQ(file->rewind(), 0);
    // The rewind moves only where reading starts. Written at the start instead, these two bytes
    // would give "dec" rather than "abcde".
    ASSERT_TRUE(writeAll(*file, {'d', 'e'}));
    ASSERT_EQ(file->rewind(), 0);
    EXPECT_EQ(readAll(*file), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}));
}

TEST(TemporaryFiles, GoneWhenDestroyedUnclosed) {
    RealFolder folder;
    const TemporaryFolder pointed(folder.root());
    const auto files = wad::makePlatformFileSystem();
    {
        // The inner block ends the file's life before the folder is looked at, with no close()
        // called.
        std::unique_ptr<wad::TemporaryFile> file;
        ASSERT_EQ(files->createTemporary(file), 0);
        ASSERT_TRUE(writeAll(*file, pattern(4096, 3)));
    }
    EXPECT_TRUE(fs::is_empty(folder.root()));
}

// The batch calls the layer from several threads at once.
TEST(FolderListing, FromSeveralThreadsAtOnce) {
    RealFolder folder;
    for (int i = 0; i < 50; ++i) folder.file(std::to_string(i).append(".wad"));
    const auto files = wad::makePlatformFileSystem();
    // One slot per thread, so the counters need no lock; they are read only after every thread has
    // been joined.
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run. Everything else is
    // shared by reference, the one file layer included, which is what the test is about.
    for (size_t t = 0; t < failures.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                std::vector<wad::FolderEntry> entries;
                PathKind kind = PathKind::Missing;
                std::unique_ptr<wad::TemporaryFile> file;
                // The seed differs for every thread and round, for example 305 for thread 3 in
                // round 5, so a thread that read another's temporary file would get the wrong
                // bytes.
                const std::vector<uint8_t> bytes = pattern(5000, static_cast<uint32_t>(t * 100 + round));
                // The chain stops at the first step that fails, so a round adds at most one to its
                // thread's count.
                if (files->listFolder(folder.root().string(), entries) != 0 || entries.size() != 50 ||
                    files->pathKind(folder / "7.wad", kind) != 0 || kind != PathKind::File ||
                    files->createTemporary(file) != 0 || !writeAll(*file, bytes) || file->rewind() != 0 ||
                    readAll(*file) != bytes || file->close() != 0)
                    ++failures[t];
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
}

}  // namespace
