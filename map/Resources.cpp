#include "map/Resources.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "container/WadDirectory.h"
#include "container/zip/EntryInput.h"
#include "map/MapMarkers.h"
#include "platform/Ascii.h"

namespace wad {

namespace {

// By ResourceKind.
constexpr std::array<std::string_view, 7> kResourceNames = {"dehacked", "mapinfo",  "zmapinfo", "umapinfo",
                                                            "emapinfo", "language", "gameinfo"};

// The first letters of the names, either case, and of the markers (E, M)
// and THINGS and TEXTMAP: most entries are passed over by their first
// byte.
const std::array<bool, 256> kFirstLetters = [] {
    std::array<bool, 256> letters{};
    for (const std::string_view name : kResourceNames) {
        letters[static_cast<uint8_t>(name[0])] = true;
        letters[static_cast<uint8_t>(asciiUpper(name[0]))] = true;
    }
    letters['T'] = true;
    return letters;
}();

std::optional<ResourceKind> kindOf(std::string_view name) {
    for (size_t i = 0; i < kResourceNames.size(); ++i)
        if (sameLowerName(name, kResourceNames[i])) return static_cast<ResourceKind>(i);
    return std::nullopt;
}

// The bytes [offset, offset + length) of the file, read through its
// windows; memory grows only with the bytes that are there.
std::vector<uint8_t> readBytes(WadFile& file, uint64_t offset, uint64_t length, Site site) {
    std::vector<uint8_t> bytes;
    forEachPiece(file, offset, length, site,
                 [&bytes](const uint8_t* part, size_t count) { bytes.insert(bytes.end(), part, part + count); });
    return bytes;
}

// A lump's place in its file; a negative size claims more than any file
// holds.
uint64_t lumpLength(const DirectoryEntry& lump, Site site) {
    if (lump.size < 0) throw RuntimeError(kErrorShortRead, site);
    return static_cast<uint64_t>(lump.size);
}

std::vector<uint8_t> readLump(WadFile& file, const DirectoryEntry& lump) {
    return readBytes(file, lump.filePos, lumpLength(lump, Site::WadResourceData), Site::WadResourceData);
}

void sortMaps(std::vector<std::string>& maps) {
    std::sort(maps.begin(), maps.end());
    maps.erase(std::unique(maps.begin(), maps.end()), maps.end());
}

// Whether a PK3 entry at the root is a resource of its own: its name
// before the last dot (its name without its extension) is one of the
// names.
std::optional<ResourceKind> rootEntryKind(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    return kindOf(name.substr(0, name.rfind('.')));
}

// The kind of an archive's entry of the given role that is a resource of
// its own: a root entry of one of the names, of no other role.
std::optional<ResourceKind> ownResourceKind(const Archive& archive, const zip::Entry& entry, EntryRole role) {
    if (role != EntryRole::Other) return std::nullopt;
    return rootEntryKind(policyName(archive, entry));
}

// The lumps and maps found in a root WAD's bytes, the lumps' entry set.
void findInRootWad(WadFile& file, const Archive& archive, const zip::Entry& entry, DirectoryFinds& finds) {
    zip::EntryFile input(file, entry, archive.used.dataOffset(file, entry, archive.fileSize));
    if (!input.intact()) return;
    const std::optional<WadHeader> header = readEmbeddedHeader(input.file(), input.length());
    if (!header) return;
    DirectoryFinds inner = findWadResources(input.file(), *header);
    for (Resource& resource : inner.resources) {
        resource.entry = entry;
        finds.resources.push_back(std::move(resource));
    }
    finds.maps.insert(finds.maps.end(), std::make_move_iterator(inner.maps.begin()),
                      std::make_move_iterator(inner.maps.end()));
}

}  // namespace

DirectoryFinds findWadResources(WadFile& file, const WadHeader& header) {
    DirectoryFinds finds;
    DirectoryStream stream(file, header);
    EntryBefore before;
    // The markers' names as words, each once: a WAD may repeat them.
    std::unordered_set<uint64_t> markers;
    uint32_t first = 0;  // the index of the view's first lump
    try {
        while (stream.left() > 0) {
            const DirectoryView view = stream.view();
            for (size_t k = 0; k < view.count; ++k) {
                const uint8_t* entryName = view.name(k);
                if (!kFirstLetters[entryName[0]]) continue;
                if (isMapMarker(entryName)) {
                    markers.insert(nameWord(entryName));
                } else if (opensNamedMap(nameWord(entryName))) {
                    const uint8_t* previous = before.of(view, k);
                    if (previous != nullptr && isNamedMarker(previous)) markers.insert(nameWord(previous));
                    continue;
                }
                const DirectoryEntry lump = decodeDirectoryEntry(view.entry(k));
                const std::string name = mapNameOf(lump.name);
                if (const std::optional<ResourceKind> kind = kindOf(name))
                    finds.resources.push_back(Resource{*kind, name, std::nullopt, lump,
                                                       static_cast<int32_t>(first + static_cast<uint32_t>(k))});
            }
            if (view.count > 0) before.keep(view.name(view.count - 1));
            stream.skip(view.count);
            first += static_cast<uint32_t>(view.count);
        }
    } catch (const RuntimeError& error) {
        if (!error.shortRead()) throw;
    }
    for (const uint64_t word : markers) {
        LumpName name;
        std::memcpy(name.data(), &word, name.size());
        finds.maps.push_back(mapNameOf(name));
    }
    sortMaps(finds.maps);
    return finds;
}

bool resourcePassReads(const Archive& archive, const zip::Entry& entry) {
    const EntryRole role = entryRole(archive, entry);
    return (role == EntryRole::RootWad || ownResourceKind(archive, entry, role)) && unreadableReason(entry).empty();
}

DirectoryFinds findArchiveResources(WadFile& file, const Archive& archive) {
    DirectoryFinds finds;
    zip::CentralDirectoryReader entries(file, archive.directory, archive.fileSize);
    zip::Entry entry;
    try {
        while (entries.next(entry)) {
            const EntryRole role = entryRole(archive, entry);
            if (role == EntryRole::Map) {
                finds.maps.push_back(entryMapName(entry.storedName));
                continue;
            }
            const std::optional<ResourceKind> kind = ownResourceKind(archive, entry, role);
            if ((role != EntryRole::RootWad && !kind) || !unreadableReason(entry).empty()) continue;
            if (kind) {
                finds.resources.push_back(Resource{*kind, entry.storedName, entry, std::nullopt, 0});
                continue;
            }
            try {
                findInRootWad(file, archive, entry, finds);
            } catch (const RuntimeError& error) {
                if (!error.shortRead()) throw;
            }
        }
    } catch (const RuntimeError& error) {
        // A damaged central directory ends the pass.
        if (!error.shortRead()) throw;
    }
    sortMaps(finds.maps);
    return finds;
}

std::optional<std::vector<uint8_t>> Resources::read(const Resource& resource) const {
    if (!resource.entry) return readLump(file_, *resource.lump);
    const zip::Entry& entry = *resource.entry;
    const uint64_t data = used_ ? used_->dataOffset(file_, entry, fileSize_) : zip::dataOffset(file_, entry, fileSize_);
    zip::EntryFile input(file_, entry, data);
    if (!input.intact() || input.crc() != entry.crc) return std::nullopt;
    if (resource.lump) return readLump(input.file(), *resource.lump);
    return readBytes(input.file(), 0, input.length(), zip::kEntryData);
}

bool Resources::readPieces(const Resource& resource, Site lumpSite, const Piece& piece) const {
    const auto visit = [&piece](const uint8_t* part, size_t count) { piece(std::span<const uint8_t>(part, count)); };
    if (!resource.entry) {
        forEachPiece(file_, resource.lump->filePos, lumpLength(*resource.lump, lumpSite), lumpSite, visit);
        return true;
    }
    const zip::Entry& entry = *resource.entry;
    const uint64_t data = used_ ? used_->dataOffset(file_, entry, fileSize_) : zip::dataOffset(file_, entry, fileSize_);
    zip::EntryFile input(file_, entry, data);
    if (!input.intact() || input.crc() != entry.crc) return false;
    if (resource.lump)
        forEachPiece(input.file(), resource.lump->filePos, lumpLength(*resource.lump, lumpSite), lumpSite, visit);
    else
        forEachPiece(input.file(), 0, input.length(), zip::kEntryData, visit);
    return true;
}

}  // namespace wad
