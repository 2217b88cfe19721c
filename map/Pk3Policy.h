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
    // The entries that the walk and the resource pass will read, checked
    // apart (placeUsedEntries in the walk) before any is read.
    zip::EntryRanges used;
};

// Reads the central directory once for the common top folder: the folder
// that every entry of the archive's content lies under, other than maps/
// (the maps' own folder).  A Finder file is not part of the content.
Archive openArchive(WadFile& file, uint64_t fileSize, const zip::Directory& directory);

// An entry's name as the rules below read it: normalName, under the top
// folder (a Finder file outside it keeps its whole name).
std::string policyName(const Archive& archive, const zip::Entry& entry);

enum class EntryRole {
    Other,       // left alone: what it holds depends on the game a port runs
    Map,         // maps/NAME.wad, directly in maps/: one map named NAME
    RootWad,     // NAME.wad at the root: a WAD walked whole
    FinderFile,  // a WAD's name under __MACOSX/ or in ._NAME: what a Mac's Finder adds, skipped
    OneGame,     // a WAD's name under filter/: for the game the folder names, skipped
};
EntryRole entryRole(const Archive& archive, const zip::Entry& entry);

// Why an entry of a skipped role (FinderFile, OneGame) is skipped; empty
// for the others.
std::string_view skippedRoleReason(EntryRole role);

// Why a used entry cannot be read: encrypted, compressed by a method other
// than store and deflate, or too large to inflate; empty when it can be.
std::string unreadableReason(const zip::Entry& entry);

// Why a used entry whose bytes hold no WAD is skipped.
inline constexpr std::string_view kNotAWad = "it is not a WAD file";

// The map name of a maps/NAME.wad entry: NAME, upper-cased.
std::string entryMapName(const std::string& stored);

}  // namespace wad
