// Which directory entries are map markers, under both rules (the classic
// one is isMapMarker in container/WadFormat.h), and the name
// of the entry before the one looked at, kept across the views of a
// streamed directory.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "container/WadDirectory.h"
#include "container/WadFormat.h"

namespace wad {

// Which entries are map markers: ExMy and MAPxx (Classic), or also, as the
// ZDoom family reads maps, any entry that is itself no map lump (nor
// TEXTMAP or ENDMAP) and stands right before a THINGS or TEXTMAP entry,
// named by its bytes up to the first NUL.  A next entry that cannot be read
// whole makes no marker.
enum class MarkerRule { Classic, AnyNameBeforeMap };

// Under MarkerRule::AnyNameBeforeMap: whether an entry of this name (as a
// word) makes the entry before it a marker, and whether that entry is one
// by that rule alone (ExMy and MAPxx are markers already).
bool opensNamedMap(uint64_t word);
bool isNamedMarker(const uint8_t* before);

// A marker's name: its bytes up to the first NUL.
inline std::string markerName(const uint8_t* name) {
    LumpName lump;
    std::memcpy(lump.data(), name, lump.size());
    return mapNameOf(lump);
}

// The name of the entry before the one looked at, across views.
class EntryBefore {
public:
    // The 8 name bytes of the entry before view's entry k; null at the
    // directory's start.
    const uint8_t* of(const DirectoryView& view, size_t k) const {
        if (k > 0) return view.name(k - 1);
        return kept_ ? name_.data() : nullptr;
    }
    // Keeps a name that the next view will not hold.
    void keep(const uint8_t* name) {
        std::memcpy(name_.data(), name, name_.size());
        kept_ = true;
    }

private:
    std::array<uint8_t, kLumpNameSize> name_{};
    bool kept_ = false;
};

}  // namespace wad
