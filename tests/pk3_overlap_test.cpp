// PK3 entries that share bytes, in both programs: entries placed at one
// local entry, an entry whose data runs into the central directory, and a
// local header whose extra field carries the data into the next entry are
// refused (error 100 at 0007:0005) before any map is reported; entries
// apart read normally, in whatever order the central directory lists them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/zip/ZipArchive.h"
#include "korva/Korva.h"
#include "map/DirectoryWalker.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;

namespace {

bool reportsAMap(const ProgramRun& r) {
    return std::any_of(r.lines.begin(), r.lines.end(), [](const std::string& l) {
        return startsWith(l, "Analyzing things for ") || startsWith(l, "Finding secrets for ") ||
               startsWith(l, "Skipped ") || startsWith(l, "The data of ");
    });
}

// The offset of the local header of a ZipBuilder archive's entry, by its
// place in the archive.
size_t localHeaderOf(const Bytes& pk3, size_t index) {
    size_t at = 0;
    for (size_t i = 0; i < index; ++i)
        at += 30 + (pk3[at + 18] | pk3[at + 19] << 8 | pk3[at + 20] << 16 | size_t{pk3[at + 21]} << 24) +
              (pk3[at + 26] | pk3[at + 27] << 8) + (pk3[at + 28] | pk3[at + 29] << 8);
    return at;
}

// Two maps apart, the first one's local header claiming an extra field
// that carries its data into the second's local header.
Bytes extraFieldIntoTheNext() {
    Bytes pk3 = ZipBuilder()
                    .entry("maps/map01.wad", oneImpMapWad("MAP01"), 0)
                    .entry("maps/map02.wad", oneImpMapWad("MAP02"), 0)
                    .build();
    pk3[28] = 8;
    return pk3;
}

// A stored map whose data, as the central directory gives its size, runs
// ten bytes into the central directory that follows it.
Bytes dataOverTheDirectory() {
    const Bytes wad = oneImpMapWad("MAP01");
    ZipEntry e{"maps/map01.wad", wad, 0};
    e.compressedSize = static_cast<uint32_t>(wad.size() + 10);
    return ZipBuilder().entry(e).build();
}

struct OverlapCase {
    std::string label;
    Bytes pk3;
};

class OverlapTest : public testing::TestWithParam<OverlapCase> {};

TEST_P(OverlapTest, IsRefusedBeforeAnyMap) {
    for (const Program program : {korva::runKorva, talmorix::runTalmorix}) {
        for (const std::vector<std::string>& switches :
             {std::vector<std::string>{}, std::vector<std::string>{"/Ojson"}}) {
            const ProgramRun r = run(program, "m.pk3", GetParam().pk3, switches);
            EXPECT_EQ(r.status, 100) << r.out;
            // The failure line ends a text, and goes to standard error from a document.
            EXPECT_EQ(switches.empty() ? lastLine(r.lines) : splitLines(r.err).front(),
                      "Runtime error 100 at 0007:0005.")
                << r.out;
            EXPECT_FALSE(reportsAMap(r)) << r.out;
            EXPECT_EQ(r.out.find(".wad"), std::string::npos) << r.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, OverlapTest,
    testing::Values(OverlapCase{"twoMapsOnOneLocalEntry",
                                overlappingArchive({"maps/map01.wad", "maps/map01.wad"}, oneImpMapWad("MAP01"), 0,
                                                   crcOf(oneImpMapWad("MAP01")),
                                                   static_cast<uint32_t>(oneImpMapWad("MAP01").size()))},
                    // A root WAD and a map over the same deflated bytes.
                    OverlapCase{"rootWadAndMapOnOneLocalEntry",
                                overlappingArchive({"maps/map01.wad", "doom.wad"}, deflateRaw(oneImpMapWad("MAP01")), 8,
                                                   crcOf(oneImpMapWad("MAP01")),
                                                   static_cast<uint32_t>(oneImpMapWad("MAP01").size()))},
                    OverlapCase{"dataOverTheCentralDirectory", dataOverTheDirectory()},
                    OverlapCase{"extraFieldIntoTheNextEntry", extraFieldIntoTheNext()}),
    [](const testing::TestParamInfo<OverlapCase>& info) { return info.param.label; });

// Only the entries read count: a readme placed at a map's local entry is
// never read, and the map reads normally.
TEST(Overlap, EntriesThatAreNotReadMayShareBytes) {
    const Bytes wad = oneImpMapWad("MAP01");
    const Bytes pk3 = overlappingArchive({"maps/map01.wad", "readme.txt", "textures/x.png"}, wad, 0, crcOf(wad),
                                         static_cast<uint32_t>(wad.size()));
    const ProgramRun r = run(korva::runKorva, "m.pk3", pk3, {"/D1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Analyzing things for MAP01 of M.PK3 (maps/map01.wad)..."), std::string::npos) << r.out;
}

// The ranges are compared in the file's order, not the directory's: a
// central directory that lists the entries backwards reads normally.
TEST(Overlap, EntriesListedBackwardsReadNormally) {
    const Bytes pk3 = ZipBuilder()
                          .entry("maps/map01.wad", oneImpMapWad("MAP01"), 0)
                          .entry("maps/map02.wad", oneImpMapWad("MAP02"))
                          .entry("maps/map03.wad", oneImpMapWad("MAP03"), 0)
                          .build();
    // The central records, each 46 bytes and its name, swapped end to end.
    const size_t directory = localHeaderOf(pk3, 3);
    const size_t record = 46 + 14;
    Bytes backwards(pk3.begin(), pk3.begin() + static_cast<long>(directory));
    for (size_t i = 3; i-- > 0;)
        backwards.insert(backwards.end(), pk3.begin() + static_cast<long>(directory + i * record),
                         pk3.begin() + static_cast<long>(directory + (i + 1) * record));
    backwards.insert(backwards.end(), pk3.begin() + static_cast<long>(directory + 3 * record), pk3.end());
    ASSERT_EQ(backwards.size(), pk3.size());
    const ProgramRun r = run(talmorix::runTalmorix, "m.pk3", backwards);
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> headings;
    for (const std::string& line : r.lines)
        if (startsWith(line, "Finding secrets for ")) headings.push_back(line);
    EXPECT_EQ(headings, (std::vector<std::string>{"Finding secrets for MAP03 of m.pk3 (maps/map03.wad)...",
                                                  "Finding secrets for MAP02 of m.pk3 (maps/map02.wad)...",
                                                  "Finding secrets for MAP01 of m.pk3 (maps/map01.wad)..."}));
}

// Whether the walk came to the resources.
class ResourcesSeen final : public wad::WalkEvents {
public:
    bool seen = false;
    void notWad() override {}
    void wadIdentified() override {}
    void lumpCountRead(int32_t) override {}
    void mapMarker(const std::string&) override {}
    void map(wad::WadFile&, const wad::MapDescription&) override {}
    void resourcesFound(const wad::Resources&) override { seen = true; }
};

// Resource entries found by name are entries read too, when the walk is
// asked to find them: two over one local entry are refused before the
// resources are handed over, and left alone otherwise.
TEST(Overlap, ResourceEntriesCountWhenTheyAreRead) {
    const Bytes text = textLump("Patch File for DeHackEd v3.0\n");
    const Bytes pk3 =
        overlappingArchive({"dehacked.txt", "mapinfo.txt"}, text, 0, crcOf(text), static_cast<uint32_t>(text.size()));
    for (const bool findResources : {true, false}) {
        SCOPED_TRACE(findResources ? "finding the resources" : "maps alone");
        MemoryFileSystem fs;
        fs.addFile("m.pk3", pk3);
        ResourcesSeen events;
        std::string failure;
        try {
            wad::DirectoryWalker(fs).run("m.pk3", wad::makeLumpName("THINGS"), events,
                                         wad::WalkOptions{wad::MarkerRule::Classic, findResources});
        } catch (const wad::RuntimeError& error) {
            failure =
                std::to_string(error.errorNumber()) + " at " + std::to_string(static_cast<uint32_t>(error.site()));
        }
        EXPECT_EQ(failure, findResources ? "100 at " + std::to_string(static_cast<uint32_t>(wad::zip::kOverlap)) : "");
        EXPECT_FALSE(events.seen);
    }
}

}  // namespace
