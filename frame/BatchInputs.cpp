#include "frame/BatchInputs.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Ascii.h"
#include "platform/PathNames.h"

namespace wad {

namespace {

constexpr std::array<std::string_view, 4> kBatchExtensions = {".wad", ".pk3", ".pke", ".zip"};

bool isBatchFileName(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    return std::any_of(kBatchExtensions.begin(), kBatchExtensions.end(),
                       [tail](std::string_view extension) { return sameLowerName(tail, extension); });
}

struct WalkFolder;

// A kept entry of a folder: a file and its path, or a folder.
struct WalkEntry {
    std::string path;  // a file's
    WalkFolder* folder = nullptr;
};

// A folder of the walk and its kept entries in order, once it is listed.
struct WalkFolder {
    std::string path;
    int error = 0;  // of its listing
    std::vector<WalkEntry> entries;
};

// The listing of the folders below an argument, on one thread or several:
// a folder listed gives the folders in it to list next, and the tree is
// read in order at the end.  The folders live in a deque, not in their
// parents, so that no depth of folders runs out of stack.
class FolderWalk {
public:
    FolderWalk(FileSystem& fileSystem, const std::string& argument)
        : fileSystem_(fileSystem), separator_(joiningSeparator(argument)) {
        folders_.push_back({argument, 0, {}});
        queue_.push_back(&folders_.front());
    }

    void run(size_t threads) {
        // The argument's own folder first: helpers only for a tree.
        work(true);
        {
            std::vector<std::jthread> helpers;
            // A thread that cannot be had leaves the listing to the others.
            try {
                if (!queue_.empty())
                    for (size_t i = 1; i < threads; ++i) helpers.emplace_back([this] { work(false); });
            } catch (const std::system_error&) {
            }
            work(false);
        }
        if (failure_) std::rethrow_exception(failure_);
    }

    // Appends the files of the tree in order, and the folders that could
    // not be listed where they fall.
    void collect(std::vector<BatchInput>& inputs) {
        std::vector<std::pair<WalkFolder*, size_t>> open;
        const auto enter = [&](WalkFolder& folder) {
            if (folder.error != 0)
                inputs.push_back({std::move(folder.path), folder.error});
            else
                open.emplace_back(&folder, 0);
        };
        enter(folders_.front());
        while (!open.empty()) {
            auto& [folder, next] = open.back();
            if (next == folder->entries.size()) {
                open.pop_back();
                continue;
            }
            WalkEntry& entry = folder->entries[next++];
            if (entry.folder != nullptr)
                enter(*entry.folder);
            else
                inputs.push_back({std::move(entry.path)});
        }
    }

private:
    // Lists folders until none is left to list and none is being listed
    // (once only, when once is set).
    void work(bool once) {
        try {
            for (;;) {
                WalkFolder* folder = nullptr;
                {
                    std::unique_lock lock(mutex_);
                    more_.wait(lock, [&] { return !queue_.empty() || listing_ == 0 || failure_; });
                    if (queue_.empty() || failure_) return;
                    folder = queue_.back();
                    queue_.pop_back();
                    ++listing_;
                }
                std::vector<WalkEntry> kept = list(*folder);
                // Its path is kept only to name it when it cannot be listed:
                // the paths of a deep chain of folders would fill memory.
                if (folder->error == 0) std::string().swap(folder->path);
                size_t found = 0;
                bool done = false;
                {
                    const std::lock_guard lock(mutex_);
                    for (WalkEntry& entry : kept) {
                        if (entry.folder == nullptr) continue;
                        folders_.push_back({std::move(entry.path), 0, {}});
                        entry.path.clear();
                        entry.folder = &folders_.back();
                        queue_.push_back(entry.folder);
                        ++found;
                    }
                    // The last listed first comes off next, as a stack
                    // does: the walk goes down before it goes on.
                    std::reverse(queue_.end() - static_cast<std::ptrdiff_t>(found), queue_.end());
                    folder->entries = std::move(kept);
                    --listing_;
                    done = queue_.empty() && listing_ == 0;
                }
                if (done)
                    more_.notify_all();
                else
                    for (size_t i = 1; i < found; ++i) more_.notify_one();
                if (once) return;
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
            }
            more_.notify_all();
        }
    }

    // The folder's kept entries in byte order of their names; a folder's
    // entry is marked with a placeholder until it has its own.
    std::vector<WalkEntry> list(WalkFolder& folder) {
        std::vector<FolderEntry> entries;
        if (const int error = fileSystem_.listFolder(folder.path, entries)) {
            folder.error = error;
            return {};
        }
        const auto dropped = std::remove_if(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
            if (entry.kind == PathKind::Folder) return false;
            if (!isBatchFileName(entry.name)) return true;
            if (entry.kind == PathKind::File) return false;
            // A symbolic link (or a device, a FIFO): taken when it is a file,
            // or when what it is cannot be learned, so that its open shows why.
            PathKind target = PathKind::Missing;
            const int error = fileSystem_.pathKind(joinedPath(folder.path, separator_, entry.name), target);
            return error == 0 && target != PathKind::File;
        });
        entries.erase(dropped, entries.end());
        std::sort(entries.begin(), entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        std::vector<WalkEntry> kept;
        kept.reserve(entries.size());
        for (const FolderEntry& entry : entries)
            kept.push_back({joinedPath(folder.path, separator_, entry.name),
                            entry.kind == PathKind::Folder ? &placeholder_ : nullptr});
        return kept;
    }

    FileSystem& fileSystem_;
    const char separator_;
    std::mutex mutex_;
    std::condition_variable more_;    // a folder to list, or the end
    std::deque<WalkFolder> folders_;  // the argument's first
    std::vector<WalkFolder*> queue_;  // to list, the next last
    size_t listing_ = 0;              // folders being listed
    std::exception_ptr failure_;
    WalkFolder placeholder_;
};

}  // namespace

void collectBatchInputs(FileSystem& fileSystem, const std::string& argument, std::vector<BatchInput>& inputs,
                        size_t threads) {
    PathKind kind = PathKind::Missing;
    if (fileSystem.pathKind(argument, kind) != 0 || kind != PathKind::Folder) {
        inputs.push_back({argument});
        return;
    }
    FolderWalk walk(fileSystem, argument);
    walk.run(threads);
    walk.collect(inputs);
}

bool namesExistingPath(FileSystem& fileSystem, const std::string& argument) {
    PathKind kind = PathKind::Missing;
    return fileSystem.pathKind(argument, kind) != 0 || kind != PathKind::Missing;
}

}  // namespace wad
