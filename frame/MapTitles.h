// A map's name and par time (mapinfo/MapNames.h) as the documents of both
// programs show them: the text lines, the JSON members and list of
// sources, the CSV fields.  A name is bytes of its source, shown as UTF-8
// (wad::utf8Text) and escaped as each form escapes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/JsonWriter.h"
#include "frame/ReportOutput.h"
#include "mapinfo/MapNames.h"

namespace wad {

// A map's title as a document keeps it, for a map it holds: none as empty.
inline MapTitle titleCopy(const MapTitle* title) { return title != nullptr ? *title : MapTitle{}; }

// The sources that a document lists: those of every map, or with a map
// chosen (korva's /M) those that gave that map its name or par.
std::vector<NameSource> documentSources(const MapNames& names, std::string_view chosenMap);

// "0:30", "12:05": the minutes unpadded, the seconds in two digits.
std::string parText(int32_t seconds);

// "Map name: C1M1: Outer Prison" when the map has a name (a line end in
// it as a space), and with par "Par time: 0:30" when it has a par time.
void writeTitleLines(ReportOutput& out, const MapTitle* title, bool par);

// "title":"..." or null and, with par, "par":seconds or null, as members
// of the object being written.
void writeTitleMembers(JsonWriter& json, const MapTitle* title, bool par);

// A list of sources as a member of the object being written, such as
// "nameSources":[{"source":"lump","name":"MAPINFO","index":12},...] (a lump
// of a PK3's root WAD adds "entry"); korva's "patches" too.
void writeSourceList(JsonWriter& json, std::string_view key, std::span<const NameSource> sources);

// The CSV fields of the name and, with par, of the par time, each after a
// comma; empty where unknown.
std::string titleFields(const MapTitle* title, bool par);

}  // namespace wad
