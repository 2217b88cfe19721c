// Writes the files of the batch benchmark into a folder: 20,000 small
// files in nested folders, as a collection of maps is kept,
//   setNN/partN/        100 files each, one in seven of them a level
//   setNN/partN/more/   further down
// of three kinds, chosen by a fixed sequence so every run writes the same
// bytes:
//   NAME.wad (or .WAD)   a WAD of one to three maps
//   NAME.pk3 (or .pke)   maps/MAPnn.wad entries of one map each, and a
//                        text entry, all stored
//   NAME.zip             root NAME.wad entries of one to three maps, stored
// Each map holds 20 to 200 things of common kinds and 5 to 40 sectors,
// some secret, with a square of lines.  No entry is deflated.
// Usage: make_batch_bench FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

namespace {

using wadtest::Bytes;

constexpr uint32_t kFiles = 20000;

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

// The fixed sequence behind every choice.
class Sequence {
public:
    uint32_t next(uint32_t bound) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33) % bound;
    }

private:
    uint64_t state_ = 29;
};

void addMap(wadtest::WadBuilder& wad, const std::string& marker, Sequence& sequence) {
    static const uint16_t kTypes[] = {3001, 3004, 9, 3002, 2001, 2011, 2012, 2048, 2007, 2014, 2015, 3005, 2035, 3003};
    static const uint16_t kFlags[] = {7, 7, 7, 4, 3, 6, 1, 23};
    std::vector<wadtest::Thing> things = {{0, 0, 90, 1, 7}};
    for (uint32_t n = 20 + sequence.next(181); n > 1; --n)
        things.push_back({static_cast<int16_t>(sequence.next(2048)), static_cast<int16_t>(sequence.next(2048)), 0,
                          kTypes[sequence.next(14)], kFlags[sequence.next(8)]});
    std::vector<uint16_t> specials;
    for (uint32_t n = 5 + sequence.next(36); n > 0; --n)
        specials.push_back(sequence.next(6) == 0 ? 9 : static_cast<uint16_t>(sequence.next(3)));
    wad.marker(marker)
        .lump("THINGS", wadtest::thingsLump(things))
        .lump("LINEDEFS", wadtest::linedefsLump({{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3}}))
        .lump("SIDEDEFS", wadtest::sidedefsLump({0, 0, 0, 0}))
        .lump("VERTEXES", wadtest::vertexesLump({{0, 0}, {0, 2048}, {2048, 2048}, {2048, 0}}))
        .lump("SECTORS", wadtest::sectorsLump(specials));
}

std::string mapMarker(uint32_t n) { return joined({n < 9 ? "MAP0" : "MAP", std::to_string(n + 1)}); }

Bytes mapsWad(uint32_t first, uint32_t maps, Sequence& sequence) {
    wadtest::WadBuilder wad;
    for (uint32_t m = 0; m < maps; ++m) addMap(wad, mapMarker(first + m), sequence);
    return wad.build();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_batch_bench FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path root = argv[1];
        Sequence sequence;
        for (uint32_t i = 0; i < kFiles; ++i) {
            std::filesystem::path folder =
                root / ("set" + std::to_string(100 + i / 1000).substr(1)) / ("part" + std::to_string(i / 100 % 10));
            if (i % 7 == 0) folder /= "more";
            std::filesystem::create_directories(folder);
            const std::string name = joined({"f", std::to_string(i)});
            const uint32_t kind = sequence.next(20);
            const uint32_t maps = 1 + sequence.next(3);
            std::string file;
            Bytes bytes;
            if (kind < 12) {
                file = name + (kind == 0 ? ".WAD" : ".wad");
                bytes = mapsWad(sequence.next(20), maps, sequence);
            } else if (kind < 17) {
                wadtest::ZipBuilder pk3;
                pk3.entry("credits.txt", wadtest::textLump("made for the batch benchmark\n"), 0);
                const uint32_t first = sequence.next(30);
                for (uint32_t m = 0; m < maps; ++m)
                    pk3.entry(joined({"maps/", mapMarker(first + m), ".wad"}), mapsWad(0, 1, sequence), 0);
                file = name + (kind == 12 ? ".pke" : ".pk3");
                bytes = pk3.build();
            } else {
                wadtest::ZipBuilder zip;
                zip.entry(name + ".wad", mapsWad(0, maps, sequence), 0);
                file = name + ".zip";
                bytes = zip.build();
            }
            if (!wadtest::writeFile((folder / file).string().c_str(), bytes)) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_batch_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
