#include "map/DirectoryWalker.h"

#include <array>
#include <memory>

#include "container/WadDirectory.h"
#include "container/WadFile.h"
#include "container/zip/EntryInput.h"
#include "container/zip/ZipArchive.h"
#include "map/Pk3Policy.h"
#include "map/Resources.h"
#include "map/WadWalk.h"

namespace wad {

namespace {

// The WAD held by a used entry: its map, or every map.
void walkEntryWad(zip::EntryFile& input, EntryRole role, const zip::Entry& entry, const WalkTarget& target) {
    const std::optional<WadHeader> header = readEmbeddedHeader(input.file(), input.length());
    if (!header) {
        target.events.entrySkipped(entry.storedName, std::string(kNotAWad));
        return;
    }
    const WadSource wad{input.file(), *header, entry.storedName};
    if (role == EntryRole::Map)
        walkFirstMap(wad, target, entryMapName(entry.storedName));
    else
        walkDirectory(wad, target);
}

// Whether the walk reads an entry: a map or a root WAD that it can read.
bool walkReads(const Archive& archive, const zip::Entry& entry) {
    const EntryRole role = entryRole(archive, entry);
    return (role == EntryRole::Map || role == EntryRole::RootWad) && unreadableReason(entry).empty();
}

// A pass over the central directory before any entry is read: the places
// of the entries that will be read, checked apart.  A central directory
// cut short ends the pass with the entries before the damage, the only
// ones read: the walk then meets the damage as usual.
void placeUsedEntries(WadFile& file, Archive& archive, bool withResources) {
    zip::CentralDirectoryReader entries(file, archive.directory, archive.fileSize);
    zip::Entry entry;
    try {
        while (entries.next(entry))
            if (walkReads(archive, entry) || (withResources && resourcePassReads(archive, entry)))
                archive.used.add(entry, archive.fileSize);
    } catch (const RuntimeError& error) {
        if (!error.shortRead()) throw;
    }
    archive.used.check(archive.directory);
}

// The archive's entries in the central directory's order.
void walkArchive(WadFile& file, const Archive& archive, const WalkTarget& target) {
    zip::CentralDirectoryReader entries(file, archive.directory, archive.fileSize);
    zip::Entry entry;
    while (entries.next(entry)) {
        const EntryRole role = entryRole(archive, entry);
        if (role == EntryRole::Other) continue;
        if (const std::string_view reason = skippedRoleReason(role); !reason.empty()) {
            target.events.entrySkipped(entry.storedName, std::string(reason));
            continue;
        }
        if (const std::string reason = unreadableReason(entry); !reason.empty()) {
            target.events.entrySkipped(entry.storedName, reason);
            continue;
        }
        zip::EntryFile input(file, entry, archive.used.dataOffset(file, entry, archive.fileSize));
        if (!input.intact()) {
            target.events.entryDamaged(entry.storedName);
            continue;
        }
        walkEntryWad(input, role, entry, target);
        // Reported after whatever the entry gave.
        if (input.crc() != entry.crc) target.events.entryDamaged(entry.storedName);
    }
}

}  // namespace

bool DirectoryWalker::run(const std::string& path, const LumpName& handledLump, WalkEvents& events,
                          MarkerRule markers) {
    return run(path, handledLump, events, WalkOptions{markers, false});
}

bool DirectoryWalker::run(const std::string& path, const LumpName& handledLump, WalkEvents& events,
                          const WalkOptions& options) {
    std::unique_ptr<InputFile> input;
    if (const int error = fileSystem_.openInput(path, input); error != 0) throw RuntimeError(error, Site::WadOpen);
    // A WAD is read through its directory, which needs seeks: a pipe fails here.
    if (const int error = input->requireSeekable(); error != 0) throw RuntimeError(error, Site::WadOpen);
    InputFile& platform = *input;
    WadFile file(std::move(input));
    const WalkTarget target{nameWord(handledLump), options.markers, events};

    std::array<uint8_t, 4> identification{};
    file.read(identification.data(), identification.size(), Site::WadIdentification);
    if (isWadIdentification(identification)) {
        events.wadIdentified();
        const WadHeader header =
            readHeader(file, identification, [&events](int32_t count) { events.lumpCountRead(count); });
        if (options.findResources) events.resourcesFound(Resources(file, 0, findWadResources(file, header)));
        walkDirectory(WadSource{file, header, {}}, target);
        file.close(Site::WadClose);
        return true;
    }
    // A PK3: a file that starts as a zip does, or ends in a zip's end record.
    uint64_t size = 0;
    if (const int error = platform.size(size); error != 0) throw RuntimeError(error, zip::kEndRecord);
    zip::Directory directory;
    const bool startsAsZip = zip::startsLikeZip(identification.data());
    if (!zip::findDirectory(file, size, directory)) {
        if (startsAsZip) throw RuntimeError(kErrorShortRead, zip::kEndRecord);
        events.notWad();
        file.close(Site::WadClose);
        return false;
    }
    events.archiveOpened(directory.entries);
    Archive archive = openArchive(file, size, directory);
    placeUsedEntries(file, archive, options.findResources);
    if (options.findResources)
        events.resourcesFound(Resources(file, size, findArchiveResources(file, archive), &archive.used));
    walkArchive(file, archive, target);
    file.close(Site::WadClose);
    return true;
}

}  // namespace wad
