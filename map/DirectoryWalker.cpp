#include "map/DirectoryWalker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "container/zip/EntryInput.h"
#include "container/zip/ZipArchive.h"
#include "platform/Ascii.h"

namespace wad {

namespace {

// The 8 bytes of a lump name as one word, for a single comparison.
uint64_t nameWord(const uint8_t* name) {
    uint64_t word;
    std::memcpy(&word, name, sizeof word);
    return word;
}

const uint64_t kBehavior = nameWord(makeLumpName("BEHAVIOR").data());
const uint64_t kTextmap = nameWord(makeLumpName("TEXTMAP").data());
const uint64_t kThings = nameWord(makeLumpName("THINGS").data());
const uint64_t kEndmap = nameWord(makeLumpName("ENDMAP").data());

// Under MarkerRule::AnyNameBeforeMap, whether the entry before a THINGS or
// TEXTMAP entry is a marker by that rule alone (ExMy and MAPxx are
// markers already).
bool isNamedMarker(const uint8_t* name) {
    const uint64_t word = nameWord(name);
    if (mapLumpIndex(word) >= 0 || word == kTextmap || word == kEndmap) return false;
    LumpName lump;
    std::memcpy(lump.data(), name, lump.size());
    return !isMapMarker(lump);
}

constexpr int kNotMapLump = -1;

// The format of a binary map: Hexen when a BEHAVIOR entry follows the
// handled one before the first entry that is not one of the map's binary
// lumps other than THINGS, or the end of the directory.  A TEXTMAP is UDMF.
struct FormatRule {
    MapFormat format = MapFormat::Doom;
    bool decided = false;

    // Sees the entries behind the handled one in turn.
    void see(int lump) {
        if (decided) return;
        if (lump == static_cast<int>(MapLump::Behavior)) {
            format = MapFormat::Hexen;
            decided = true;
        } else if (lump == kNotMapLump || lump == static_cast<int>(MapLump::Things)) {
            decided = true;
        }
    }
};

// The entries behind a handled one, from the file position: the rest of
// its run while their names are map lumps (when the run is not known yet)
// and the format.  First the entries already in the buffer (entries[next]
// up to entries[run]), then, for a long group, entries read on, never past
// the directory's count (left).  An entry that cannot be read whole ends
// the look, as the end of the directory does; the walk then fails at it as
// usual.  Returns the entries looked at.
struct LookAhead {
    MapFormat format = MapFormat::Doom;
    uint32_t seen = 0;  // the entries of the run behind the handled one
};

LookAhead lookAhead(WadFile& file, const uint8_t* entries, size_t next, size_t run, uint32_t left, MapRun* mapRun) {
    FormatRule rule;
    LookAhead result;
    for (;;) {
        for (; next < run && left > 0; ++next, --left) {
            const uint8_t* bytes = entries + next * kDirectoryEntrySize;
            const int lump = mapLumpIndex(nameWord(bytes + 8));
            rule.see(lump);
            if (lump == kNotMapLump || (mapRun == nullptr && rule.decided)) {
                result.format = rule.format;
                return result;
            }
            if (mapRun != nullptr) mapRun->add(static_cast<MapLump>(lump), decodeDirectoryEntry(bytes));
            ++result.seen;
        }
        result.format = rule.format;
        if (left == 0) return result;
        try {
            run = file.viewRecords(kDirectoryEntrySize, left, entries, Site::WadDirectoryEntry);
        } catch (const RuntimeError& error) {
            if (error.errorNumber() != kErrorShortRead) throw;
            return result;
        }
        next = 0;
    }
}

// Reads the entries [0, count) forward into the part of a run that they
// end with: the map lumps after their last other entry, the first entry of
// each name.  Returns whether an other entry was among them.
bool readTail(const uint8_t* entries, size_t count, MapRun& tail) {
    bool other = false;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* bytes = entries + k * kDirectoryEntrySize;
        const int lump = mapLumpIndex(nameWord(bytes + 8));
        if (lump == kNotMapLump) {
            tail.clear();
            other = true;
        } else {
            tail.add(static_cast<MapLump>(lump), decodeDirectoryEntry(bytes));
        }
    }
    return other;
}

// Earlier entries take the place of later ones of the same name.
void putBefore(const MapRun& earlier, MapRun& run) {
    for (size_t i = 0; i < kMapLumpCount; ++i)
        if (const DirectoryEntry* entry = earlier.find(static_cast<MapLump>(i)))
            run.put(static_cast<MapLump>(i), *entry);
}

// Puts into the run the map lumps that stand right before the entry of
// directory index `at`, back to the first other entry or to index `floor`:
// first those in the buffer (the inBuffer entries before `at`), then
// earlier ones, read in blocks.  Returns whether the file was read, which
// leaves the buffer's entries stale.
bool lookBehind(WadFile& file, uint32_t directoryOffset, uint32_t at, uint32_t floor, const uint8_t* entries,
                size_t inBuffer, MapRun& mapRun) {
    constexpr uint32_t kBlock = 4096;
    const size_t usable = std::min<size_t>(inBuffer, at - floor);
    MapRun tail;
    const bool other = readTail(entries + (inBuffer - usable) * kDirectoryEntrySize, usable, tail);
    putBefore(tail, mapRun);
    if (other || usable == at - floor) return false;
    at -= static_cast<uint32_t>(usable);
    while (at > floor) {
        const uint32_t first = at - std::min(kBlock, at - floor);
        file.seekTo(directoryOffset + static_cast<uint64_t>(first) * kDirectoryEntrySize);
        tail.clear();
        bool other = false;
        for (uint32_t read = first; read < at;) {
            const uint8_t* block = nullptr;
            const size_t n = file.viewRecords(kDirectoryEntrySize, at - read, block, Site::WadDirectoryEntry);
            // An other entry clears the tail, so only the last one counts.
            other |= readTail(block, n, tail);
            read += static_cast<uint32_t>(n);
        }
        putBefore(tail, mapRun);
        if (other) break;
        at = first;
    }
    return true;
}

}  // namespace

// The first of entries[from] to entries[run - 1] that may be a map marker
// (its name starts with E or M) or is handled or a TEXTMAP; run if none.
// The loop over the directory's entries: it calls nothing, so that it
// runs in registers.
// With kAlso, a THINGS entry (uint64_t also) is one too.
template <bool kAlso>
inline size_t nextCandidate(const uint8_t* entries, size_t from, size_t run, uint64_t handledName, uint64_t textmap,
                            uint64_t also) {
    for (size_t i = from; i < run; ++i) {
        const uint8_t* name = entries + i * kDirectoryEntrySize + 8;
        if ((name[0] & ~0x08) == 'E') return i;  // 'E' and 'M' differ in bit 3 alone
        const uint64_t word = nameWord(name);
        if (word == handledName || word == textmap) return i;
        if (kAlso && word == also) return i;
    }
    return run;
}

// The walk's state between handled lumps: the current map and the last
// run read around a handled lump.
struct Walk {
    WadFile& file;
    WalkEvents& events;
    uint32_t directoryOffset;
    // The last handed-over map; its run stays until a handled lump outside
    // it (a TEXTMAP, which is no map lump, is always outside).
    MapDescription map;
    uint32_t lastRunEnd = 0;  // the index after the last run's entries

    // Hands over the handled entry entries[done - 1] of directory index
    // `index`, `left` entries before the directory's end; the caller
    // resumes at the entry behind it.  Kept out of the entry loop, which
    // stays small.
    [[gnu::noinline]] void handle(const uint8_t* entries, size_t done, size_t run, uint32_t index, uint32_t left,
                                  uint64_t resumePosition) {
        const uint8_t* bytes = entries + (done - 1) * kDirectoryEntrySize;
        const uint64_t word = nameWord(bytes + 8);
        map.entry = decodeDirectoryEntry(bytes);
        if (word == kTextmap) {
            map.format = MapFormat::Udmf;
            map.run.clear();
        } else if (index < lastRunEnd) {
            map.format = lookAhead(file, entries, done, run, left, nullptr).format;
        } else {
            map.run.clear();
            const bool reread = lookBehind(file, directoryOffset, index, lastRunEnd, entries, done - 1, map.run);
            if (const int lump = mapLumpIndex(word); lump != kNotMapLump)
                map.run.add(static_cast<MapLump>(lump), map.entry);
            LookAhead ahead;
            if (reread) {
                file.seekTo(resumePosition);
                ahead = lookAhead(file, nullptr, 0, 0, left, &map.run);
            } else {
                ahead = lookAhead(file, entries, done, run, left, &map.run);
            }
            map.format = ahead.format;
            lastRunEnd = index + 1 + ahead.seen;
        }
        events.map(file, map);
        file.seekTo(resumePosition);
    }
};

namespace {

// The directory loop of a WAD whose header has been read: every map, or
// only the first entry's (the map of a PK3's maps/ entry).
void walkDirectory(WadFile& file, const WadHeader& header, const LumpName& handledLump, WalkEvents& events,
                   MarkerRule markers, const std::string& entry) {
    file.seek(header.directoryOffset);
    // The directory is streamed in runs of whole entries straight out of the
    // file's buffer; a handed-over map ends a run, since the program moves
    // the position.  A handled lump's run is read around it when it is
    // found: the entries behind it, then those before it, back to where the
    // last run ended.  A handled lump inside the last run has that run.
    Walk walk{file, events, header.directoryOffset, {}, 0};
    walk.map.archiveEntry = entry;
    const uint64_t handledName = nameWord(handledLump.data());
    const bool namedMarkers = markers == MarkerRule::AnyNameBeforeMap;
    // Under the named-marker rule, THINGS entries are looked at too, and the
    // name of the entry before each candidate is kept across views.
    std::array<uint8_t, kLumpNameSize> previousName{};
    bool hasPrevious = false;
    const uint32_t count = header.lumpCount > 0 ? static_cast<uint32_t>(header.lumpCount) : 0;
    uint32_t remaining = count;
    while (remaining > 0) {
        const uint8_t* entries = nullptr;
        const size_t run = file.viewRecords(kDirectoryEntrySize, remaining, entries, Site::WadDirectoryEntry);
        const uint64_t runStart = file.position() - run * kDirectoryEntrySize;
        size_t done = 0;
        bool handled = false;
        while (done < run) {
            done = namedMarkers ? nextCandidate<true>(entries, done, run, handledName, kTextmap, kThings)
                                : nextCandidate<false>(entries, done, run, handledName, kTextmap, kThings);
            if (done == run) break;
            const uint8_t* bytes = entries + done * kDirectoryEntrySize;
            if (namedMarkers) {
                const uint64_t word = nameWord(bytes + 8);
                const uint8_t* before = done > 0      ? bytes - kDirectoryEntrySize + 8
                                        : hasPrevious ? previousName.data()
                                                      : nullptr;
                if ((word == kThings || word == kTextmap) && before != nullptr && isNamedMarker(before)) {
                    LumpName lump;
                    std::memcpy(lump.data(), before, lump.size());
                    walk.map.name = mapNameOf(lump);
                    events.mapMarker(walk.map.name);
                }
            }
            ++done;
            const uint8_t* name = bytes + 8;
            if (name[0] == 'E' || name[0] == 'M') {
                const DirectoryEntry entry = decodeDirectoryEntry(bytes);
                if (isMapMarker(entry.name)) {
                    walk.map.name = mapNameOf(entry.name);
                    events.mapMarker(walk.map.name);
                    continue;  // a marker is never compared with the handled name
                }
            }
            const uint64_t word = nameWord(name);
            if (word == handledName || word == kTextmap) {
                // The handler moves the file: the entry's name is kept first.
                std::memcpy(previousName.data(), name, previousName.size());
                hasPrevious = true;
                handled = true;
                walk.handle(entries, done, run, count - remaining + static_cast<uint32_t>(done - 1),
                            remaining - static_cast<uint32_t>(done), runStart + done * kDirectoryEntrySize);
                break;
            }
        }
        remaining -= static_cast<uint32_t>(done);
        if (namedMarkers && !handled && done > 0) {
            std::memcpy(previousName.data(), entries + (done - 1) * kDirectoryEntrySize + 8, previousName.size());
            hasPrevious = true;
        }
    }
}

// The map of a PK3's maps/ entry: the inner WAD's first directory entry is
// its marker, whatever it is called, named by the entry; the map is that
// entry's run (a TEXTMAP is a run of its own).  Other maps are ignored.
void walkFirstMap(WadFile& file, const WadHeader& header, const LumpName& handledLump, WalkEvents& events,
                  const std::string& entry, const std::string& mapName) {
    if (header.lumpCount < 1) return;
    const auto count = static_cast<uint32_t>(header.lumpCount);
    Walk walk{file, events, header.directoryOffset, {}, 1};
    walk.map.archiveEntry = entry;
    walk.map.name = mapName;
    events.mapMarker(mapName);
    const uint64_t handledName = nameWord(handledLump.data());
    // An entry at a time: such a WAD holds one map's few lumps.
    for (uint32_t index = 1; index < count; ++index) {
        const uint64_t at = header.directoryOffset + uint64_t{index} * kDirectoryEntrySize;
        file.seekTo(at);
        const uint8_t* entries = nullptr;
        file.viewRecords(kDirectoryEntrySize, 1, entries, Site::WadDirectoryEntry);
        const uint64_t word = nameWord(entries + 8);
        const bool textmap = word == kTextmap;
        if (!textmap && mapLumpIndex(word) < 0) return;  // the end of the map's run
        if (word == handledName || textmap)
            walk.handle(entries, 1, 1, index, count - index - 1, at + kDirectoryEntrySize);
        if (textmap) return;
    }
}

// The header after its identification: the lump count and directory offset.
WadHeader readHeader(WadFile& file, const std::array<uint8_t, 4>& identification, WalkEvents* events) {
    WadHeader header;
    header.identification = identification;
    header.lumpCount = asSigned32(readLe32(file.view(4, Site::WadLumpCount)));
    if (events != nullptr) events->lumpCountRead(header.lumpCount);
    header.directoryOffset = readLe32(file.view(4, Site::WadDirectoryOffset));
    return header;
}

// The last part of an archive's name, without ".wad", upper-cased.
std::string entryMapName(const std::string& stored) {
    std::string name = stored.substr(stored.find_last_of("/\\") + 1);
    name.resize(name.size() - 4);
    for (char& c : name) c = asciiUpper(c);
    return name;
}

bool endsWithWad(std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".wad"; }

}  // namespace

bool DirectoryWalker::run(const std::string& path, const LumpName& handledLump, WalkEvents& events,
                          MarkerRule markers) {
    std::unique_ptr<InputFile> input;
    if (const int error = fileSystem_.openInput(path, input); error != 0) throw RuntimeError(error, Site::WadOpen);
    // A WAD is read through its directory, which needs seeks: a pipe fails here.
    if (const int error = input->requireSeekable(); error != 0) throw RuntimeError(error, Site::WadOpen);
    InputFile& platform = *input;
    WadFile file(std::move(input));

    std::array<uint8_t, 4> identification{};
    file.read(identification.data(), identification.size(), Site::WadIdentification);
    if (isWadIdentification(identification)) {
        events.wadIdentified();
        const WadHeader header = readHeader(file, identification, &events);
        walkDirectory(file, header, handledLump, events, markers, {});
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
    walkArchive(file, size, directory, handledLump, events, markers);
    file.close(Site::WadClose);
    return true;
}

void DirectoryWalker::walkArchive(WadFile& file, uint64_t size, const zip::Directory& directory,
                                  const LumpName& handledLump, WalkEvents& events, MarkerRule markers) {
    events.archiveOpened(directory.entries);
    // The common top folder, when every entry lies under one.
    std::string top;
    bool common = directory.entries > 0;
    uint64_t next = directory.offset;
    for (uint64_t i = 0; i < directory.entries && common; ++i) {
        const std::string name = zip::normalName(zip::readEntry(file, directory, next, size).storedName);
        const size_t slash = name.find('/');
        if (slash == std::string::npos || (i > 0 && name.compare(0, slash + 1, top) != 0)) common = false;
        if (i == 0 && slash != std::string::npos) top = name.substr(0, slash + 1);
    }
    // A top folder of maps/ is the folder of the maps, not a wrapper.
    if (!common || top == "maps/") top.clear();

    next = directory.offset;
    std::vector<uint8_t> inflated;  // the deflated entry being read
    // The central directory is read a batch of entries at a time, so that
    // reading the entries' data does not make it be read again for each.
    constexpr size_t kBatch = 64;
    std::vector<zip::Entry> batch;
    size_t inBatch = 0;
    for (uint64_t i = 0; i < directory.entries; ++i) {
        if (inBatch == batch.size()) {
            batch.clear();
            inBatch = 0;
            for (uint64_t b = i; b < directory.entries && batch.size() < kBatch; ++b)
                batch.push_back(zip::readEntry(file, directory, next, size));
        }
        const zip::Entry entry = std::move(batch[inBatch++]);
        const std::string name = zip::normalName(entry.storedName).substr(top.size());
        // maps/NAME.wad: one map; NAME.wad at the root: a WAD walked whole.
        const bool mapEntry =
            name.compare(0, 5, "maps/") == 0 && name.find('/', 5) == std::string::npos && endsWithWad(name.substr(5));
        const bool embedded = name.find('/') == std::string::npos && endsWithWad(name);
        if (!mapEntry && !embedded) continue;
        if (entry.flags & 1) {
            events.entrySkipped(entry.storedName, "it is encrypted");
            continue;
        }
        if (entry.method != 0 && entry.method != 8) {
            events.entrySkipped(entry.storedName,
                                "compression method " + std::to_string(entry.method) + " is not supported");
            continue;
        }
        if (entry.method == 8 && entry.size > zip::kMaxInflated) {
            events.entrySkipped(entry.storedName, "too large");
            continue;
        }
        const uint64_t data = zip::dataOffset(file, entry, size);
        const auto walkInner = [&](WadFile& innerFile) {
            std::array<uint8_t, 4> identification{};
            innerFile.read(identification.data(), identification.size(), Site::WadIdentification);
            if (!isWadIdentification(identification)) {
                events.entrySkipped(entry.storedName, "it is not a WAD file");
                return;
            }
            const WadHeader header = readHeader(innerFile, identification, nullptr);
            if (mapEntry)
                walkFirstMap(innerFile, header, handledLump, events, entry.storedName, entryMapName(entry.storedName));
            else
                walkDirectory(innerFile, header, handledLump, events, markers, entry.storedName);
        };
        uint32_t crc = 0;
        if (entry.method == 0) {
            // Read in place, through the archive's own windows: the CRC-32
            // first, in one pass, which leaves the entry's end (its
            // directory) in the windows for the walk.
            crc = zip::crcOfStored(file, data, entry.compressedSize);
            const WadFile::RangeScope range(file, data, entry.compressedSize);
            walkInner(file);
        } else {
            file.seekTo(data);
            if (!zip::inflateEntry(file, entry, inflated)) {
                events.entryDamaged(entry.storedName);
                continue;
            }
            crc = zip::crcOf(inflated);
            WadFile innerFile(zip::memoryInput(inflated));
            walkInner(innerFile);
        }
        // Reported after whatever the entry gave.
        if (crc != entry.crc) events.entryDamaged(entry.storedName);
    }
}

}  // namespace wad
