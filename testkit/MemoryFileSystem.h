// A file system in memory for driving the programs in-process.  Every call
// of the file layer is numbered in order, and any one of them can be made to
// fail with a chosen error number, so each open, read, seek, write and close
// of a run can fail in turn.  Folders, symbolic links and temporary files
// are data too.  The calls may come from several threads: the bookkeeping
// and the tables of names take a lock, each file's bytes belong to the one
// thread that reads or writes that file.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace wadtest {

class MemoryFileSystem final : public wad::FileSystem {
public:
    MemoryFileSystem();
    ~MemoryFileSystem() override;

    void addFile(const std::string& path, std::vector<uint8_t> bytes);
    // A directory opens for reading but every read fails with EISDIR.
    void addDirectory(const std::string& path);
    // Paths under this folder cannot be created (ENOENT).
    void addMissingFolder(const std::string& prefix);
    // A symbolic link at path to target (a path of this file system, not
    // relative to the link): pathKind and openInput follow it, a folder's
    // listing gives it as Other.
    void addLink(const std::string& path, const std::string& target);
    // Listing the folder fails with the error number, as for a folder
    // without read permission.
    void denyListing(const std::string& path, int error) { deniedListings_[path] = error; }
    // Writes to each temporary file succeed for this many bytes, then fail
    // with ENOSPC.
    void limitTemporaries(size_t bytes) { temporaryLimit_ = bytes; }
    // Temporary files made and not yet closed or destroyed.
    size_t liveTemporaries() const;
    // The width that standard error, as a terminal, tells.
    void setStandardErrorTerminal(bool terminal, unsigned columns = 0) {
        stderrTerminal_ = terminal;
        stderrColumns_ = columns;
    }
    bool hasFile(const std::string& path) const { return files_.count(path) != 0; }
    bool hasDirectory(const std::string& path) const { return directories_.count(path) != 0; }
    const std::vector<uint8_t>& file(const std::string& path) const { return files_.at(path); }
    std::string text(const std::string& path) const;
    std::string standardOutputText() const { return std::string(stdout_.begin(), stdout_.end()); }
    std::string standardErrorText() const { return std::string(stderr_.begin(), stderr_.end()); }

    // Call number n (counting from 1) fails with the error number.
    void failCall(uint64_t n, int error) {
        failAt_ = n;
        failError_ = error;
    }
    // Call number n throws std::bad_alloc, as an allocation would when
    // memory runs out.
    void failCallWithBadAlloc(uint64_t n) {
        failAt_ = n;
        badAlloc_ = true;
    }
    uint64_t callCount() const { return calls_; }
    // How many bytes standard output held when call n (from 1) was made.
    size_t standardOutputSizeAtCall(uint64_t n) const { return stdoutSizes_.at(n - 1); }
    // Writes to this file succeed for this many bytes in all, then fail with ENOSPC.
    void limitFile(const std::string& path, size_t bytes) { limits_[path] = bytes; }
    // Reads of the file see only its first n bytes, as if it were cut there.
    void cutFile(const std::string& path, size_t n) { cuts_[path] = n; }
    // Reads deliver at most this many bytes per call, like a pipe or a slow disk.
    void limitReadChunk(size_t bytes) { readChunk_ = bytes; }
    void setStandardOutputTerminal(bool terminal) { stdoutTerminal_ = terminal; }
    // The number of write calls that reached standard output.
    size_t standardOutputWrites() const { return stdoutWrites_; }

    int openInput(const std::string& path, std::unique_ptr<wad::InputFile>& file) override;
    int createOutput(const std::string& path, std::unique_ptr<wad::OutputFile>& file) override;
    // Makes the directory (logged "mkdir path"); EEXIST for a file of the
    // name, ENOENT under a missing folder.
    int createFolder(const std::string& path) override;
    bool sameFile(const std::string& first, const std::string& second) override;
    // Logged "kind path".
    int pathKind(const std::string& path, wad::PathKind& kind) override;
    // Logged "list path"; the entries in the byte order of their names,
    // which a caller must not count on.
    int listFolder(const std::string& path, std::vector<wad::FolderEntry>& entries) override;
    // Logged "temporary"; its calls are logged "write <temporary>" and so on.
    int createTemporary(std::unique_ptr<wad::TemporaryFile>& file) override;
    wad::OutputFile& standardOutput() override;
    wad::OutputFile& standardError() override { return *stderrFile_; }

    // Every call made so far, as "operation path", e.g. "read t.wad".
    const std::vector<std::string>& callLog() const { return log_; }

    // Logs the next call and returns the error injected into it, or 0.
    int nextCall(const std::string& operation, const std::string& path);

private:
    friend class MemoryInput;
    friend class MemoryOutput;
    friend class MemoryTemporary;
    // The name a path denotes after following links, or an error number
    // (ELOOP) in error.  Called with the lock held.
    std::string resolved(const std::string& path, int& error) const;

    mutable std::mutex lock_;
    std::map<std::string, std::vector<uint8_t>> files_;
    std::set<std::string> directories_;
    std::map<std::string, std::string> links_;
    std::map<std::string, int> deniedListings_;
    size_t temporaryLimit_ = SIZE_MAX;
    size_t liveTemporaries_ = 0;
    bool stderrTerminal_ = false;
    unsigned stderrColumns_ = 0;
    std::vector<std::string> missingFolders_;
    std::map<std::string, size_t> limits_;
    std::map<std::string, size_t> cuts_;
    std::vector<uint8_t> stdout_;
    std::unique_ptr<wad::OutputFile> stdoutFile_;
    std::vector<uint8_t> stderr_;
    std::unique_ptr<wad::OutputFile> stderrFile_;
    bool stdoutTerminal_ = false;
    size_t stdoutWrites_ = 0;
    size_t readChunk_ = SIZE_MAX;
    uint64_t calls_ = 0;
    std::vector<std::string> log_;
    std::vector<size_t> stdoutSizes_;
    uint64_t failAt_ = 0;
    int failError_ = 0;
    bool badAlloc_ = false;
};

}  // namespace wadtest
