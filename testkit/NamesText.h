// The names read, written out for the tests to compare: one line a map,
// `MAP01 "Entryway" 30` (a dash for an unknown name or par).
#pragma once

#include <string>

#include "mapinfo/MapNames.h"

namespace wadtest {

inline std::string namesText(const wad::MapNames& names) {
    std::string text;
    for (const auto& [map, title] : names.maps) {
        text += map + " " + (title.name ? "\"" + *title.name + "\"" : "-") + " " +
                (title.par ? std::to_string(*title.par) : "-") + "\n";
    }
    return text;
}

// `lump MAPINFO 3`, `entry umapinfo.txt`, `file MYMOD.DEH`, `lump DEHACKED 0 (maps.wad)`, one a line.
inline std::string sourcesText(const wad::MapNames& names) {
    std::string text;
    for (const wad::NameSource& source : names.sources) {
        switch (source.kind) {
            case wad::NameSource::Kind::Lump:
                text += "lump " + source.name + " " + std::to_string(source.index);
                if (!source.entry.empty()) text += " (" + source.entry + ")";
                break;
            case wad::NameSource::Kind::Entry: text += "entry " + source.name; break;
            case wad::NameSource::Kind::File: text += "file " + source.name; break;
        }
        text += "\n";
    }
    return text;
}

}  // namespace wadtest
