/*
 * Stores the latest name and par for each map and slot, stamped with the current source_, so
 * setSource() has to come before the definitions it covers. The constructor sorts the file's maps
 * by upper-cased name; name(), lookup() and par() find their targets there by binary search and
 * reach every map whose name differs only in case.
 */
#include "mapinfo/NamesKept.h"

#include <algorithm>

#include "mapinfo/NameText.h"
#include "platform/Ascii.h"

namespace wad::names {

NamesKept::NamesKept(const std::vector<std::string>& maps) {
    held_.reserve(maps.size());
    for (const std::string& map : maps) held_.emplace_back(upperName(map), map);
    std::sort(held_.begin(), held_.end());
}

namespace {

// a (upper-cased) against b in any case, without making b's upper case.
int compareUpper(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Bytes compare unsigned, and below a shorter prefix sorts first, as in the std::string
        // order that sorted held_; any other order would break the binary search.
        const auto x = static_cast<uint8_t>(a[i]);
        const auto y = static_cast<uint8_t>(asciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::pair<NamesKept::Held::const_iterator, NamesKept::Held::const_iterator> NamesKept::range(
    std::string_view map) const {
    const auto from = std::lower_bound(held_.begin(), held_.end(), map, [](const auto& entry, std::string_view key) {
        return compareUpper(entry.first, key) < 0;
    });
    auto to = from;
    while (to != held_.end() && compareUpper(to->first, map) == 0) ++to;
    return {from, to};
}

bool NamesKept::holds(std::string_view map) const {
    const auto [from, to] = range(map);
    return from != to;
}

void NamesKept::give(Slot slot, std::string_view map, const GivenName& name) {
    forEachHeld(map, [&](const std::string& walkName) { kept_[walkName].names[static_cast<size_t>(slot)] = name; });
}

void NamesKept::name(Slot slot, std::string_view map, std::string_view text) {
    if (!holds(map)) return;
    give(slot, map, GivenName{cutName(text), false, false, source_});
}

// walkName becomes the key unchecked, so it must be one that forEachHeld() handed out; another
// would add a map the file does not hold.
void NamesKept::nameOf(Slot slot, const std::string& walkName, std::string_view text) {
    kept_[walkName].names[static_cast<size_t>(slot)] = GivenName{cutName(text), false, false, source_};
}

void NamesKept::lookup(Slot slot, std::string_view map, std::string_view key, bool overlong) {
    if (!holds(map)) return;
    // LanguageReader upper-cases its keys as well, so a lookup matches in any case.
    give(slot, map, GivenName{upperName(key), true, overlong, source_});
}

void NamesKept::par(Slot slot, std::string_view map, int32_t seconds) {
    forEachHeld(map, [&](const std::string& walkName) {
        kept_[walkName].pars[static_cast<size_t>(slot)] = GivenPar{seconds, source_};
    });
}

}  // namespace wad::names
