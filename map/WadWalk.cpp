#include "map/WadWalk.h"

#include "container/WadDirectory.h"
#include "map/MapRuns.h"

namespace wad {

namespace {

// The names that make an entry a candidate besides a possible marker.
struct CandidateNames {
    uint64_t handled;
    uint64_t textmap;
    uint64_t things;  // only under the named-marker rule
};

// The first of the view's entries from `from` on that may be a map marker
// (its name starts with E or M) or is handled or a TEXTMAP; view.count if
// none.  With kThings, a THINGS entry is one too.  The loop over the
// directory's entries: it calls nothing, so that it runs in registers, and
// it is kept out of line, so that the work on a candidate costs it none.
template <bool kThings>
[[gnu::noinline]] size_t nextCandidate(const DirectoryView& view, size_t from, const CandidateNames names) {
    const uint8_t* entries = view.entries;
    const size_t count = view.count;
    for (size_t i = from; i < count; ++i) {
        const uint8_t* name = entries + i * kDirectoryEntrySize + 8;
        if ((name[0] & ~0x08) == 'E') return i;  // 'E' and 'M' differ in bit 3 alone
        const uint64_t word = nameWord(name);
        if (word == names.handled || word == names.textmap) return i;
        if (kThings && word == names.things) return i;
    }
    return count;
}

// The walk's state between handled lumps: the current map and the last
// run read around a handled lump.
struct Walk {
    WadFile& file;
    WalkEvents& events;
    uint32_t directoryOffset;
    uint32_t end;  // the directory's entry count
    // The last handed-over map; its run stays until a handled lump outside
    // it (a TEXTMAP, which is no map lump, is always outside).
    MapDescription map;
    uint32_t lastRunEnd = 0;  // the index after the last run's entries

    // Hands over the handled entry view's entry `at`.  Kept out of the
    // entry loop, which stays small.  A handled lump's run is read around
    // it: the entries behind it, then those before it, back to where the
    // last run ended.  A handled lump inside the last run has that run.
    [[gnu::noinline]] void handle(const DirectoryView& view, size_t at) {
        LumpPlace place{file, directoryOffset, end, view, at};
        const uint8_t* bytes = view.entry(at);
        const uint64_t word = nameWord(bytes + 8);
        map.entry = decodeDirectoryEntry(bytes);
        if (word == kTextmapWord) {
            map.format = MapFormat::Udmf;
            map.run.clear();
        } else if (place.index() < lastRunEnd) {
            map.format = lookAhead(place, nullptr).format;
        } else {
            map.run.clear();
            // Read anew, the entries behind it are read anew too.
            if (lookBehind(place, lastRunEnd, map.run)) place.view.count = at + 1;
            if (const int lump = mapLumpIndex(word); lump != kNotMapLump)
                map.run.add(static_cast<MapLump>(lump), map.entry);
            const LookAhead ahead = lookAhead(place, &map.run);
            map.format = ahead.format;
            lastRunEnd = place.index() + 1 + ahead.seen;
        }
        events.map(file, map);
    }
};

}  // namespace

void walkDirectory(const WadSource& wad, const WalkTarget& target) {
    // The directory is streamed in views of whole entries straight out of
    // the file's buffer; a handed-over map ends a view, since the program
    // moves the position.
    Walk walk{wad.file, target.events, wad.header.directoryOffset, entryCount(wad.header), {}, 0};
    walk.map.archiveEntry = wad.entry;
    const uint64_t handledName = target.handledName;
    const CandidateNames candidates{handledName, kTextmapWord, kThingsWord};
    const bool namedMarkers = target.markers == MarkerRule::AnyNameBeforeMap;
    // Under the named-marker rule, THINGS entries are looked at too, and the
    // name of the entry before each candidate is kept across views.
    EntryBefore before;
    DirectoryStream stream(wad.file, wad.header);
    while (stream.left() > 0) {
        const DirectoryView view = stream.view();
        size_t done = 0;
        bool handled = false;
        while (done < view.count) {
            done = namedMarkers ? nextCandidate<true>(view, done, candidates)
                                : nextCandidate<false>(view, done, candidates);
            if (done == view.count) break;
            const uint8_t* name = view.name(done);
            if (namedMarkers && opensNamedMap(nameWord(name))) {
                const uint8_t* previous = before.of(view, done);
                if (previous != nullptr && isNamedMarker(previous)) {
                    walk.map.name = markerName(previous);
                    target.events.mapMarker(walk.map.name);
                }
            }
            ++done;
            if (isMapMarker(name)) {
                walk.map.name = markerName(name);
                target.events.mapMarker(walk.map.name);
                continue;  // a marker is never compared with the handled name
            }
            const uint64_t word = nameWord(name);
            if (word == handledName || word == kTextmapWord) {
                // The handler moves the file: the entry's name is kept first.
                before.keep(name);
                handled = true;
                walk.handle(view, done - 1);
                break;
            }
        }
        stream.skip(done);
        if (namedMarkers && !handled && done > 0) before.keep(view.name(done - 1));
    }
}

void walkFirstMap(const WadSource& wad, const WalkTarget& target, const std::string& mapName) {
    const uint32_t count = entryCount(wad.header);
    if (count < 1) return;
    Walk walk{wad.file, target.events, wad.header.directoryOffset, count, {}, 1};
    walk.map.archiveEntry = wad.entry;
    walk.map.name = mapName;
    target.events.mapMarker(mapName);
    // An entry at a time: such a WAD holds one map's few lumps.
    DirectoryStream stream(wad.file, wad.header.directoryOffset, 1, count);
    while (stream.left() > 0) {
        DirectoryView view = stream.view();
        view.count = 1;
        stream.skip(1);
        const uint64_t word = nameWord(view.name(0));
        const bool textmap = word == kTextmapWord;
        if (!textmap && mapLumpIndex(word) == kNotMapLump) return;  // the end of the map's run
        if (word == target.handledName || textmap) walk.handle(view, 0);
        if (textmap) return;
    }
}

}  // namespace wad
