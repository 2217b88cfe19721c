#include "mapinfo/MapNames.h"

#include <algorithm>
#include <memory>

#include "mapinfo/DehackedStrings.h"
#include "mapinfo/NamesKept.h"

namespace wad {

namespace {

using names::NamesKept;
using names::Slot;

NameSource sourceOf(const Resource& resource) {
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

// The sources read so far, in order.
struct Reading {
    const Resources& resources;
    NamesKept& kept;
    std::vector<NameSource> read;

    // Reads each resource of the kind through a reader made for it; an
    // entry whose data is damaged is passed over.
    template <typename Make>
    void readAll(ResourceKind kind, Make make) {
        for (const Resource& resource : resources.found()) {
            if (resource.kind != kind) continue;
            kept.setSource(static_cast<uint32_t>(read.size()));
            auto reader = make();
            if (!resources.readPieces(resource, Site::WadNameSource,
                                      [&reader](std::span<const uint8_t> piece) { reader->read(piece); }))
                continue;
            reader->finish();
            read.push_back(sourceOf(resource));
        }
    }
};

// The name and par that win for one map, and the sources they came from.
MapTitle winner(const names::KeptMap& kept) {
    MapTitle title;
    for (const std::optional<names::GivenName>& name : kept.names) {
        if (!name) continue;
        title.name = name->text;
        title.sources.push_back(name->source);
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

MapNames readMapNames(const Resources& resources, std::span<const OutsidePatch> outside) {
    NamesKept kept(resources.maps());
    Reading reading{resources, kept, {}};
    const auto dehacked = [&kept] { return std::make_unique<names::DehackedStrings>(kept); };
    reading.readAll(ResourceKind::Dehacked, dehacked);
    for (const OutsidePatch& patch : outside) {
        kept.setSource(static_cast<uint32_t>(reading.read.size()));
        names::DehackedStrings reader(kept);
        patch.read([&reader](std::span<const uint8_t> piece) { reader.read(piece); });
        reader.finish();
        reading.read.push_back(patch.source);
    }

    MapNames names;
    std::vector<bool> used(reading.read.size(), false);
    for (const auto& [map, given] : kept.maps()) {
        MapTitle title = winner(given);
        if (!title.name && !title.par) continue;
        for (const size_t source : title.sources) used[source] = true;
        names.maps.emplace(map, std::move(title));
    }
    // The sources used, in reading order; each map's by their place there.
    std::vector<size_t> place(reading.read.size(), 0);
    for (size_t i = 0; i < reading.read.size(); ++i) {
        if (!used[i]) continue;
        place[i] = names.sources.size();
        names.sources.push_back(reading.read[i]);
    }
    for (auto& [map, title] : names.maps) {
        for (size_t& source : title.sources) source = place[source];
        std::sort(title.sources.begin(), title.sources.end());
        title.sources.erase(std::unique(title.sources.begin(), title.sources.end()), title.sources.end());
    }
    return names;
}

}  // namespace wad
