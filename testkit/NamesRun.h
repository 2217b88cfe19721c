// Reads the names of a file's maps as the programs do: through the walk's
// pass over the directory, with the outside patches after the file's own,
// and keeps the failure of the reading, if any.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "map/DirectoryWalker.h"
#include "map/Resources.h"
#include "mapinfo/MapNames.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/WadBuilder.h"

namespace wadtest {

struct NamesRead {
    wad::MapNames names;
    std::vector<std::string> maps;  // the maps the directory pass found
    std::string failure;            // "100 at 00010008" when the reading failed
};

class NamesEvents final : public wad::WalkEvents {
public:
    NamesEvents(NamesRead& read, std::span<const wad::OutsidePatch> outside) : read_(read), outside_(outside) {}
    void notWad() override {}
    void wadIdentified() override {}
    void lumpCountRead(int32_t) override {}
    void mapMarker(const std::string&) override {}
    void map(wad::WadFile&, const wad::MapDescription&) override {}
    void resourcesFound(const wad::Resources& resources) override {
        read_.maps = resources.maps();
        read_.names = wad::readMapNames(resources, outside_);
    }

private:
    NamesRead& read_;
    std::span<const wad::OutsidePatch> outside_;
};

inline NamesRead readNames(wad::FileSystem& fs, const std::string& path,
                           std::span<const wad::OutsidePatch> outside = {}) {
    NamesRead read;
    NamesEvents events(read, outside);
    try {
        wad::DirectoryWalker(fs).run(path, wad::makeLumpName("THINGS"), events,
                                     wad::WalkOptions{wad::MarkerRule::Classic, true});
    } catch (const wad::RuntimeError& error) {
        char site[16];
        std::snprintf(site, sizeof site, "%08x", static_cast<unsigned>(error.site()));
        read.failure = std::to_string(error.errorNumber()) + " at " + site;
    }
    return read;
}

// The same for a file's bytes.
inline NamesRead readNames(const Bytes& file, std::span<const wad::OutsidePatch> outside = {}) {
    MemoryFileSystem fs;
    fs.addFile("t.wad", file);
    return readNames(fs, "t.wad", outside);
}

// An outside patch that hands its text over in pieces of `piece` bytes.
inline wad::OutsidePatch outsidePatch(const std::string& name, const std::string& text, size_t piece = 4096) {
    wad::OutsidePatch patch;
    patch.source.kind = wad::NameSource::Kind::File;
    patch.source.name = name;
    patch.read = [text, piece](const std::function<void(std::span<const uint8_t>)>& give) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        for (size_t at = 0; at < text.size(); at += piece)
            give(std::span<const uint8_t>(bytes + at, std::min(piece, text.size() - at)));
    };
    return patch;
}

}  // namespace wadtest
