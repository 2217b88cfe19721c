// PK3 archives at their edges, in both programs: entries too short to hold
// a WAD, the longest zip comment, an entry count taken from the Zip64
// records, and a central directory longer than one batch of entries.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

using Program = int (*)(const std::vector<std::string>&, wad::FileSystem&);

struct Outcome {
    int status = 0;
    std::string out;
    std::vector<std::string> lines;
};

Outcome run(Program program, const Bytes& pk3, const std::vector<std::string>& switches = {}) {
    MemoryFileSystem fs;
    fs.addFile("m.pk3", pk3);
    std::vector<std::string> arguments = {"m.pk3"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    Outcome r;
    r.status = program(arguments, fs);
    r.out = fs.standardOutputText();
    r.lines = splitLines(r.out);
    return r;
}

bool has(const Outcome& r, const std::string& line) {
    return std::find(r.lines.begin(), r.lines.end(), line) != r.lines.end();
}

Bytes mapWad(const std::string& marker) {
    return WadBuilder()
        .marker(marker)
        .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}, {0, 0, 0, 3004, 7}}))
        .lump("SECTORS", sectorsLump({9}))
        .build();
}

// The first n bytes of a WAD's header: "PWAD", its lump count, its
// directory offset.
Bytes headerCut(size_t n) {
    Bytes header = WadBuilder().build();
    header.resize(n);
    return header;
}

struct ShortEntry {
    std::string name;
    uint16_t method;
    size_t size;
};

std::string label(const testing::TestParamInfo<ShortEntry>& info) {
    const ShortEntry& e = info.param;
    return (e.name[0] == 'm' ? "mapEntry" : "rootWad") + std::string(e.method == 0 ? "Stored" : "Deflated") +
           std::to_string(e.size) + "Bytes";
}

std::vector<ShortEntry> shortEntries(size_t from, size_t to) {
    std::vector<ShortEntry> cases;
    for (const char* name : {"maps/x.wad", "x.wad"})
        for (const uint16_t method : {uint16_t{0}, uint16_t{8}})
            for (size_t size = from; size <= to; ++size) cases.push_back(ShortEntry{name, method, size});
    return cases;
}

Bytes withShortEntry(const ShortEntry& e) {
    return ZipBuilder().entry(e.name, headerCut(e.size), e.method).entry("maps/map02.wad", mapWad("MAP02")).build();
}

class TooShortForAWadTest : public testing::TestWithParam<ShortEntry> {};

// Fewer than four bytes hold no WAD: the entry is skipped as one that
// holds something else, and the next entries are read.
TEST_P(TooShortForAWadTest, IsSkippedAndTheWalkGoesOn) {
    const Bytes pk3 = withShortEntry(GetParam());
    const std::string skipped = "Skipped " + GetParam().name + ": it is not a WAD file.";
    const Outcome text = run(korva::runKorva, pk3, {"/D1"});
    EXPECT_EQ(text.status, 0) << text.out;
    EXPECT_TRUE(has(text, skipped)) << text.out;
    EXPECT_TRUE(has(text, "Analyzing things for MAP02 of M.PK3 (maps/map02.wad)...")) << text.out;
    const Outcome secrets = run(talmorix::runTalmorix, pk3);
    EXPECT_EQ(secrets.status, 0) << secrets.out;
    EXPECT_TRUE(has(secrets, skipped)) << secrets.out;
    EXPECT_TRUE(has(secrets, "Finding secrets for MAP02 of m.pk3 (maps/map02.wad)...")) << secrets.out;

    const json expected = json::array({{{"entry", GetParam().name}, {"reason", "it is not a WAD file"}}});
    for (const Program program : {korva::runKorva, talmorix::runTalmorix}) {
        const Outcome doc = run(program, pk3, {"/Ojson"});
        EXPECT_EQ(doc.status, 0);
        const json parsed = json::parse(doc.out);
        EXPECT_EQ(parsed["skipped"], expected);
        ASSERT_EQ(parsed["maps"].size(), 1u);
        EXPECT_EQ(parsed["maps"][0]["entry"], "maps/map02.wad");
        // CSV leaves the skip out: a header and MAP02's rows.
        const Outcome csv = run(program, pk3, {"/Ocsv"});
        EXPECT_EQ(csv.status, 0);
        ASSERT_GE(csv.lines.size(), 2u);
        for (size_t i = 1; i < csv.lines.size(); ++i) {
            EXPECT_TRUE(startsWith(csv.lines[i], "M.PK3,MAP02,,,maps/map02.wad,") ||
                        startsWith(csv.lines[i], "m.pk3,MAP02,,maps/map02.wad,"))
                << csv.lines[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes0To3, TooShortForAWadTest, testing::ValuesIn(shortEntries(0, 3)), label);

class CutWadHeaderTest : public testing::TestWithParam<ShortEntry> {};

// From four bytes on, an entry that starts as a WAD is one, and a header
// cut short is a damaged WAD: error 100 where the header ends.
TEST_P(CutWadHeaderTest, EndsWithError100) {
    const std::string failure =
        GetParam().size < 8 ? "Runtime error 100 at 0001:0003." : "Runtime error 100 at 0001:0004.";
    for (const Program program : {korva::runKorva, talmorix::runTalmorix}) {
        const Outcome r = run(program, withShortEntry(GetParam()));
        EXPECT_EQ(r.status, 100) << r.out;
        EXPECT_EQ(lastLine(r.lines), failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes4To11, CutWadHeaderTest, testing::ValuesIn(shortEntries(4, 11)), label);

// The records at the archive's end, and a directory of many entries: each
// archive reads as its one map alone in a WAD does.
struct RecordCase {
    std::string label;
    Bytes pk3;
    uint64_t files;
};

class ZipRecordsTest : public testing::TestWithParam<RecordCase> {};

TEST_P(ZipRecordsTest, ReadNormally) {
    const Outcome r = run(korva::runKorva, GetParam().pk3, {"/D1", "/T"});
    EXPECT_EQ(r.status, 0) << lastLine(r.lines);
    ASSERT_GE(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[3], "Number of files: " + std::to_string(GetParam().files));
    EXPECT_TRUE(has(r, "Analyzing things for MAP01 of M.PK3 (maps/map01.wad)...")) << r.out;
    EXPECT_TRUE(has(r, "Total number of monsters on the map: 2")) << r.out;
    EXPECT_TRUE(has(r, "Secrets counted:                     1")) << r.out;
    const Outcome secrets = run(talmorix::runTalmorix, GetParam().pk3);
    EXPECT_EQ(secrets.status, 0);
    EXPECT_TRUE(has(secrets, "Finding secrets for MAP01 of m.pk3 (maps/map01.wad)...")) << secrets.out;
}

// Seventy small entries before the map: more than one batch of the
// central directory.
Bytes manyEntriesFirst() {
    ZipBuilder builder;
    for (int i = 0; i < 70; ++i) builder.entry("textures/t" + std::to_string(i) + ".png", Bytes(3, 1), 0);
    return builder.entry("maps/map01.wad", mapWad("MAP01")).build();
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ZipRecordsTest,
    testing::Values(
        // The end record's comment at its longest: the record stands exactly
        // 65,557 bytes before the end.
        RecordCase{"longestComment",
                   ZipBuilder().entry("maps/map01.wad", mapWad("MAP01")).comment(std::string(65535, 'c')).build(), 1},
        // An end record whose entry count alone is at 0xFFFF: the count
        // comes from the Zip64 records.
        RecordCase{"zip64EntryCount",
                   ZipBuilder()
                       .entry("readme.txt", Bytes(10, 'a'))
                       .entry("maps/map01.wad", mapWad("MAP01"))
                       .zip64EntryCount()
                       .build(),
                   2},
        RecordCase{"moreEntriesThanABatch", manyEntriesFirst(), 71}),
    [](const testing::TestParamInfo<RecordCase>& info) { return info.param.label; });

}  // namespace
