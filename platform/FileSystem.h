// The thin file layer under the WAD logic.  Everything above it reaches the
// platform only through these interfaces, so tests and fuzzers can substitute
// memory or inject a failure at any call.  Results are plain error numbers;
// WadFile and ReportOutput turn them into RuntimeError.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wad {

class InputFile {
public:
    virtual ~InputFile() = default;
    // Reads up to n bytes at the current position and moves past them.
    // Returns the number of bytes read (0 at the end of the file) or -errno.
    virtual long long read(uint8_t* destination, size_t n) = 0;
    // Sets the position to an absolute offset, which may lie beyond the end.
    // Returns 0 or errno.
    virtual int seek(uint64_t offset) = 0;
    // Returns 0 or errno.  The file is released in any case.
    virtual int close() = 0;
    // Returns 0 when the file can seek, else the error number (ESPIPE for a
    // pipe or a FIFO), so that such a WAD fails at its open, whatever its size.
    virtual int requireSeekable() { return 0; }
    // The file's size in bytes, for an archive's index at its end.
    // Returns 0 or errno.
    virtual int size(uint64_t& bytes) = 0;
};

class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Writes up to n bytes; returns the number written or -errno.
    virtual long long write(const uint8_t* source, size_t n) = 0;
    // Returns 0 or errno.  The file is released in any case.
    virtual int close() = 0;
    virtual bool isTerminal() const = 0;
    // The width of the terminal in columns, or 0 when it is no terminal or
    // the width is unknown.
    virtual unsigned columns() const { return 0; }
};

// A file in the system's temporary folder, for text that a run sets aside
// and reads back: written first, then read from its start.  It is deleted
// when closed, and when the process ends in any way.
class TemporaryFile {
public:
    virtual ~TemporaryFile() = default;
    // Writes up to n bytes at the end; returns the number written or -errno.
    virtual long long write(const uint8_t* source, size_t n) = 0;
    // Goes back to the start for reading.  Returns 0 or errno.
    virtual int rewind() = 0;
    // Reads up to n bytes; returns the number read (0 at the end) or -errno.
    virtual long long read(uint8_t* destination, size_t n) = 0;
    // Returns 0 or errno.  The file is released and deleted in any case.
    virtual int close() = 0;
};

// What a name denotes.  A symbolic link is what it points to for pathKind,
// and Other in a folder's listing, so a walk of folders follows none.
enum class PathKind : uint8_t { Missing, File, Folder, Other };

struct FolderEntry {
    std::string name;  // without the folder; never "." or ".."
    PathKind kind = PathKind::Other;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens an existing file for reading only, without waiting for a writer
    // of a FIFO.  Returns 0 or errno.
    virtual int openInput(const std::string& path, std::unique_ptr<InputFile>& file) = 0;
    // Creates a file, or empties an existing one, for writing.  Returns 0 or errno.
    virtual int createOutput(const std::string& path, std::unique_ptr<OutputFile>& file) = 0;
    // Makes a folder, or finds one there already.  Returns 0 or errno (a
    // file of the name is no folder: EEXIST).
    virtual int createFolder(const std::string& path) = 0;
    // True when both names exist and denote the same file (device and inode),
    // whatever their spelling.
    virtual bool sameFile(const std::string& first, const std::string& second) = 0;
    // What the name denotes, following symbolic links.  Returns 0 (also
    // for Missing) or errno.
    virtual int pathKind(const std::string& path, PathKind& kind) = 0;
    // The entries of a folder, in no particular order.  Returns 0 or errno.
    virtual int listFolder(const std::string& path, std::vector<FolderEntry>& entries) = 0;
    // Creates an empty temporary file.  Returns 0 or errno.
    virtual int createTemporary(std::unique_ptr<TemporaryFile>& file) = 0;
    // The process's standard output and standard error; never closed by
    // the programs.
    virtual OutputFile& standardOutput() = 0;
    virtual OutputFile& standardError() = 0;
    // The platform's error number for memory that has run out.
    virtual int outOfMemoryError() const { return ENOMEM; }
};

// A file layer that hands every call to another one, for a layer that
// changes only some of them.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& files) : files_(files) {}
    int openInput(const std::string& path, std::unique_ptr<InputFile>& file) override {
        return files_.openInput(path, file);
    }
    int createOutput(const std::string& path, std::unique_ptr<OutputFile>& file) override {
        return files_.createOutput(path, file);
    }
    int createFolder(const std::string& path) override { return files_.createFolder(path); }
    bool sameFile(const std::string& first, const std::string& second) override {
        return files_.sameFile(first, second);
    }
    int pathKind(const std::string& path, PathKind& kind) override { return files_.pathKind(path, kind); }
    int listFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
        return files_.listFolder(path, entries);
    }
    int createTemporary(std::unique_ptr<TemporaryFile>& file) override { return files_.createTemporary(file); }
    OutputFile& standardOutput() override { return files_.standardOutput(); }
    OutputFile& standardError() override { return files_.standardError(); }
    int outOfMemoryError() const override { return files_.outOfMemoryError(); }

protected:
    FileSystem& files_;
};

// True when the named file can be opened for reading and closed again.
// Reads and writes nothing; a failure only makes the result false.
bool fileExists(FileSystem& fileSystem, const std::string& path);

// The platform's files: POSIX calls, or Win32 handles on Windows (the build
// picks the file).  Error numbers are the platform's: errno, or the Win32
// error from GetLastError.
std::unique_ptr<FileSystem> makePlatformFileSystem();

}  // namespace wad
