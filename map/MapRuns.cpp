#include "map/MapRuns.h"

#include <algorithm>

namespace wad {

namespace {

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

}  // namespace

std::optional<MapFormat> decideFormat(int lump) {
    if (lump == static_cast<int>(MapLump::Behavior)) return MapFormat::Hexen;
    if (lump == kNotMapLump || lump == static_cast<int>(MapLump::Things)) return MapFormat::Doom;
    return std::nullopt;
}

LookAhead lookAhead(const LumpPlace& place, MapRun* run) {
    LookAhead result;
    std::optional<MapFormat> format;
    // Whether the look ends at this entry.
    const auto see = [&](const uint8_t* bytes) {
        const int lump = mapLumpIndex(nameWord(bytes + 8));
        if (!format) format = decideFormat(lump);
        if (lump == kNotMapLump || (run == nullptr && format)) return true;
        if (run != nullptr) run->add(static_cast<MapLump>(lump), decodeDirectoryEntry(bytes));
        ++result.seen;
        return false;
    };
    bool ended = false;
    for (size_t k = place.at + 1; k < place.view.count && !ended; ++k) ended = see(place.view.entry(k));
    DirectoryStream rest(place.file, place.directoryOffset, place.view.first + static_cast<uint32_t>(place.view.count),
                         place.end);
    while (!ended && rest.left() > 0) {
        DirectoryView view;
        try {
            view = rest.view();
        } catch (const RuntimeError& error) {
            if (!error.shortRead()) throw;
            break;
        }
        for (size_t k = 0; k < view.count && !ended; ++k) ended = see(view.entry(k));
        rest.skip(view.count);
    }
    result.format = format.value_or(MapFormat::Doom);
    return result;
}

bool lookBehind(const LumpPlace& place, uint32_t floor, MapRun& run) {
    constexpr uint32_t kBlock = 4096;
    uint32_t at = place.index();
    const size_t usable = std::min<size_t>(place.at, at - floor);
    // Mostly the entry right before is the marker: then there is nothing before.
    if (usable > 0 && mapLumpIndex(nameWord(place.view.name(place.at - 1))) == kNotMapLump) return false;
    MapRun tail;
    const bool other = readTail(place.view.entry(place.at - usable), usable, tail);
    putBefore(tail, run);
    if (other || usable == at - floor) return false;
    at -= static_cast<uint32_t>(usable);
    while (at > floor) {
        const uint32_t first = at - std::min(kBlock, at - floor);
        DirectoryStream block(place.file, place.directoryOffset, first, at);
        tail.clear();
        bool blockOther = false;
        while (block.left() > 0) {
            const DirectoryView view = block.view();
            // An other entry clears the tail, so only the last one counts.
            blockOther |= readTail(view.entries, view.count, tail);
            block.skip(view.count);
        }
        putBefore(tail, run);
        if (blockOther) break;
        at = first;
    }
    return true;
}

}  // namespace wad
