#include "map/Resources.h"

#include <array>
#include <string_view>
#include <utility>

#include "container/WadDirectory.h"
#include "container/zip/EntryInput.h"
#include "platform/Ascii.h"

namespace wad {

namespace {

// By ResourceKind.
constexpr std::array<std::string_view, 7> kResourceNames = {"dehacked", "mapinfo",  "zmapinfo", "umapinfo",
                                                            "emapinfo", "language", "gameinfo"};

// The first letters of the names, either case: most entries are passed over
// by their first byte.
const std::array<bool, 256> kFirstLetters = [] {
    std::array<bool, 256> letters{};
    for (const std::string_view name : kResourceNames) {
        letters[static_cast<uint8_t>(name[0])] = true;
        letters[static_cast<uint8_t>(asciiUpper(name[0]))] = true;
    }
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

std::vector<uint8_t> readLump(WadFile& file, const DirectoryEntry& lump) {
    // A negative size claims more than any file holds.
    if (lump.size < 0) throw RuntimeError(kErrorShortRead, Site::WadResourceData);
    return readBytes(file, lump.filePos, static_cast<uint64_t>(lump.size), Site::WadResourceData);
}

// Whether a PK3 entry at the root is a resource of its own: its name
// before the first dot is one of the names.
std::optional<ResourceKind> rootEntryKind(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    return kindOf(name.substr(0, name.find('.')));
}

// The kind of an archive's entry of the given role that is a resource of
// its own: a root entry of one of the names, of no other role.
std::optional<ResourceKind> ownResourceKind(const Archive& archive, const zip::Entry& entry, EntryRole role) {
    if (role != EntryRole::Other) return std::nullopt;
    return rootEntryKind(policyName(archive, entry));
}

// The lumps found in a root WAD's bytes, their entry set.
void findInRootWad(WadFile& file, const Archive& archive, const zip::Entry& entry, std::vector<Resource>& found) {
    zip::EntryFile input(file, entry, archive.used.dataOffset(file, entry, archive.fileSize));
    if (!input.intact()) return;
    const std::optional<WadHeader> header = readEmbeddedHeader(input.file(), input.length());
    if (!header) return;
    for (Resource& resource : findWadResources(input.file(), *header)) {
        resource.entry = entry;
        found.push_back(std::move(resource));
    }
}

}  // namespace

std::vector<Resource> findWadResources(WadFile& file, const WadHeader& header) {
    std::vector<Resource> found;
    DirectoryStream stream(file, header);
    uint32_t first = 0;  // the index of the view's first lump
    try {
        while (stream.left() > 0) {
            const DirectoryView view = stream.view();
            for (size_t k = 0; k < view.count; ++k) {
                if (!kFirstLetters[view.name(k)[0]]) continue;
                const DirectoryEntry lump = decodeDirectoryEntry(view.entry(k));
                const std::string name = mapNameOf(lump.name);
                if (const std::optional<ResourceKind> kind = kindOf(name))
                    found.push_back(Resource{*kind, name, std::nullopt, lump,
                                             static_cast<int32_t>(first + static_cast<uint32_t>(k))});
            }
            stream.skip(view.count);
            first += static_cast<uint32_t>(view.count);
        }
    } catch (const RuntimeError& error) {
        if (!error.shortRead()) throw;
    }
    return found;
}

bool resourcePassReads(const Archive& archive, const zip::Entry& entry) {
    const EntryRole role = entryRole(archive, entry);
    return (role == EntryRole::RootWad || ownResourceKind(archive, entry, role)) && unreadableReason(entry).empty();
}

std::vector<Resource> findArchiveResources(WadFile& file, const Archive& archive) {
    std::vector<Resource> found;
    zip::CentralDirectoryReader entries(file, archive.directory, archive.fileSize);
    zip::Entry entry;
    try {
        while (entries.next(entry)) {
            const EntryRole role = entryRole(archive, entry);
            const std::optional<ResourceKind> kind = ownResourceKind(archive, entry, role);
            if ((role != EntryRole::RootWad && !kind) || !unreadableReason(entry).empty()) continue;
            if (kind) {
                found.push_back(Resource{*kind, entry.storedName, entry, std::nullopt, 0});
                continue;
            }
            try {
                findInRootWad(file, archive, entry, found);
            } catch (const RuntimeError& error) {
                if (!error.shortRead()) throw;
            }
        }
    } catch (const RuntimeError& error) {
        // A damaged central directory ends the pass.
        if (!error.shortRead()) throw;
    }
    return found;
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

}  // namespace wad
