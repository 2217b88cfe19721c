// Writes the PK3s of the benchmark into a folder, from the maps of the
// Freedoom WADs: each map alone in a WAD of its own (its marker and its
// lumps), 300 of them as maps/NAME.wad, once deflated and once stored:
//   maps-deflated.pk3, maps-stored.pk3
// Usage: make_bench_pk3s FOLDER FREEDOOM_WAD...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

namespace {

using wadtest::Bytes;

struct Lump {
    std::string name;
    Bytes data;
};

// Little-endian, so bytes 10 27 00 00 (hex) give 0x2710, 10000. Each byte is widened before its
// shift, which keeps a top byte of 0x80 or more out of the sign bit of an int. Reading past the
// end throws from at(), and main turns that into exit code 1.
uint32_t le32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
           static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}

std::vector<Lump> readWad(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty and also ends here. Twelve bytes cover the two
    // header fields read next.
    if (bytes.size() < 12) throw std::runtime_error(path + " is no WAD file");
    const uint32_t count = le32(bytes, 4), directory = le32(bytes, 8);
    std::vector<Lump> lumps;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = directory + 16 * size_t{i};
        const uint32_t pos = le32(bytes, at), size = le32(bytes, at + 4);
        std::string name(reinterpret_cast<const char*>(bytes.data() + at + 8), 8);
        // Names fill eight bytes, padded with zeros: THINGS is cut to 6 characters, while LINEDEFS
        // has no zero and keeps all 8.
        name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
        lumps.push_back({name, Bytes(bytes.begin() + pos, bytes.begin() + pos + size)});
    }
    return lumps;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_bench_pk3s FOLDER FREEDOOM_WAD...\n");
        return 2;
    }
    try {
        const std::set<std::string> group = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                             "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};
        std::vector<Bytes> maps;
        for (int w = 2; w < argc; ++w) {
            const std::vector<Lump> lumps = readWad(argv[w]);
            // Written as i + 1 < size() because size() - 1 would wrap around for a WAD without
            // lumps.
            for (size_t i = 0; i + 1 < lumps.size(); ++i) {
                // A map is recognised by the THINGS lump after its marker, so the marker may have
                // any name.
                if (lumps[i + 1].name != "THINGS") continue;
                wadtest::WadBuilder map;
                map.marker(lumps[i].name);
                // Stops at the first lump outside the group, usually the next map's marker.
                for (size_t j = i + 1; j < lumps.size() && group.count(lumps[j].name); ++j)
                    map.lump(lumps[j].name, lumps[j].data);
                maps.push_back(map.build());
            }
        }
        // Also keeps the modulo below from dividing by zero.
        if (maps.empty()) throw std::runtime_error("no maps found");
        wadtest::ZipBuilder deflated, stored;
        // The maps repeat in a cycle: with 100 of them, map100.wad holds the same bytes as
        // map0.wad. Numbered names keep the repeats distinct.
        for (int i = 0; i < 300; ++i) {
            const std::string name = "maps/map" + std::to_string(i) + ".wad";
            // 8 and 0 are ZIP's method numbers for deflated and stored.
            deflated.entry(name, maps[static_cast<size_t>(i) % maps.size()], 8);
            stored.entry(name, maps[static_cast<size_t>(i) % maps.size()], 0);
        }
        for (const auto& [file, builder] :
             {std::pair{"maps-deflated.pk3", &deflated}, std::pair{"maps-stored.pk3", &stored}}) {
            const Bytes bytes = builder->build();
            std::ofstream out(std::string(argv[1]) + "/" + file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // A stream that failed to open stays failed, so a missing folder is reported here too.
            if (!out) throw std::runtime_error(std::string("cannot write ") + file);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bench_pk3s: %s\n", e.what());
        return 1;
    }
    return 0;
}
