#include "frame/BatchInputs.h"

#include <algorithm>

#include "platform/Ascii.h"

namespace wad {

namespace {

bool readableName(const std::string& name) {
    for (const std::string_view end : {".wad", ".pk3", ".pke", ".zip"})
        if (name.size() >= end.size() && sameLowerName(std::string_view(name).substr(name.size() - end.size()), end))
            return true;
    return false;
}

void walkFolder(FileSystem& fileSystem, const std::string& folder, std::vector<BatchInput>& inputs) {
    std::vector<FolderEntry> entries;
    if (const int error = fileSystem.listFolder(folder, entries); error != 0) {
        inputs.push_back({folder, error});
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    for (const FolderEntry& entry : entries) {
        if (entry.kind == PathKind::Folder)
            walkFolder(fileSystem, prefix + entry.name, inputs);
        else if (entry.kind == PathKind::File && readableName(entry.name))
            inputs.push_back({prefix + entry.name});
    }
}

}  // namespace

void collectBatchInputs(FileSystem& fileSystem, const std::string& argument, std::vector<BatchInput>& inputs) {
    PathKind kind = PathKind::Missing;
    if (fileSystem.pathKind(argument, kind) == 0 && kind == PathKind::Folder)
        walkFolder(fileSystem, argument, inputs);
    else
        inputs.push_back({argument});
}

bool namesExistingPath(FileSystem& fileSystem, const std::string& argument) {
    PathKind kind = PathKind::Missing;
    return fileSystem.pathKind(argument, kind) == 0 && kind != PathKind::Missing;
}

}  // namespace wad
