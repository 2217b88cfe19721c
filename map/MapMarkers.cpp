/*
 * Tests two neighbouring directory names for the any-name marker rule.
 */
#include "map/MapMarkers.h"

#include "map/MapModel.h"

namespace wad {

bool opensNamedMap(uint64_t word) { return word == kThingsWord || word == kTextmapWord; }

bool isNamedMarker(const uint8_t* before) {
    const uint64_t word = nameWord(before);
    // SCRIPTS before THINGS is a map lump, so no marker.
    if (mapLumpIndex(word) != kNotMapLump || word == kTextmapWord || word == kEndmapWord) return false;
    return !isMapMarker(before);
}

}  // namespace wad
