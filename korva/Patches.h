// The DEHACKED patches of a run: those of the file being walked (its
// DEHACKED lumps in directory order; in a PK3 its root entries named
// DEHACKED and the DEHACKED lumps of its root WADs, in central-directory
// order), then the /X file, read in turn into the engine's thing table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/Resources.h"
#include "mapinfo/MapNames.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "rules/Dehacked.h"

namespace korva {

// korva's places of failure in the /X file: its reading and its closing.
inline constexpr wad::Site kPatchFileRead = wad::programSite(0x0003, 0x0006);
inline constexpr wad::Site kPatchFileClose = wad::programSite(0x0003, 0x0007);

// One patch applied, as the documents name it: a lump (its name, its
// directory index, in a PK3 its root WAD), a PK3's root entry, or the /X
// file by its display name.
using AppliedPatch = wad::NameSource;

// "Patch applied: DEHACKED lump 3620", "... DEHACKED lump 2 (maps.wad)",
// "... dehacked.txt", "... MYMOD.DEH".
std::string patchLine(const AppliedPatch& patch);

// The /X file's name in the output: its file name without directory, cut
// to 8 characters, with its extension, upper-cased.
std::string patchDisplayName(const std::string& path);

// What a file's sources give: the patches applied, in order, and the
// names and par times of its maps.
struct FileSources {
    std::vector<AppliedPatch> patches;
    wad::MapNames names;
};

// Applies the file's DEHACKED resources (an entry whose data is damaged is
// passed over) and then, unless patchFile is empty, the file of that name
// to things, and reads the names of the file's maps from its sources, the
// /X file the last of them (its bytes read once, for both).  patchFile:
// none without /X; empty for /X alone, which applies no patch at all (the
// file's own sources, its DEHACKED lumps among them, still name its maps).
FileSources readFileSources(const wad::Resources& resources, const std::optional<std::string>& patchFile,
                            wad::FileSystem& fileSystem, EngineThings& things);

// Whether the /X file of that name can be opened.
bool patchFileExists(wad::FileSystem& fileSystem, const std::string& path);

}  // namespace korva
