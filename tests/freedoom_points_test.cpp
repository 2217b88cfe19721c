// The point talmorix gives each secret sector of Freedoom's maps (/Ojson)
// lies inside the sector or on its edge, by a test of the test's own: the
// map's lumps read here, and a ray cast from the point across the lines
// with exactly one side in the sector, in integers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testkit/Process.h"

using namespace wadtest;

namespace {

struct Vertex {
    int64_t x, y;
};

struct Edge {
    Vertex a, b;
    int64_t front, back;  // sectors, -1 for none
};

using Bytes = std::vector<unsigned char>;

uint32_t le32(const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }
uint16_t le16(const unsigned char* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
int64_t signed16(const unsigned char* b) { return static_cast<int16_t>(le16(b)); }

// Each DOOM-format map's lines with the sectors their sides face, by name.
std::map<std::string, std::vector<Edge>> readMaps(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t count = le32(&file[4]);
    const uint32_t directory = le32(&file[8]);
    struct Entry {
        uint32_t pos, size;
        std::string name;
    };
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* e = &file[directory + 16 * i];
        std::string name(reinterpret_cast<const char*>(e + 8), 8);
        name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
        entries.push_back({le32(e), le32(e + 4), name});
    }
    std::map<std::string, std::vector<Edge>> maps;
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        if (entries[i + 1].name != "THINGS") continue;
        std::map<std::string, const Entry*> lumps;
        for (size_t j = i + 1; j < entries.size() && j <= i + 10; ++j) lumps.emplace(entries[j].name, &entries[j]);
        if (!lumps.count("LINEDEFS") || !lumps.count("SIDEDEFS") || !lumps.count("VERTEXES")) continue;
        const Entry& vertexes = *lumps["VERTEXES"];
        const Entry& sidedefs = *lumps["SIDEDEFS"];
        const Entry& linedefs = *lumps["LINEDEFS"];
        const auto sectorOf = [&](uint16_t side) -> int64_t {
            if (side == 0xFFFF || side >= sidedefs.size / 30) return -1;
            return le16(&file[sidedefs.pos + 30 * side + 28]);
        };
        std::vector<Edge>& edges = maps[entries[i].name];
        for (uint32_t l = 0; l < linedefs.size / 14; ++l) {
            const unsigned char* r = &file[linedefs.pos + 14 * l];
            const uint16_t v1 = le16(r), v2 = le16(r + 2);
            if (v1 >= vertexes.size / 4 || v2 >= vertexes.size / 4) continue;
            const unsigned char* a = &file[vertexes.pos + 4 * v1];
            const unsigned char* b = &file[vertexes.pos + 4 * v2];
            edges.push_back({{signed16(a), signed16(a + 2)},
                             {signed16(b), signed16(b + 2)},
                             sectorOf(le16(r + 10)),
                             sectorOf(le16(r + 12))});
        }
    }
    return maps;
}

// Whether p is on one of the sector's bounding lines or inside them by the
// even-odd rule along a ray toward +x.
bool insideOrOnEdge(const std::vector<Edge>& edges, int64_t sector, Vertex p) {
    bool inside = false;
    for (const Edge& e : edges) {
        if ((e.front == sector) == (e.back == sector)) continue;
        const Vertex a = e.a, b = e.b;
        const int64_t cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
            p.y <= std::max(a.y, b.y))
            return true;
        if ((a.y > p.y) == (b.y > p.y)) continue;
        // The crossing lies right of p when the point is left of the line
        // seen going up.
        const bool right = b.y > a.y ? cross > 0 : cross < 0;
        if (right) inside = !inside;
    }
    return inside;
}

class FreedoomPointsTest : public testing::TestWithParam<std::string> {};

TEST_P(FreedoomPointsTest, EverySecretsPointIsInsideItsSector) {
    const std::string path = "/usr/share/games/doom/" + GetParam();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    const std::map<std::string, std::vector<Edge>> maps = readMaps(path);
    ASSERT_FALSE(maps.empty());
    TempFolder dir;
    const ProcessResult r = runExecutable(talmorixExecutable(), {path, "/W", "/Ojson"}, dir.path());
    ASSERT_EQ(r.status, 0);
    const nlohmann::json json = nlohmann::json::parse(r.out);
    size_t points = 0;
    std::vector<std::string> outside;
    for (const nlohmann::json& map : json.at("maps")) {
        const std::string name = map.at("map");
        ASSERT_TRUE(maps.count(name)) << name;
        for (const nlohmann::json& secret : map.at("secrets")) {
            if (secret.at("x").is_null()) continue;
            ++points;
            const int64_t sector = secret.at("sector");
            const Vertex p{secret.at("x"), secret.at("y")};
            if (!insideOrOnEdge(maps.at(name), sector, p))
                outside.push_back(name + " " + std::to_string(sector) + " at " + std::to_string(p.x) + "," +
                                  std::to_string(p.y));
        }
    }
    EXPECT_GT(points, 0u);
    EXPECT_EQ(outside, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Freedoom, FreedoomPointsTest, testing::Values("freedoom1.wad", "freedoom2.wad", "freedm.wad"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
