// The map readers: one map written in the DOOM, Hexen and UDMF formats
// reads the same through wad::readMap, its things with their flags
// decoded, its sectors and its lines with the sectors their sides face.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "map/DirectoryWalker.h"
#include "map/MapReader.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

// The five sites differ in their offset alone, 1 to 5, so a RuntimeError's site tells which read
// failed; the last test relies on this when it compares with kSites.linedefs.
constexpr wad::MapSites kSites{wad::programSite(0x00FF, 1), wad::programSite(0x00FF, 2), wad::programSite(0x00FF, 3),
                               wad::programSite(0x00FF, 4), wad::programSite(0x00FF, 5)};

// What a read gave, in order.
struct Recorded {
    // Index, type, x, y, the skill bits, multiplayer only, friendly. The expected rows below
    // follow this order.
    std::vector<std::tuple<uint32_t, int32_t, int32_t, int32_t, uint8_t, bool, bool>> things;
    std::vector<std::pair<uint32_t, int32_t>> sectors;
    // x1, y1, x2, y2, the front and back sectors, two-sided. A side without a sector is -1.
    std::vector<std::tuple<double, double, double, double, int64_t, int64_t, bool>> lines;
    wad::MapRead read;
};

class RecordingSink final : public wad::MapSink {
public:
    // The flag becomes the answer of wantsLines, so one sink class serves both the tests that
    // record lines and the one that refuses them.
    explicit RecordingSink(Recorded& recorded, bool lines = true) : recorded_(recorded), lines_(lines) {}
    void thing(const wad::MapThing& t) override {
        recorded_.things.emplace_back(t.index, t.type, t.x, t.y, t.flags.skills, t.flags.multiplayerOnly,
                                      t.flags.friendly);
    }
    void sectors(uint32_t first, std::span<const int32_t> specials) override {
        // Specials come as a run that starts at sector first, so each index is rebuilt: a run with
        // first 0 and specials {0, 9} gives (0, 0) and (1, 9). The record is the same however the
        // sectors are split into runs.
        for (size_t s = 0; s < specials.size(); ++s)
            recorded_.sectors.emplace_back(first + static_cast<uint32_t>(s), specials[s]);
    }
    bool wantsLines() override { return lines_; }
    void line(const wad::MapLine& l) override {
        recorded_.lines.emplace_back(l.x1, l.y1, l.x2, l.y2, l.front, l.back, l.twoSided);
    }

private:
    Recorded& recorded_;
    bool lines_;
};

// Reads the first handled map of the WAD twice, as the programs do: its
// things and sectors, then its sectors and lines.
class ReadingWalk final : public wad::WalkEvents {
public:
    ReadingWalk(Recorded& first, Recorded& second) : first_(first), second_(second) {}
    void notWad() override {}
    void wadIdentified() override {}
    void lumpCountRead(int32_t) override {}
    void mapMarker(const std::string&) override {}
    void map(wad::WadFile& file, const wad::MapDescription& map) override {
        // Later maps are ignored, or their rows would be appended to the same records.
        if (done_) return;
        done_ = true;
        // The first read asks for no lines although its sink would take them; the test then
        // expects first.lines to be empty.
        wad::MapParts things;
        things.things = true;
        things.positions = true;
        things.sectors = true;
        RecordingSink one(first_);
        first_.read = wad::readMap(file, map, things, kSites, one);
        // The second read asks for sectors again, and the test compares them with those of the
        // first.
        wad::MapParts geometry;
        geometry.sectors = true;
        geometry.lines = true;
        RecordingSink two(second_);
        second_.read = wad::readMap(file, map, geometry, kSites, two);
    }

private:
    Recorded& first_;
    Recorded& second_;
    bool done_ = false;
};

// Five vertices, two sectors (specials 0 and 9), five sidedefs; a line
// with a vertex out of range and one whose sidedef is out of range.
const std::vector<std::pair<int16_t, int16_t>> kVertices = {{0, 0}, {64, 0}, {64, 64}, {0, 64}, {128, 0}};
// Indexed by sidedef: sidedefs 0 to 2 face sector 0, sidedefs 3 and 4 face sector 1.
const std::vector<uint16_t> kSideSectors = {0, 0, 0, 1, 1};
// First vertex, second vertex, front sidedef and, where given, back sidedef. Line {0, 9, 0} names
// vertex 9 of five and is expected to vanish; line {3, 0, 7} names sidedef 7 of five and is
// expected to stay, with no sector in front.
const std::vector<Line> kLines = {{0, 1, 0}, {1, 2, 1, 3}, {2, 3, 2}, {1, 4, 4}, {0, 9, 0}, {3, 0, 7}};

// Writes the same things, lines and sectors in the asked format. A change to one branch must be
// made in the others too, as one set of expected rows serves them all.
Bytes mapIn(wad::MapFormat format) {
    WadBuilder builder;
    builder.marker("MAP01");
    if (format == wad::MapFormat::Udmf) {
        std::string text = "namespace = \"zdoom\";\n";
        // UDMF spells out each skill and single player as keys. The binary formats pack them into
        // a flags word, where one bit stands for skills 1 and 2 together and another for skills 4
        // and 5.
        text +=
            "thing { type = 3001; x = 10; y = -20; skill1 = true; skill2 = true; skill3 = true; "
            "skill4 = true; skill5 = true; single = true; }\n";
        // The fraction is on purpose: 30.75 must read as 30, the whole number that the binary
        // lumps hold. Without a single key the thing counts as multiplayer only.
        text += "thing { type = 2014; x = 30.75; y = 40; skill4 = true; skill5 = true; }\n";
        text += "thing { type = 9; x = -5; y = 6; skill1 = true; skill2 = true; single = true; friend = true; }\n";
        for (const auto& [x, y] : kVertices)
            text += "vertex { x = " + std::to_string(x) + ".0; y = " + std::to_string(y) + ".0; }\n";
        for (const uint16_t sector : kSideSectors) text += "sidedef { sector = " + std::to_string(sector) + "; }\n";
        for (const Line& line : kLines) {
            text += "linedef { v1 = " + std::to_string(line.v1) + "; v2 = " + std::to_string(line.v2) +
                    "; sidefront = " + std::to_string(line.front) + ";";
            // 0xFFFF marks a missing back side in a binary linedef; in UDMF the key is left out
            // instead.
            if (line.back != 0xFFFF) text += " sideback = " + std::to_string(line.back) + ";";
            text += " }\n";
        }
        text += "sector { special = 0; }\nsector { special = 9; }\n";
        return builder.lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    }
    const bool hexen = format == wad::MapFormat::Hexen;
    // Skill bits 1, 2 and 4 mean the same in both formats, but the other flags differ. DOOM's 16
    // keeps a thing out of single player, while Hexen's 0x0100 lets it in, so the second Hexen
    // thing simply lacks that bit. Friendly is 128 in DOOM and 0x2000 in Hexen.
    const Bytes things =
        hexen ? hexenThingsLump({{10, -20, 3001, 0x0107}, {30, 40, 2014, 0x0004}, {-5, 6, 9, 0x0101 | 0x2000}})
              : thingsLump({{10, -20, 0, 3001, 7}, {30, 40, 0, 2014, 4 | 16}, {-5, 6, 0, 9, 1 | 128}});
    builder.lump("THINGS", things)
        .lump("LINEDEFS", linedefsLump(kLines, hexen))
        .lump("SIDEDEFS", sidedefsLump(kSideSectors))
        .lump("VERTEXES", vertexesLump(kVertices))
        .lump("SECTORS", sectorsLump({0, 9}));
    // A BEHAVIOR lump is what tells a Hexen map from a DOOM map, as the other lumps have the same
    // names.
    if (hexen) builder.lump("BEHAVIOR", Bytes(16, 0));
    return builder.build();
}

class MapReaderTest : public testing::TestWithParam<wad::MapFormat> {};

TEST_P(MapReaderTest, EveryFormatReadsTheSame) {
    MemoryFileSystem fs;
    fs.addFile("m.wad", mapIn(GetParam()));
    Recorded first, second;
    ReadingWalk walk(first, second);
    wad::DirectoryWalker walker(fs);
    // An assertion, because after a failed walk the records would be empty and each comparison
    // below would only add noise.
    ASSERT_TRUE(walker.run("m.wad", wad::makeLumpName("THINGS"), walk));

    using ThingRow = std::tuple<uint32_t, int32_t, int32_t, int32_t, uint8_t, bool, bool>;
    // Flag value 7 opens to all five skills, 0b11111; value 4 gives skills 4 and 5, 0b11000; value
    // 1 gives skills 1 and 2, 0b00011.
    EXPECT_EQ(first.things, (std::vector<ThingRow>{{0, 3001, 10, -20, 0b11111, false, false},
                                                   {1, 2014, 30, 40, 0b11000, true, false},
                                                   {2, 9, -5, 6, 0b00011, false, true}}));
    EXPECT_EQ(first.read.things, 3);
    const std::vector<std::pair<uint32_t, int32_t>> sectors = {{0, 0}, {1, 9}};
    EXPECT_EQ(first.sectors, sectors);
    EXPECT_EQ(second.sectors, sectors);
    EXPECT_EQ(first.read.sectors, 2);
    EXPECT_TRUE(first.lines.empty());
    EXPECT_TRUE(second.things.empty());

    using LineRow = std::tuple<double, double, double, double, int64_t, int64_t, bool>;
    // Sides are given as sectors, not sidedefs: line {1, 4, 4} runs from (64, 0) to (128, 0) and
    // its sidedef 4 faces sector 1. Five rows come from six lines, since the one with vertex 9 is
    // dropped.
    EXPECT_EQ(second.lines, (std::vector<LineRow>{{0, 0, 64, 0, 0, -1, false},
                                                  {64, 0, 64, 64, 0, 1, true},
                                                  {64, 64, 0, 64, 0, -1, false},
                                                  {64, 0, 128, 0, 1, -1, false},
                                                  {0, 64, 0, 0, -1, -1, false}}));
    EXPECT_TRUE(second.read.lines);
    // Expected for the binary formats as well, where there is no text to parse.
    EXPECT_TRUE(second.read.text.valid);
}

INSTANTIATE_TEST_SUITE_P(Formats, MapReaderTest,
                         testing::Values(wad::MapFormat::Doom, wad::MapFormat::Hexen, wad::MapFormat::Udmf),
                         [](const testing::TestParamInfo<wad::MapFormat>& info) {
                             // The format's name becomes the suffix of the test's name, so it may
                             // hold only characters that googletest accepts there.
                             return std::string(wad::formatName(info.param));
                         });

// A sink that wants no lines keeps a binary map's geometry lumps unread: a
// LINEDEFS lump that runs past the end of the file fails only when read.
TEST(MapReader, GeometryIsReadOnlyWhenTheSinkWantsLines) {
    // Both rounds read the same bytes and ask for the same parts; only the sink's answer differs,
    // so it alone decides between success and failure.
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted);
        // LINEDEFS claims 1,000 records: it runs past the end of the file.
        const Bytes bytes = WadBuilder()
                                .marker("MAP01")
                                .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                                .lump("SECTORS", sectorsLump({9}))
                                .lump("VERTEXES", vertexesLump(kVertices))
                                .lump("SIDEDEFS", sidedefsLump(kSideSectors))
                                .lump("LINEDEFS", linedefsLump(kLines))
                                .size(14 * 1000)
                                .build();
        MemoryFileSystem fs;
        fs.addFile("m.wad", bytes);
        Recorded recorded;
        // The walk keeps a reference to the record, so what was read can be checked after the walk
        // has ended.
        struct Walk final : wad::WalkEvents {
            Recorded& recorded;
            bool wanted;
            Walk(Recorded& r, bool w) : recorded(r), wanted(w) {}
            void notWad() override {}
            void wadIdentified() override {}
            void lumpCountRead(int32_t) override {}
            void mapMarker(const std::string&) override {}
            void map(wad::WadFile& file, const wad::MapDescription& map) override {
                wad::MapParts parts;
                parts.sectors = true;
                // Lines are asked for even when the sink refuses them, which makes wantsLines the
                // deciding word.
                parts.lines = true;
                RecordingSink sink(recorded, wanted);
                recorded.read = wad::readMap(file, map, parts, kSites, sink);
            }
        } walk(recorded, wanted);
        wad::DirectoryWalker walker(fs);
        if (!wanted) {
            EXPECT_TRUE(walker.run("m.wad", wad::makeLumpName("THINGS"), walk));
            EXPECT_FALSE(recorded.read.lines);
            continue;
        }
        try {
            // This call has to throw; if it returns, the next line reports the missing failure,
            // which would otherwise pass unnoticed.
            walker.run("m.wad", wad::makeLumpName("THINGS"), walk);
            ADD_FAILURE() << "no failure";
        } catch (const wad::RuntimeError& e) {
            EXPECT_EQ(e.errorNumber(), 100);
            // The site shows that the LINEDEFS read failed and not that of another lump.
            EXPECT_EQ(e.site(), kSites.linedefs);
        }
    }
}

}  // namespace
