// What a walk does with a PK3's entries: which are maps, which are WADs
// walked whole, which are left alone, and why a used one is skipped.
// Names compare as zip::normalName gives them, under the archive's common
// top folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "container/WadFile.h"
#include "container/zip/ZipArchive.h"

namespace wad {

// An archive whose end record has been found.
struct Archive {
    zip::Directory directory;
    uint64_t fileSize = 0;
    std::string top;  // the common top folder ("mymod/"), or empty
};

// Reads the central directory once for the common top folder: the folder
// that every entry lies under, other than maps/ (the maps' own folder).
Archive openArchive(WadFile& file, uint64_t fileSize, const zip::Directory& directory);

// An entry's name as the rules below read it: normalName, under the top
// folder.
std::string policyName(const Archive& archive, const zip::Entry& entry);

enum class EntryRole {
    Other,    // left alone: what it holds depends on the game a port runs
    Map,      // maps/NAME.wad, directly in maps/: one map named NAME
    RootWad,  // NAME.wad at the root: a WAD walked whole
};
EntryRole entryRole(std::string_view name);

// Why a used entry cannot be read: encrypted, compressed by a method other
// than store and deflate, or too large to inflate; empty when it can be.
std::string unreadableReason(const zip::Entry& entry);

// Why a used entry whose bytes hold no WAD is skipped.
inline constexpr std::string_view kNotAWad = "it is not a WAD file";

// The map name of a maps/NAME.wad entry: NAME, upper-cased.
std::string entryMapName(const std::string& stored);

}  // namespace wad
