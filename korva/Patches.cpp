/*
 * Brings a run's DEHACKED patches into the thing table and gathers the map names alongside.
 * readFileSources applies the file's own resources from memory first, then passes
 * wad::readMapNames a callback ending in readPatchFile, so that one streaming of the outside file
 * feeds both the table and the names. The order counts, as each patch is read into the table the
 * earlier ones left. The remaining functions word patches for the output or test whether the
 * outside file opens.
 */
#include "korva/Patches.h"

#include <array>
#include <functional>
#include <memory>

#include "korva/Settings.h"

namespace korva {

std::string patchLine(const AppliedPatch& patch) {
    std::string line = "Patch applied: ";
    line += patch.name;
    if (patch.kind == AppliedPatch::Kind::Lump) {
        line += " lump " + std::to_string(patch.index);
        if (!patch.entry.empty()) line += " (" + patch.entry + ")";
    }
    return line;
}

std::string patchDisplayName(const std::string& path) {
    // A colon separates too, so a name with only a drive is handled: "C:mymod.deh" gives
    // "MYMOD.DEH".
    const size_t separator = path.find_last_of("\\:/");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // The first dot starts the extension, just where makeDisplayName ends the name, so nothing is
    // lost or doubled: "my.mod.deh" splits into "my" and ".mod.deh" and gives "MY.MOD.DEH".
    const size_t dot = name.find('.');
    return makeDisplayName(name, dot == std::string::npos ? std::string() : upperCase(name.substr(dot)));
}

namespace {

// The file streamed through one buffer into the reader, each piece also
// handed to piece.
void readPatchFile(wad::FileSystem& fileSystem, const std::string& path, EngineThings& things,
                   const std::function<void(std::span<const uint8_t>)>& piece) {
    std::unique_ptr<wad::InputFile> input;
    if (const int error = fileSystem.openInput(path, input); error != 0)
        throw wad::RuntimeError(error, wad::Site::WadOpen);
    DehackedReader reader(things);
    std::array<uint8_t, 65536> buffer;
    while (true) {
        const long long got = input->read(buffer.data(), buffer.size());
        // A negative count is a negated error code, 0 the end of the file; a short read is an
        // ordinary piece.
        if (got < 0) throw wad::RuntimeError(static_cast<int>(-got), kPatchFileRead);
        if (got == 0) break;
        const std::span<const uint8_t> bytes(buffer.data(), static_cast<size_t>(got));
        // Both takers get the same bytes, the table first. The span is good only until the next
        // read overwrites the buffer, so piece must not keep it.
        reader.read(bytes);
        piece(bytes);
    }
    reader.finish();
    if (const int error = input->close(); error != 0) throw wad::RuntimeError(error, kPatchFileClose);
}

}  // namespace

FileSources readFileSources(const wad::Resources& resources, const std::optional<std::string>& patchFile,
                            wad::FileSystem& fileSystem, EngineThings& things) {
    FileSources sources;
    if (patchFile && patchFile->empty()) {
        sources.names = wad::readMapNames(resources);
        return sources;
    }
    for (const wad::Resource& resource : resources.found()) {
        if (resource.kind != wad::ResourceKind::Dehacked) continue;
        const std::optional<std::vector<uint8_t>> text = resources.read(resource);
        // A resource that cannot be read is neither applied nor listed, so sources.patches names
        // only what reached the table.
        if (!text) continue;
        applyDehacked(things, *text);
        sources.patches.push_back(wad::nameSourceOf(resource));
    }
    if (!patchFile) {
        sources.names = wad::readMapNames(resources);
        return sources;
    }
    // The names' reader streams the /X file (as it streams every outside
    // patch) after the file's own sources, and the thing table takes each
    // piece as it goes by.
    const wad::OutsidePatch outside{{AppliedPatch::Kind::File, patchDisplayName(*patchFile), 0, {}},
                                    [&](const std::function<void(std::span<const uint8_t>)>& piece) {
                                        readPatchFile(fileSystem, *patchFile, things, piece);
                                    }};
    // The outside patch enters the table during this call, through the callback, so things is
    // complete only once it returns. The lambda holds references to this function's parameters and
    // must not outlive it.
    sources.names = wad::readMapNames(resources, std::span<const wad::OutsidePatch>(&outside, 1));
    sources.patches.push_back(outside.source);
    return sources;
}

bool patchFileExists(wad::FileSystem& fileSystem, const std::string& path) {
    std::unique_ptr<wad::InputFile> input;
    if (fileSystem.openInput(path, input) != 0) return false;
    // The result of closing is ignored: only the opening answers the question.
    input->close();
    return true;
}

}  // namespace korva
