/*
 * Serves reads, writes, listings and temporary files from the tables of one MemoryFileSystem,
 * which the handle classes reach through a reference, so it must outlive every handle it gives
 * out. An operation that can be made to fail starts with nextCall(), which counts and logs it and
 * may inject an error before any state changes. Only then does the operation take the lock for the
 * shared tables: nextCall() locks the same non-recursive mutex, so calling it with the lock held
 * would deadlock. Reads and writes report failure as a negated error number, the other operations
 * as a positive one.
 */
#include "testkit/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace wadtest {

// The handle classes sit outside the unnamed namespace because MemoryFileSystem names them as
// friends in wadtest; moved inside it, they would lose access to its private members. A null bytes
// pointer stands for an opened directory.
class MemoryInput final : public wad::InputFile {
public:
    // The readable length is fixed at opening. A cut beyond the end of the file changes nothing:
    // with 10 bytes and a cut at 20, visible_ is 10.
    MemoryInput(MemoryFileSystem& fs, std::string path, const std::vector<uint8_t>* bytes, size_t visible)
        : fs_(fs), path_(std::move(path)), bytes_(bytes), visible_(bytes ? std::min(visible, bytes->size()) : 0) {}

    long long read(uint8_t* destination, size_t n) override {
        if (const int error = fs_.nextCall("read", path_)) return -error;
        if (bytes_ == nullptr) return -EISDIR;
        // Besides reporting the end of the file, this keeps the subtraction below from wrapping
        // after a seek past the end.
        if (position_ >= visible_) return 0;
        const size_t count = std::min({n, visible_ - static_cast<size_t>(position_), fs_.readChunk_});
        std::memcpy(destination, bytes_->data() + position_, count);
        position_ += count;
        return static_cast<long long>(count);
    }

    // Any offset is accepted, even one past the end, where the next read returns 0. An injected
    // error leaves the position as it was.
    int seek(uint64_t offset) override {
        if (const int error = fs_.nextCall("seek", path_)) return error;
        position_ = offset;
        return 0;
    }

    int close() override { return fs_.nextCall("close", path_); }

    // Gives the cut length where the file is cut, so size and reads agree, and 0 for a directory.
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

namespace {

// The name of an entry of a table of names.
const std::string& nameOf(const std::string& name) { return name; }
// Lets one loop in listFolder() walk both the set of directories, whose elements are names, and
// the maps, whose elements are pairs keyed by name.
template <typename Value>
const std::string& nameOf(const std::pair<const std::string, Value>& entry) {
    return entry.first;
}

}  // namespace

// A file, or standard output or standard error.
enum class OutputRole : uint8_t { File, StandardOutput, StandardError };

// Appends straight to a vector owned by the MemoryFileSystem, so what was written can still be
// inspected after the handle is closed or destroyed.
class MemoryOutput final : public wad::OutputFile {
public:
    MemoryOutput(MemoryFileSystem& fs, std::string path, std::vector<uint8_t>& bytes, size_t limit, OutputRole role)
        : fs_(fs), path_(std::move(path)), bytes_(bytes), limit_(limit), role_(role) {}

    long long write(const uint8_t* source, size_t n) override {
        if (const int error = fs_.nextCall("write", path_)) return -error;
        // Under the lock: a worker's call records the size of standard
        // output while the batch's writer writes it.
        const std::lock_guard<std::mutex> hold(fs_.lock_);
        // Counted after nextCall(), so a write with an injected error does not add to the number.
        if (role_ == OutputRole::StandardOutput) ++fs_.stdoutWrites_;
        if (written_ >= limit_) return -ENOSPC;
        // A write that crosses the limit is cut short before one fails: with a limit of 10 and 8
        // bytes written, a write of 5 stores 2 and returns 2, and the next returns -ENOSPC.
        const size_t count = std::min(n, limit_ - written_);
        bytes_.insert(bytes_.end(), source, source + count);
        written_ += count;
        return static_cast<long long>(count);
    }

    int close() override { return fs_.nextCall("close", path_); }
    bool isTerminal() const override {
        return role_ == OutputRole::StandardOutput  ? fs_.stdoutTerminal_
               : role_ == OutputRole::StandardError ? fs_.stderrTerminal_
                                                    : false;
    }
    unsigned columns() const override {
        return role_ == OutputRole::StandardError && fs_.stderrTerminal_ ? fs_.stderrColumns_ : 0;
    }

private:
    MemoryFileSystem& fs_;
    std::string path_;
    std::vector<uint8_t>& bytes_;
    size_t limit_;
    size_t written_ = 0;
    OutputRole role_;
};

// Its bytes live in the object and go with it; every call is logged as
// "operation <temporary>".
class MemoryTemporary final : public wad::TemporaryFile {
public:
    MemoryTemporary(MemoryFileSystem& fs, size_t limit) : fs_(fs), limit_(limit) {}
    // Destroying the handle gives back its bytes without a logged call, so it does not shift the
    // numbers of later calls.
    ~MemoryTemporary() override { release(); }

    long long write(const uint8_t* source, size_t n) override {
        if (const int error = fs_.nextCall("write", "<temporary>")) return -error;
        if (bytes_.size() >= limit_) return -ENOSPC;
        const size_t count = std::min(n, limit_ - bytes_.size());
        bytes_.insert(bytes_.end(), source, source + count);
        return static_cast<long long>(count);
    }

    // Only reading has a position; writes append at the end whatever it is.
    int rewind() override {
        if (const int error = fs_.nextCall("rewind", "<temporary>")) return error;
        position_ = 0;
        return 0;
    }

    long long read(uint8_t* destination, size_t n) override {
        if (const int error = fs_.nextCall("read", "<temporary>")) return -error;
        // position_ grows only by what was read, so while the file is open it cannot pass the size
        // and the subtraction cannot wrap.
        const size_t count = std::min({n, bytes_.size() - position_, fs_.readChunk_});
        std::memcpy(destination, bytes_.data() + position_, count);
        position_ += count;
        return static_cast<long long>(count);
    }

    // Releases before nextCall(), so the temporary is gone and no longer counted as live even when
    // the close itself is made to fail or to throw.
    int close() override {
        release();
        return fs_.nextCall("close", "<temporary>");
    }

private:
    void release() {
        // close() and then the destructor both come here; the flag keeps the live count from
        // dropping twice for one file.
        if (released_) return;
        released_ = true;
        bytes_.clear();
        bytes_.shrink_to_fit();
        const std::lock_guard<std::mutex> hold(fs_.lock_);
        --fs_.liveTemporaries_;
    }

    MemoryFileSystem& fs_;
    size_t limit_;
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    bool released_ = false;
};

// The two outputs are built before later members such as calls_ and log_ exist. That works because
// the MemoryOutput constructor only stores its references and makes no call on the file system.
MemoryFileSystem::MemoryFileSystem()
    : stdoutFile_(std::make_unique<MemoryOutput>(*this, "<stdout>", stdout_, SIZE_MAX, OutputRole::StandardOutput)),
      stderrFile_(std::make_unique<MemoryOutput>(*this, "<stderr>", stderr_, SIZE_MAX, OutputRole::StandardError)) {}

MemoryFileSystem::~MemoryFileSystem() = default;

// Replaces the contents of a file already there. Parent folders are not added: after adding "d/a",
// listing "d" still gives ENOENT until addDirectory("d").
void MemoryFileSystem::addFile(const std::string& path, std::vector<uint8_t> bytes) { files_[path] = std::move(bytes); }

void MemoryFileSystem::addDirectory(const std::string& path) { directories_.insert(path); }

void MemoryFileSystem::addMissingFolder(const std::string& prefix) { missingFolders_.push_back(prefix); }

void MemoryFileSystem::addLink(const std::string& path, const std::string& target) { links_[path] = target; }

size_t MemoryFileSystem::liveTemporaries() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return liveTemporaries_;
}

// Throws std::out_of_range for a path that names no file, and follows no links.
std::string MemoryFileSystem::text(const std::string& path) const {
    const auto& bytes = files_.at(path);
    return std::string(bytes.begin(), bytes.end());
}

int MemoryFileSystem::nextCall(const std::string& operation, const std::string& path) {
    const std::lock_guard<std::mutex> hold(lock_);
    // The count goes up first, so calls are numbered from 1 and a failAt_ of 0 matches none. With
    // failAt_ at 3, calls 1 and 2 return 0, call 3 fails and call 4 succeeds again.
    ++calls_;
    log_.push_back(operation + " " + path);
    // One entry per call, logged even when the call then fails, so call n is found at index n - 1.
    stdoutSizes_.push_back(stdout_.size());
    if (calls_ == failAt_ && badAlloc_) throw std::bad_alloc();
    return calls_ == failAt_ ? failError_ : 0;
}

// Leaves error untouched on success, so callers set it to 0 first. With a link from "a" to "b",
// "a/x/" loses its slash and becomes "b/x". Forty links in a row still resolve; following a
// forty-first gives ELOOP.
std::string MemoryFileSystem::resolved(const std::string& path, int& error) const {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    // A link anywhere along the path stands for its target; a chain longer
    // than the systems' usual limit is a loop.
    for (int hops = 0; hops <= 40; ++hops) {
        bool followed = false;
        for (const auto& [link, target] : links_) {
            // A link matches only whole path components: "a" applies to "a" and "a/x" but not to
            // "ab".
            if (name.compare(0, link.size(), link) != 0 || (name.size() > link.size() && name[link.size()] != '/'))
                continue;
            name = target + name.substr(link.size());
            followed = true;
            // The search starts over after each replacement, since the new name may itself run
            // through a link, even one earlier in the table.
            break;
        }
        if (!followed) return name;
    }
    error = ELOOP;
    return name;
}

int MemoryFileSystem::pathKind(const std::string& givenPath, wad::PathKind& kind) {
    // Set before anything can fail, so the caller has a defined kind on error too. A path that
    // names nothing, such as a dangling link, is no error: the result is 0 with Missing.
    kind = wad::PathKind::Missing;
    if (const int error = nextCall("kind", givenPath)) return error;
    const std::lock_guard<std::mutex> hold(lock_);
    int error = 0;
    const std::string path = resolved(givenPath, error);
    if (error != 0) return error;
    if (files_.count(path) != 0) kind = wad::PathKind::File;
    if (directories_.count(path) != 0) kind = wad::PathKind::Folder;
    return 0;
}

int MemoryFileSystem::listFolder(const std::string& givenPath, std::vector<wad::FolderEntry>& entries) {
    if (const int error = nextCall("list", givenPath)) return error;
    const std::lock_guard<std::mutex> hold(lock_);
    int error = 0;
    const std::string path = resolved(givenPath, error);
    if (error != 0) return error;
    // Looked up by the resolved name, so a denial set on the real folder also holds when it is
    // listed through a link.
    if (const auto denied = deniedListings_.find(path); denied != deniedListings_.end()) return denied->second;
    if (files_.count(path) != 0) return ENOTDIR;
    if (directories_.count(path) == 0) return ENOENT;
    const std::string prefix = path.back() == '/' ? path : path + "/";
    std::vector<wad::FolderEntry> found;
    // The names are sorted, so those under the prefix lie together from lower_bound on. For "d/"
    // among "d/a", "d/s/b" and "e", it takes "a", passes over "s/b" as deeper, and stops at "e".
    // The subfolder "s" shows up only if "d/s" was added itself.
    const auto collect = [&](const auto& names, wad::PathKind kind) {
        for (auto at = names.lower_bound(prefix); at != names.end(); ++at) {
            const std::string& name = nameOf(*at);
            if (name.compare(0, prefix.size(), prefix) != 0) break;
            if (name.size() > prefix.size() && name.find('/', prefix.size()) == std::string::npos)
                found.push_back({name.substr(prefix.size()), kind});
        }
    };
    collect(files_, wad::PathKind::File);
    collect(directories_, wad::PathKind::Folder);
    collect(links_, wad::PathKind::Other);
    // Against the byte order, which a caller must make for itself.
    std::sort(found.begin(), found.end(),
              [](const wad::FolderEntry& a, const wad::FolderEntry& b) { return a.name > b.name; });
    // Appended, so entries the caller already holds stay in front, outside the sorting.
    entries.insert(entries.end(), found.begin(), found.end());
    return 0;
}

int MemoryFileSystem::createTemporary(std::unique_ptr<wad::TemporaryFile>& file) {
    if (const int error = nextCall("temporary", "<temporary>")) return error;
    const std::lock_guard<std::mutex> hold(lock_);
    ++liveTemporaries_;
    file = std::make_unique<MemoryTemporary>(*this, temporaryLimit_);
    return 0;
}

int MemoryFileSystem::openInput(const std::string& givenPath, std::unique_ptr<wad::InputFile>& file) {
    if (const int error = nextCall("open", givenPath)) return error;
    const std::lock_guard<std::mutex> hold(lock_);
    int loop = 0;
    const std::string path = resolved(givenPath, loop);
    if (loop != 0) return loop;
    if (directories_.count(path) != 0) {
        // The handle keeps the path as given, so its later calls are logged under the caller's
        // name for it and not the link's target.
        file = std::make_unique<MemoryInput>(*this, givenPath, nullptr, 0);
        return 0;
    }
    const auto found = files_.find(path);
    if (found == files_.end()) return ENOENT;
    const auto cut = cuts_.find(path);
    file = std::make_unique<MemoryInput>(*this, givenPath, &found->second, cut == cuts_.end() ? SIZE_MAX : cut->second);
    return 0;
}

int MemoryFileSystem::createOutput(const std::string& path, std::unique_ptr<wad::OutputFile>& file) {
    if (const int error = nextCall("create", path)) return error;
    const std::lock_guard<std::mutex> hold(lock_);
    if (directories_.count(path) != 0) return EISDIR;
    // Compared as plain text: the prefix "out/" stops "out/a" but not "outer".
    for (const std::string& folder : missingFolders_)
        if (path.compare(0, folder.size(), folder) == 0) return ENOENT;
    // The entry is made or emptied at once, so the file exists with no bytes even if nothing is
    // written. Map elements do not move, so the handle's reference holds while other files are
    // added.
    auto& bytes = files_[path];
    bytes.clear();
    // The limit is taken at creation; changing it later does not affect an output already open.
    const auto limit = limits_.find(path);
    file = std::make_unique<MemoryOutput>(*this, path, bytes, limit == limits_.end() ? SIZE_MAX : limit->second,
                                          OutputRole::File);
    return 0;
}

int MemoryFileSystem::createFolder(const std::string& path) {
    if (const int error = nextCall("mkdir", path)) return error;
    const std::lock_guard<std::mutex> hold(lock_);
    if (files_.count(path) != 0) return EEXIST;
    for (const std::string& folder : missingFolders_)
        if (path.compare(0, folder.size(), folder) == 0) return ENOENT;
    // A folder that already exists is left as it is and counts as success.
    directories_.insert(path);
    return 0;
}

// Does not go through nextCall(), so it is neither logged nor numbered and cannot be made to fail.
bool MemoryFileSystem::sameFile(const std::string& first, const std::string& second) {
    const std::lock_guard<std::mutex> hold(lock_);
    return files_.count(first) != 0 && first == second;
}

wad::OutputFile& MemoryFileSystem::standardOutput() { return *stdoutFile_; }

}  // namespace wadtest
