#include "korva/Patches.h"

#include <array>
#include <memory>

#include "korva/Settings.h"

namespace korva {

std::string patchLine(const AppliedPatch& patch) {
    std::string line = "Patch applied: ";
    line += patch.name;
    if (patch.source == AppliedPatch::Source::Lump) {
        line += " lump " + std::to_string(patch.index);
        if (!patch.entry.empty()) line += " (" + patch.entry + ")";
    }
    return line;
}

std::string patchDisplayName(const std::string& path) {
    const size_t separator = path.find_last_of("\\:/");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const size_t dot = name.find('.');
    return makeDisplayName(name, dot == std::string::npos ? std::string() : upperCase(name.substr(dot)));
}

namespace {

// The file streamed through one buffer into the reader.
void readPatchFile(wad::FileSystem& fileSystem, const std::string& path, EngineThings& things) {
    std::unique_ptr<wad::InputFile> input;
    if (const int error = fileSystem.openInput(path, input); error != 0)
        throw wad::RuntimeError(error, wad::Site::WadOpen);
    DehackedReader reader(things);
    std::array<uint8_t, 65536> buffer;
    while (true) {
        const long long got = input->read(buffer.data(), buffer.size());
        if (got < 0) throw wad::RuntimeError(static_cast<int>(-got), kPatchFileRead);
        if (got == 0) break;
        reader.read(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)));
    }
    reader.finish();
    if (const int error = input->close(); error != 0) throw wad::RuntimeError(error, kPatchFileClose);
}

}  // namespace

std::vector<AppliedPatch> applyPatches(const wad::Resources& resources, const std::optional<std::string>& patchFile,
                                       wad::FileSystem& fileSystem, EngineThings& things) {
    std::vector<AppliedPatch> applied;
    if (patchFile && patchFile->empty()) return applied;
    for (const wad::Resource& resource : resources.found()) {
        if (resource.kind != wad::ResourceKind::Dehacked) continue;
        const std::optional<std::vector<uint8_t>> text = resources.read(resource);
        if (!text) continue;
        applyDehacked(things, *text);
        AppliedPatch patch;
        patch.name = resource.name;
        if (resource.lump) {
            patch.index = resource.index;
            if (resource.entry) patch.entry = resource.entry->storedName;
        } else {
            patch.source = AppliedPatch::Source::Entry;
        }
        applied.push_back(std::move(patch));
    }
    if (patchFile) {
        readPatchFile(fileSystem, *patchFile, things);
        applied.push_back({AppliedPatch::Source::File, patchDisplayName(*patchFile), 0, {}});
    }
    return applied;
}

bool patchFileExists(wad::FileSystem& fileSystem, const std::string& path) {
    std::unique_ptr<wad::InputFile> input;
    if (fileSystem.openInput(path, input) != 0) return false;
    input->close();
    return true;
}

}  // namespace korva
