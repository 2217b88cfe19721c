#include "mapinfo/MapNames.h"

#include <algorithm>
#include <memory>
#include <set>

#include "mapinfo/DehackedStrings.h"
#include "mapinfo/NamesKept.h"
#include "mapinfo/Readers.h"

namespace wad {

namespace {

using names::NamesKept;
using names::Slot;

// The sources read, in order, and whether each is a LANGUAGE lump.
struct Reading {
    const Resources& resources;
    NamesKept& kept;
    std::vector<NameSource> read;
    std::vector<bool> language;

    uint32_t next() const { return static_cast<uint32_t>(read.size()); }

    // Reads each resource of the kind through a reader that make(source)
    // makes for it; an entry whose data is damaged is passed over.
    template <typename Make>
    void readAll(ResourceKind kind, Make make) {
        for (const Resource& resource : resources.found()) {
            if (resource.kind != kind) continue;
            kept.setSource(next());
            auto reader = make(next());
            if (!resources.readPieces(resource, Site::WadNameSource,
                                      [&reader](std::span<const uint8_t> piece) { reader->read(piece); }))
                continue;
            reader->finish();
            read.push_back(nameSourceOf(resource));
            language.push_back(kind == ResourceKind::Language);
        }
    }
};

// The keys that the kept names look up.
std::set<std::string, std::less<>> lookups(const NamesKept& kept) {
    std::set<std::string, std::less<>> keys;
    for (const auto& [map, given] : kept.maps())
        for (const std::optional<names::GivenName>& name : given.names)
            if (name && name->lookup && !name->unanswerable) keys.insert(name->text);
    return keys;
}

// What a map's kept names and pars come to, and the sources used: a
// lookup's answer follows the lookup.  answered gets each pair (the
// source that looked up, the LANGUAGE lump that answered).
MapTitle winner(const names::KeptMap& kept, const names::Answers& answers,
                std::set<std::pair<size_t, size_t>>& answered) {
    MapTitle title;
    for (const std::optional<names::GivenName>& name : kept.names) {
        if (!name) continue;
        if (!name->lookup) {
            title.name = name->text;
            title.sources.push_back(name->source);
            break;
        }
        const auto answer = name->unanswerable ? answers.end() : answers.find(name->text);
        if (answer == answers.end()) continue;  // no LANGUAGE lump holds it: the next source may name the map
        title.name = names::cutName(answer->second.text);
        title.sources.push_back(name->source);
        title.sources.push_back(answer->second.source);
        answered.emplace(name->source, answer->second.source);
        break;
    }
    for (const std::optional<names::GivenPar>& par : kept.pars) {
        if (!par) continue;
        title.par = par->seconds;
        title.sources.push_back(par->source);
        break;
    }
    return title;
}

}  // namespace

NameSource nameSourceOf(const Resource& resource) {
    NameSource source;
    source.name = resource.name;
    if (resource.lump) {
        source.index = resource.index;
        if (resource.entry) source.entry = resource.entry->storedName;
    } else {
        source.kind = NameSource::Kind::Entry;
    }
    return source;
}

MapNames readMapNames(const Resources& resources, std::span<const OutsidePatch> outside) {
    NamesKept kept(resources.maps());
    Reading reading{resources, kept, {}, {}};
    // The kinds in order of precedence, so that the sources come in that order.
    reading.readAll(ResourceKind::Umapinfo,
                    [&kept](uint32_t) { return std::make_unique<names::UmapinfoReader>(kept); });
    reading.readAll(ResourceKind::Zmapinfo,
                    [&kept](uint32_t) { return std::make_unique<names::MapinfoReader>(kept, Slot::Zmapinfo); });
    reading.readAll(ResourceKind::Mapinfo,
                    [&kept](uint32_t) { return std::make_unique<names::MapinfoReader>(kept, Slot::Mapinfo); });
    reading.readAll(ResourceKind::Emapinfo,
                    [&kept](uint32_t) { return std::make_unique<names::EmapinfoReader>(kept); });
    reading.readAll(ResourceKind::Dehacked,
                    [&kept](uint32_t) { return std::make_unique<names::DehackedStrings>(kept); });
    for (const OutsidePatch& patch : outside) {
        kept.setSource(reading.next());
        names::DehackedStrings reader(kept);
        patch.read([&reader](std::span<const uint8_t> piece) { reader.read(piece); });
        reader.finish();
        reading.read.push_back(patch.source);
        reading.language.push_back(false);
    }
    // The LANGUAGE lumps, once the lookups are known: only their answers are kept.
    const std::set<std::string, std::less<>> wanted = lookups(kept);
    names::Answers answers;
    if (!wanted.empty())
        reading.readAll(ResourceKind::Language, [&](uint32_t source) {
            return std::make_unique<names::LanguageReader>(wanted, answers, source);
        });

    MapNames names;
    std::vector<bool> used(reading.read.size(), false);
    std::set<std::pair<size_t, size_t>> answered;
    for (const auto& [map, given] : kept.maps()) {
        MapTitle title = winner(given, answers, answered);
        if (!title.name && !title.par) continue;
        for (const size_t source : title.sources) used[source] = true;
        names.maps.emplace(map, std::move(title));
    }
    // The sources used, in reading order, each LANGUAGE lump after the
    // first source whose lookup it answered; each map's by their place.
    std::vector<size_t> place(reading.read.size(), 0);
    std::vector<bool> placed(reading.read.size(), false);
    const auto put = [&](size_t source) {
        if (placed[source]) return;
        placed[source] = true;
        place[source] = names.sources.size();
        names.sources.push_back(reading.read[source]);
    };
    for (size_t i = 0; i < reading.read.size(); ++i) {
        if (!used[i] || reading.language[i]) continue;
        put(i);
        for (auto it = answered.lower_bound({i, 0}); it != answered.end() && it->first == i; ++it) put(it->second);
    }
    for (auto& [map, title] : names.maps) {
        for (size_t& source : title.sources) source = place[source];
        std::sort(title.sources.begin(), title.sources.end());
        title.sources.erase(std::unique(title.sources.begin(), title.sources.end()), title.sources.end());
    }
    return names;
}

}  // namespace wad
