/*
 * Gives the program its files through POSIX descriptors: makePlatformFileSystem builds the file
 * system, whose open and create calls hand out objects that own a descriptor and close it at the
 * latest when destroyed. Errors travel as return values: an int result is 0 or an errno, while
 * read and write return a byte count or the negated errno. The two standard streams are wrapped
 * without being owned, so neither close nor destruction ends them. An input file goes through
 * settle before the caller gets it, because its later answers about size and seeking rest on what
 * settle found.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/FileSystem.h"

namespace wad {

namespace {

// A file opened for reading.  A regular file's size is the one its open
// found, and it can seek: neither asks the system again.
class PosixInputFile final : public InputFile {
public:
    explicit PosixInputFile(int fd) : fd_(fd) {}
    ~PosixInputFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

    // Learns what was opened; anything but a regular file (whose reads
    // never wait) is made to wait for its data again, as an open with
    // O_NONBLOCK left it not to.  Returns 0 or errno.
    int settle() {
        struct stat status {};
        if (::fstat(fd_, &status) != 0) return errno;
        regular_ = S_ISREG(status.st_mode);
        size_ = static_cast<uint64_t>(status.st_size);
        // Setting the flags to 0 clears O_NONBLOCK; close-on-exec stays, being a flag of the
        // descriptor and not of the open file. Without this step a FIFO whose writer has sent
        // nothing yet would fail with EAGAIN instead of waiting.
        return regular_ || ::fcntl(fd_, F_SETFL, 0) == 0 ? 0 : errno;
    }

    long long read(uint8_t* destination, size_t n) override {
        // A signal that arrives before any byte has moved gives EINTR, which is no failure, so the
        // call is made again. A count below n is passed on as it is, and 0 means the end of the
        // file.
        for (;;) {
            const ssize_t got = ::read(fd_, destination, n);
            if (got >= 0) return got;
            if (errno != EINTR) return -errno;
        }
    }

    int seek(uint64_t offset) override {
        // off_t is signed, so a larger offset would turn negative in the cast.
        if (offset > static_cast<uint64_t>(INT64_MAX)) return EINVAL;
        return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
    }

    int close() override {
        const int fd = fd_;
        // Forgotten even if the close fails: a second close by the destructor could hit another
        // file that has since been given the same number.
        fd_ = -1;
        return ::close(fd) < 0 ? errno : 0;
    }

    int requireSeekable() override {
        if (regular_) return 0;
        // Moving by 0 from the current position changes nothing, yet fails with ESPIPE on a pipe.
        return ::lseek(fd_, 0, SEEK_CUR) < 0 ? errno : 0;
    }

    int size(uint64_t& bytes) override {
        if (regular_) {
            bytes = size_;
            return 0;
        }
        struct stat status {};
        if (::fstat(fd_, &status) != 0) return errno;
        bytes = static_cast<uint64_t>(status.st_size);
        return 0;
    }

private:
    int fd_;
    bool regular_ = false;
    uint64_t size_ = 0;
};

class PosixOutputFile final : public OutputFile {
public:
    PosixOutputFile(int fd, bool owned) : fd_(fd), owned_(owned), terminal_(::isatty(fd) == 1) {}
    ~PosixOutputFile() override {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }

    long long write(const uint8_t* source, size_t n) override {
        for (;;) {
            const ssize_t put = ::write(fd_, source, n);
            if (put >= 0) return put;
            if (errno != EINTR) return -errno;
        }
    }

    int close() override {
        // The standard streams belong to the process, so closing them here reports success and
        // leaves them open.
        if (!owned_) return 0;
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) < 0 ? errno : 0;
    }

    bool isTerminal() const override { return terminal_; }

    unsigned columns() const override {
        struct winsize size {};
        // A width of 0 means unknown, as when the output goes to a file.
        if (!terminal_ || ::ioctl(fd_, TIOCGWINSZ, &size) != 0) return 0;
        return size.ws_col;
    }

private:
    int fd_;
    bool owned_;
    bool terminal_;
};

// A file already unlinked from its folder, so that it goes with its last
// descriptor however the process ends.  O_APPEND keeps every write at the
// end after a rewind.
class PosixTemporaryFile final : public TemporaryFile {
public:
    explicit PosixTemporaryFile(int fd) : fd_(fd) {}
    ~PosixTemporaryFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

    long long write(const uint8_t* source, size_t n) override {
        for (;;) {
            const ssize_t put = ::write(fd_, source, n);
            if (put >= 0) return put;
            if (errno != EINTR) return -errno;
        }
    }

    int rewind() override { return ::lseek(fd_, 0, SEEK_SET) < 0 ? errno : 0; }

    long long read(uint8_t* destination, size_t n) override {
        for (;;) {
            const ssize_t got = ::read(fd_, destination, n);
            if (got >= 0) return got;
            if (errno != EINTR) return -errno;
        }
    }

    int close() override {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) < 0 ? errno : 0;
    }

private:
    int fd_;
};

PathKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return PathKind::File;
    if (S_ISDIR(mode)) return PathKind::Folder;
    return PathKind::Other;
}

// The kind a listing gives an entry: from the type the folder records,
// else from lstat, so that a symbolic link stays Other.
PathKind kindOfEntry(DIR* folder, const dirent& entry) {
#ifdef DT_UNKNOWN
    // Some file systems record no type and report DT_UNKNOWN; only those entries cost a further
    // system call.
    switch (entry.d_type) {
        case DT_REG: return PathKind::File;
        case DT_DIR: return PathKind::Folder;
        case DT_UNKNOWN: break;
        default: return PathKind::Other;
    }
#endif
    struct stat status {};
    // The name is looked up relative to the open folder, so no path has to be built. An entry that
    // has vanished since it was read counts as Other and does not end the listing.
    if (::fstatat(::dirfd(folder), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return PathKind::Other;
    return kindOfMode(status.st_mode);
}

// The platform's files, through POSIX calls.
class PosixFileSystem final : public FileSystem {
public:
    PosixFileSystem();
    int openInput(const std::string& path, std::unique_ptr<InputFile>& file) override;
    int createOutput(const std::string& path, std::unique_ptr<OutputFile>& file) override;
    int createFolder(const std::string& path) override;
    bool sameFile(const std::string& first, const std::string& second) override;
    int pathKind(const std::string& path, PathKind& kind) override;
    int listFolder(const std::string& path, std::vector<FolderEntry>& entries) override;
    int createTemporary(std::unique_ptr<TemporaryFile>& file) override;
    OutputFile& standardOutput() override;
    OutputFile& standardError() override { return *standardError_; }

private:
    std::unique_ptr<OutputFile> standardOutput_;
    std::unique_ptr<OutputFile> standardError_;
};

PosixFileSystem::PosixFileSystem()
    : standardOutput_(std::make_unique<PosixOutputFile>(STDOUT_FILENO, false)),
      standardError_(std::make_unique<PosixOutputFile>(STDERR_FILENO, false)) {}

int PosixFileSystem::openInput(const std::string& path, std::unique_ptr<InputFile>& file) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    auto opened = std::make_unique<PosixInputFile>(fd);
    // The error is already copied when opened closes the descriptor on the way out, and the
    // caller's file is left as it was.
    if (const int error = opened->settle(); error != 0) return error;
    file = std::move(opened);
    return 0;
}

int PosixFileSystem::createOutput(const std::string& path, std::unique_ptr<OutputFile>& file) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    file = std::make_unique<PosixOutputFile>(fd, true);
    return 0;
}

int PosixFileSystem::createFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    // Kept before stat, which may overwrite errno. A folder that exists already counts as created,
    // also behind a symbolic link, which stat follows; an existing file still gives EEXIST.
    const int error = errno;
    struct stat found {};
    if (error == EEXIST && ::stat(path.c_str(), &found) == 0 && S_ISDIR(found.st_mode)) return 0;
    return error;
}

bool PosixFileSystem::sameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    // Device and inode together name a file, so hard links and different spellings match. A path
    // that cannot be examined matches nothing, not even itself.
    if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int PosixFileSystem::pathKind(const std::string& path, PathKind& kind) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        kind = kindOfMode(status.st_mode);
        return 0;
    }
    // ENOTDIR arises for "a/b" where a is a regular file. Such errors are an answer, 0 with
    // Missing; others, such as EACCES, are returned, and kind is Missing then too.
    kind = PathKind::Missing;
    // A name too long for the system denotes nothing either.
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? 0 : errno;
}

int PosixFileSystem::listFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return errno;
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared in each round because kindOfEntry may have set it.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const char* name = entry->d_name;
        // Skips just "." and ".."; names such as ".a" and "..." stay.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        entries.push_back({name, kindOfEntry(folder, *entry)});
    }
    // The first error is the one reported, and entries read before it stay in the list.
    if (::closedir(folder) != 0 && error == 0) error = errno;
    return error;
}

int PosixFileSystem::createTemporary(std::unique_ptr<TemporaryFile>& file) {
    const char* folder = std::getenv("TMPDIR");
    std::string name = folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
    name += "/korva-XXXXXX";
    // mkostemp writes the name it chose over the X characters in name, and the unlink below needs
    // that result.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC | O_APPEND);
    if (fd < 0) return errno;
    file = std::make_unique<PosixTemporaryFile>(fd);
    if (::unlink(name.c_str()) != 0) {
        // Saved before reset closes the descriptor, which could change errno.
        const int error = errno;
        file.reset();
        return error;
    }
    return 0;
}

OutputFile& PosixFileSystem::standardOutput() { return *standardOutput_; }

}  // namespace

std::unique_ptr<FileSystem> makePlatformFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace wad
