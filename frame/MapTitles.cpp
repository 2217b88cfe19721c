/*
 * Shows a map's name and par time as text lines, JSON members or CSV fields, and lists the sources
 * they came from. A null title is treated like one without values: the text leaves the line out,
 * JSON writes null and CSV keeps an empty field. The par flag settles whether the par time has a
 * place at all.
 */
#include "frame/MapTitles.h"

#include "frame/TextEscape.h"

namespace wad {

std::vector<NameSource> documentSources(const MapNames& names, std::string_view chosenMap) {
    if (chosenMap.empty()) return names.sources;
    std::vector<NameSource> sources;
    // A title holds indexes into names.sources. A chosen map without a title gives an empty list.
    if (const MapTitle* title = names.find(chosenMap))
        for (const size_t source : title->sources) sources.push_back(names.sources.at(source));
    return sources;
}

std::string parText(int32_t seconds) {
    // In 64 bits, so that the most negative number has a magnitude.
    const int64_t value = seconds;
    // The sign is kept apart because the division can lose it: -30 has 0 minutes and becomes
    // "-0:30", and -75 becomes "-1:15".
    const int64_t magnitude = value < 0 ? -value : value;
    const int64_t rest = magnitude % 60;
    std::string text = value < 0 ? "-" : "";
    text.append(std::to_string(magnitude / 60)).append(rest < 10 ? ":0" : ":").append(std::to_string(rest));
    return text;
}

void writeTitleLines(ReportOutput& out, const MapTitle* title, bool par) {
    if (title == nullptr) return;
    if (title->name) {
        std::string name = utf8Text(*title->name);
        // Keeps the name on its one line; a CR LF pair becomes two spaces.
        for (char& c : name)
            if (c == '\r' || c == '\n') c = ' ';
        out.write("Map name: ");
        out.line(name);
    }
    if (par && title->par) {
        out.write("Par time: ");
        out.line(parText(*title->par));
    }
}

void writeTitleMembers(JsonWriter& json, const MapTitle* title, bool par) {
    json.key("title");
    if (title != nullptr && title->name)
        json.string(*title->name);
    else
        json.null();
    if (!par) return;
    json.key("par");
    if (title != nullptr && title->par)
        json.number(*title->par);
    else
        json.null();
}

void writeSourceList(JsonWriter& json, std::string_view key, std::span<const NameSource> sources) {
    // Indexed by the number of source.kind, so the order must follow that of NameSource::Kind.
    constexpr std::string_view kKinds[] = {"lump", "entry", "file"};
    json.key(key);
    json.beginArray();
    for (const NameSource& source : sources) {
        json.beginObject();
        json.key("source");
        json.string(kKinds[static_cast<size_t>(source.kind)]);
        json.key("name");
        json.string(source.name);
        if (source.kind == NameSource::Kind::Lump) {
            json.member("index", source.index);
            if (!source.entry.empty()) {
                json.key("entry");
                json.string(source.entry);
            }
        }
        json.endObject();
    }
    json.endArray();
}

// Commas are written even for a null title, which keeps a row's columns in place: a par of 30
// without a name gives ",,30".
std::string titleFields(const MapTitle* title, bool par) {
    std::string fields = ",";
    if (title != nullptr && title->name) fields += csvField(utf8Text(*title->name));
    if (!par) return fields;
    fields += ',';
    if (title != nullptr && title->par) fields += std::to_string(*title->par);
    return fields;
}

}  // namespace wad
