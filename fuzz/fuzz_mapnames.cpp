// The readers of map names over arbitrary text.  The first byte chooses
// the dialect, the next ones the sizes of the pieces the text comes in, so
// that tokens, lines, strings, comments and values straddle the pieces
// anywhere; the rest is the text.  Read in pieces, every reader must keep
// what it keeps of the text read whole.  The same text as every kind of
// source of a WAD then gives names no longer than 1,024 bytes and never a
// failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "testkit/NamesPieces.h"
#include "testkit/NamesRun.h"
#include "testkit/WadBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const wadtest::Dialect dialect = wadtest::kDialects[data[0] % std::size(wadtest::kDialects)];
    const size_t sizes[] = {static_cast<size_t>(data[1] % 64 + 1), static_cast<size_t>(data[2] % 7 + 1),
                            static_cast<size_t>(data[3]) + 1};
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
    static const std::vector<std::string> maps = {"E1M1", "MAP01", "MAP02", "MAP33", "START", "map03"};
    static const std::set<std::string, std::less<>> keys = {"HUSTR_1", "K", "A"};

    const std::string whole = wadtest::readDialect(dialect, text, maps, {}, keys);
    const std::string pieces = wadtest::readDialect(dialect, text, maps, sizes, keys);
    if (whole != pieces) {
        std::fprintf(stderr, "broken invariant: dialect %d read in pieces of %zu, %zu, %zu keeps\n%s\nnot\n%s\n",
                     static_cast<int>(dialect), sizes[0], sizes[1], sizes[2], pieces.c_str(), whole.c_str());
        std::abort();
    }

    wadtest::WadBuilder wad;
    const wadtest::Bytes bytes(text.begin(), text.end());
    for (const char* kind : {"UMAPINFO", "ZMAPINFO", "MAPINFO", "EMAPINFO", "LANGUAGE", "DEHACKED"})
        wad.lump(kind, bytes);
    for (const std::string& map : maps) wad.marker(map).lump("THINGS", wadtest::thingsLump({{0, 0, 0, 1, 7}}));
    const wadtest::NamesRead read = wadtest::readNames(wad.build());
    if (!read.failure.empty()) {
        std::fprintf(stderr, "broken invariant: reading the names failed with %s\n", read.failure.c_str());
        std::abort();
    }
    for (const auto& [map, title] : read.names.maps) {
        if ((title.name && title.name->size() > 1024) || title.sources.empty()) {
            std::fprintf(stderr, "broken invariant: %s has a name of %zu bytes, %zu sources\n", map.c_str(),
                         title.name ? title.name->size() : 0, title.sources.size());
            std::abort();
        }
    }
    return 0;
}
