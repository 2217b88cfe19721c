// The names kept while the sources are read: for each map the file holds,
// what each kind of source last said of its name and par.  Which kind wins
// is decided at the end (MapNames.cpp), once the LANGUAGE lumps have
// answered the lookups: a definition read later overrides an earlier one
// of its kind, field by field, and a kind of higher precedence wins over
// the others whatever the order of reading.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wad::names {

// Where a name or par comes from, in order of precedence.  The DEHACKED
// strings are two slots, since HUSTR_n names a MAPxx before PHUSTR_n and
// THUSTR_n do; DEHACKED pars use the first.
enum class Slot : uint8_t { Umapinfo, Zmapinfo, Mapinfo, Emapinfo, Dehacked, DehackedPlutoniaTnt };
inline constexpr size_t kSlots = 6;

// A name as a source gives it: its text, or the key it looks up in the
// LANGUAGE lumps (upper-cased; unanswerable when it was too long to keep).
struct GivenName {
    std::string text;
    bool lookup = false;
    bool unanswerable = false;
    uint32_t source = 0;
};

struct GivenPar {
    int32_t seconds = 0;
    uint32_t source = 0;
};

struct KeptMap {
    std::array<std::optional<GivenName>, kSlots> names;
    std::array<std::optional<GivenPar>, kSlots> pars;
};

class NamesKept {
public:
    // maps: the names of the maps the file holds, as the walk names them.
    explicit NamesKept(const std::vector<std::string>& maps);

    // The source (an index into the reader's list) of what follows.
    void setSource(uint32_t source) { source_ = source; }

    // Whether the file holds a map of that name in any case.
    bool holds(std::string_view map) const;
    // The walk's names of the maps of that name in any case, each handed
    // to visit(const std::string&).
    template <typename Visit>
    void forEachHeld(std::string_view map, Visit visit) const {
        const auto [from, to] = range(map);
        for (auto it = from; it != to; ++it) visit(it->second);
    }

    // A name, a lookup or a par given to the map of that name (any case);
    // nothing when the file holds no such map.  The name is cut here.
    void name(Slot slot, std::string_view map, std::string_view text);
    void nameOf(Slot slot, const std::string& walkName, std::string_view text);
    void lookup(Slot slot, std::string_view map, std::string_view key, bool overlong);
    void par(Slot slot, std::string_view map, int32_t seconds);

    const std::map<std::string, KeptMap, std::less<>>& maps() const { return kept_; }

private:
    using Held = std::vector<std::pair<std::string, std::string>>;  // upper-cased, as walked
    std::pair<Held::const_iterator, Held::const_iterator> range(std::string_view map) const;
    void give(Slot slot, std::string_view map, const GivenName& name);

    Held held_;
    std::map<std::string, KeptMap, std::less<>> kept_;
    uint32_t source_ = 0;
};

}  // namespace wad::names
