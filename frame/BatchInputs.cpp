#include "frame/BatchInputs.h"

#include <algorithm>
#include <array>
#include <string_view>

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

// A name still to take: a file, or a folder to list.
struct Pending {
    std::string path;
    bool folder;
};

}  // namespace

void collectBatchInputs(FileSystem& fileSystem, const std::string& argument, std::vector<BatchInput>& inputs) {
    PathKind kind = PathKind::Missing;
    if (fileSystem.pathKind(argument, kind) != 0 || kind != PathKind::Folder) {
        inputs.push_back({argument});
        return;
    }
    const char separator = joiningSeparator(argument);
    // A stack, not a recursion, so that no depth of folders runs out of
    // stack: a folder's kept entries go on it last first, so the first
    // comes off next.
    std::vector<Pending> pending;
    pending.push_back({argument, true});
    std::vector<FolderEntry> entries;
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        if (!next.folder) {
            inputs.push_back({std::move(next.path)});
            continue;
        }
        entries.clear();
        if (const int error = fileSystem.listFolder(next.path, entries)) {
            inputs.push_back({std::move(next.path), error});
            continue;
        }
        const auto dropped = std::remove_if(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
            if (entry.kind == PathKind::Folder) return false;
            if (!isBatchFileName(entry.name)) return true;
            if (entry.kind == PathKind::File) return false;
            // A symbolic link (or a device, a FIFO): taken when it is a file,
            // or when what it is cannot be learned, so that its open shows why.
            PathKind target = PathKind::Missing;
            const int error = fileSystem.pathKind(joinedPath(next.path, separator, entry.name), target);
            return error == 0 && target != PathKind::File;
        });
        entries.erase(dropped, entries.end());
        std::sort(entries.begin(), entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            pending.push_back({joinedPath(next.path, separator, entry->name), entry->kind == PathKind::Folder});
    }
}

bool namesExistingPath(FileSystem& fileSystem, const std::string& argument) {
    PathKind kind = PathKind::Missing;
    return fileSystem.pathKind(argument, kind) != 0 || kind != PathKind::Missing;
}

}  // namespace wad
