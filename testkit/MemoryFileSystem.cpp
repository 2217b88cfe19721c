#include "testkit/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace wadtest {

class MemoryInput final : public wad::InputFile {
public:
    MemoryInput(MemoryFileSystem& fs, std::string path, const std::vector<uint8_t>* bytes, size_t visible)
        : fs_(fs), path_(std::move(path)), bytes_(bytes), visible_(bytes ? std::min(visible, bytes->size()) : 0) {}

    long long read(uint8_t* destination, size_t n) override {
        if (const int error = fs_.nextCall("read", path_)) return -error;
        if (bytes_ == nullptr) return -EISDIR;
        if (position_ >= visible_) return 0;
        const size_t count = std::min({n, visible_ - static_cast<size_t>(position_), fs_.readChunk_});
        std::memcpy(destination, bytes_->data() + position_, count);
        position_ += count;
        return static_cast<long long>(count);
    }

    int seek(uint64_t offset) override {
        if (const int error = fs_.nextCall("seek", path_)) return error;
        position_ = offset;
        return 0;
    }

    int close() override { return fs_.nextCall("close", path_); }

    int size(uint64_t& bytes) override {
        if (const int error = fs_.nextCall("size", path_)) return error;
        bytes = visible_;
        return 0;
    }

private:
    MemoryFileSystem& fs_;
    std::string path_;
    const std::vector<uint8_t>* bytes_;
    size_t visible_;
    uint64_t position_ = 0;
};

class MemoryOutput final : public wad::OutputFile {
public:
    MemoryOutput(MemoryFileSystem& fs, std::string path, std::vector<uint8_t>& bytes, size_t limit, bool console)
        : fs_(fs), path_(std::move(path)), bytes_(bytes), limit_(limit), console_(console) {}

    long long write(const uint8_t* source, size_t n) override {
        if (const int error = fs_.nextCall("write", path_)) return -error;
        if (console_) ++fs_.stdoutWrites_;
        if (written_ >= limit_) return -ENOSPC;
        const size_t count = std::min(n, limit_ - written_);
        bytes_.insert(bytes_.end(), source, source + count);
        written_ += count;
        return static_cast<long long>(count);
    }

    int close() override { return fs_.nextCall("close", path_); }
    bool isTerminal() const override { return console_ && fs_.stdoutTerminal_; }

private:
    MemoryFileSystem& fs_;
    std::string path_;
    std::vector<uint8_t>& bytes_;
    size_t limit_;
    size_t written_ = 0;
    bool console_;
};

MemoryFileSystem::MemoryFileSystem()
    : stdoutFile_(std::make_unique<MemoryOutput>(*this, "<stdout>", stdout_, SIZE_MAX, true)),
      stderrFile_(std::make_unique<MemoryOutput>(*this, "<stderr>", stderr_, SIZE_MAX, false)) {}

MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::addFile(const std::string& path, std::vector<uint8_t> bytes) { files_[path] = std::move(bytes); }

void MemoryFileSystem::addDirectory(const std::string& path) { directories_.insert(path); }

void MemoryFileSystem::addMissingFolder(const std::string& prefix) { missingFolders_.push_back(prefix); }

std::string MemoryFileSystem::text(const std::string& path) const {
    const auto& bytes = files_.at(path);
    return std::string(bytes.begin(), bytes.end());
}

int MemoryFileSystem::nextCall(const std::string& operation, const std::string& path) {
    ++calls_;
    log_.push_back(operation + " " + path);
    stdoutSizes_.push_back(stdout_.size());
    if (calls_ == failAt_ && badAlloc_) throw std::bad_alloc();
    return calls_ == failAt_ ? failError_ : 0;
}

int MemoryFileSystem::openInput(const std::string& path, std::unique_ptr<wad::InputFile>& file) {
    if (const int error = nextCall("open", path)) return error;
    if (directories_.count(path) != 0) {
        file = std::make_unique<MemoryInput>(*this, path, nullptr, 0);
        return 0;
    }
    const auto found = files_.find(path);
    if (found == files_.end()) return ENOENT;
    const auto cut = cuts_.find(path);
    file = std::make_unique<MemoryInput>(*this, path, &found->second, cut == cuts_.end() ? SIZE_MAX : cut->second);
    return 0;
}

int MemoryFileSystem::createOutput(const std::string& path, std::unique_ptr<wad::OutputFile>& file) {
    if (const int error = nextCall("create", path)) return error;
    if (directories_.count(path) != 0) return EISDIR;
    for (const std::string& folder : missingFolders_)
        if (path.compare(0, folder.size(), folder) == 0) return ENOENT;
    auto& bytes = files_[path];
    bytes.clear();
    const auto limit = limits_.find(path);
    file = std::make_unique<MemoryOutput>(*this, path, bytes, limit == limits_.end() ? SIZE_MAX : limit->second, false);
    return 0;
}

int MemoryFileSystem::createFolder(const std::string& path) {
    if (const int error = nextCall("mkdir", path)) return error;
    if (files_.count(path) != 0) return EEXIST;
    for (const std::string& folder : missingFolders_)
        if (path.compare(0, folder.size(), folder) == 0) return ENOENT;
    directories_.insert(path);
    return 0;
}

bool MemoryFileSystem::sameFile(const std::string& first, const std::string& second) {
    return files_.count(first) != 0 && first == second;
}

wad::OutputFile& MemoryFileSystem::standardOutput() { return *stdoutFile_; }

}  // namespace wadtest
