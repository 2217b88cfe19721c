// Each reader of map names fed a text in pieces of given sizes, and what
// it kept written out, so that the tests and the fuzzer can compare the
// text read in pieces with the text read whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapinfo/DehackedStrings.h"
#include "mapinfo/NamesKept.h"
#include "mapinfo/Readers.h"

namespace wadtest {

enum class Dialect : uint8_t { Umapinfo, Zmapinfo, Mapinfo, Emapinfo, Dehacked, Language };
inline constexpr Dialect kDialects[] = {Dialect::Umapinfo, Dialect::Zmapinfo, Dialect::Mapinfo,
                                        Dialect::Emapinfo, Dialect::Dehacked, Dialect::Language};

// The text handed to read in pieces of sizes[0], sizes[1], ... (cycled;
// a size of 0 counts as 1).
template <typename Reader>
void feed(Reader& reader, std::string_view text, std::span<const size_t> sizes) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t next = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t size = std::max<size_t>(1, sizes.empty() ? text.size() : sizes[next++ % sizes.size()]);
        const size_t count = std::min(size, text.size() - at);
        reader.read(std::span<const uint8_t>(bytes + at, count));
        at += count;
    }
    reader.finish();
}

inline std::string keptText(const wad::names::NamesKept& kept) {
    std::string text;
    for (const auto& [map, given] : kept.maps())
        for (size_t slot = 0; slot < wad::names::kSlots; ++slot) {
            if (const auto& name = given.names[slot])
                text += map + " " + std::to_string(slot) + (name->lookup ? " lookup " : " name ") + name->text +
                        (name->unanswerable ? " (too long)" : "") + "\n";
            if (const auto& par = given.pars[slot])
                text += map + " " + std::to_string(slot) + " par " + std::to_string(par->seconds) + "\n";
        }
    return text;
}

// What the dialect's reader keeps of the text for the maps (a LANGUAGE
// reader: the answers for the keys).
inline std::string readDialect(Dialect dialect, std::string_view text, const std::vector<std::string>& maps,
                               std::span<const size_t> sizes, const std::set<std::string, std::less<>>& keys = {}) {
    using namespace wad::names;
    NamesKept kept(maps);
    switch (dialect) {
        case Dialect::Umapinfo: {
            UmapinfoReader reader(kept);
            feed(reader, text, sizes);
            break;
        }
        case Dialect::Zmapinfo:
        case Dialect::Mapinfo: {
            MapinfoReader reader(kept, dialect == Dialect::Zmapinfo ? Slot::Zmapinfo : Slot::Mapinfo);
            feed(reader, text, sizes);
            break;
        }
        case Dialect::Emapinfo: {
            EmapinfoReader reader(kept);
            feed(reader, text, sizes);
            break;
        }
        case Dialect::Dehacked: {
            DehackedStrings reader(kept);
            feed(reader, text, sizes);
            break;
        }
        case Dialect::Language: {
            Answers answers;
            LanguageReader reader(keys, answers, 0);
            feed(reader, text, sizes);
            std::string out;
            for (const auto& [key, answer] : answers)
                out += key + " " + std::to_string(answer.rank) + " " + answer.text + "\n";
            return out;
        }
    }
    return keptText(kept);
}

// Definitions of the maps first to first + count - 1 in the dialect,
// about 100 bytes each: M0000000 and the like, and every 1,000th one of
// MAP01 to MAP32 (a LANGUAGE text: strings KEY0 to KEY4999).
inline void appendDefinitions(Dialect dialect, size_t first, size_t count, std::string& text) {
    char line[160];
    for (size_t map = first; map < first + count; ++map) {
        const unsigned shown = map % 1000 == 0 ? static_cast<unsigned>(map / 1000 % 32 + 1) : 0;
        char name[16];
        std::snprintf(name, sizeof name, shown ? "MAP%02u" : "M%07u", shown ? shown : static_cast<unsigned>(map));
        int length = 0;
        switch (dialect) {
            case Dialect::Umapinfo:
                length =
                    std::snprintf(line, sizeof line,
                                  "MAP %s { levelname = \"The map number %zu\" partime = %zu } // padding padding\n",
                                  name, map, map % 600);
                break;
            case Dialect::Zmapinfo:
            case Dialect::Mapinfo:
                length =
                    std::snprintf(line, sizeof line,
                                  "map %s \"The map number %zu\" { par = %zu music = \"D_RUNNIN\" } // padding pad\n",
                                  name, map, map % 600);
                break;
            case Dialect::Emapinfo:
                length =
                    std::snprintf(line, sizeof line,
                                  "[%s]\nlevelname = The map number %zu\npartime = %zu\n# padding padding padding\n",
                                  name, map, map % 600);
                break;
            case Dialect::Dehacked:
                length = std::snprintf(
                    line, sizeof line,
                    "HUSTR_%zu = The map number %zu with a long tail\n# padding padding padding pad\n", map % 40, map);
                break;
            case Dialect::Language:
                length = std::snprintf(line, sizeof line,
                                       "KEY%zu = \"The string number %zu\" \"padding padding padding padding\";\n",
                                       map % 5000, map);
                break;
        }
        text.append(line, static_cast<size_t>(length));
    }
}

}  // namespace wadtest
