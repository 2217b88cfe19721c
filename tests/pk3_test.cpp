// PK3 archives in both programs: the entries used and skipped, stored and
// deflated data, the common top folder, Zip64, damaged archives, and the
// lines and documents of each map inside.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "container/zip/Crc32.h"
#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

// A map WAD of the kind a PK3 holds: its marker, then its lumps.
Bytes doomMapWad(const std::string& marker, int imps, std::vector<uint16_t> specials = {9, 0}) {
    // The one line runs from (0,0) to (64,32) and its side faces sector 0, so a secret in that
    // sector is placed at the line's middle: (0+64)/2 = 32 and (0+32)/2 = 16. The tests below
    // expect exactly 32,16. By default sector 0 has special 9 and counts as a secret, while sector
    // 1 has special 0 and must not be listed. All things stand at one spot, since the tests only
    // count them.
    return WadBuilder()
        .marker(marker)
        .lump("THINGS", thingsLump(std::vector<Thing>(static_cast<size_t>(imps), Thing{0, 0, 0, 3001, 7})))
        .lump("LINEDEFS", linedefsLump({{0, 1, 0}}))
        .lump("SIDEDEFS", sidedefsLump({0}))
        .lump("VERTEXES", vertexesLump({{0, 0}, {64, 32}}))
        .lump("SECTORS", sectorsLump(specials))
        .build();
}

Bytes udmfMapWad() {
    // The marker stays MAP01 even where the entry is called e1a1.wad, which lets a test tell the
    // entry's name from the marker's. The sector is secret, but the text has no linedefs, so no
    // position can be worked out for it.
    return WadBuilder()
        .marker("MAP01")
        .lump("TEXTMAP", textLump("namespace = \"zdoom\";\nthing { type = 3004; skill4 = true; single = true; }\n"
                                  "sector { special = 9; }\n"))
        .lump("ENDMAP")
        .build();
}

// The lines of a map's analysis as the same map alone in a WAD gives them,
// with the names put right: from its heading to the next heading or the end.
std::vector<std::string> mapLines(const std::vector<std::string>& lines, const std::string& heading) {
    // The heading is searched for as a whole line and is itself left out of the result, because it
    // names the file and the entry, which differ between an archive and a lone WAD.
    auto from = std::find(lines.begin(), lines.end(), heading);
    // A heading that was never printed gives an empty list.
    if (from == lines.end()) return {};
    // In an archive another entry's output may follow, so the run stops at the first line that
    // belongs to a new map or a skipped or damaged entry. A lone WAD with one map has no such
    // line, and its run goes to the end of the output.
    auto to = std::find_if(from + 1, lines.end(), [](const std::string& l) {
        return startsWith(l, "Found map: ") || startsWith(l, "Skipped ") || startsWith(l, "The data of ");
    });
    return {from + 1, to};
}

TEST(Pk3, EachMapReadsAsTheSameMapInAWad) {
    const Bytes map01 = doomMapWad("MAP01", 3);
    const Bytes map02 = udmfMapWad();
    // Method 0 stores the data as it is and method 8 deflates it. Both archives hold the same
    // maps, so every expectation in the loop must hold for either.
    for (const uint16_t method : {uint16_t{0}, uint16_t{8}}) {
        SCOPED_TRACE(method == 0 ? "stored" : "deflated");
        const Bytes pk3 = ZipBuilder()
                              .entry("maps/map01.wad", map01, method)
                              .entry("maps/e1a1.wad", map02, method)
                              .entry("textures/x.png", Bytes(100, 7), method)
                              .build();
        for (const std::vector<std::string>& switches :
             {std::vector<std::string>{"/D5", "/T"}, std::vector<std::string>{"/F3001", "/D1", "/Czdoom"}}) {
            const ProgramRun r = run(korva::runKorva, "mymod.pk3", pk3, switches);
            EXPECT_EQ(r.status, 0);
            ASSERT_GE(r.lines.size(), 5u);
            EXPECT_EQ(r.lines[2], "PK3 file used: MYMOD.PK3");
            // The count takes in every entry, the picture too: two maps and one PNG make 3.
            EXPECT_EQ(r.lines[3], "Number of files: 3");
            EXPECT_EQ(r.lines[4], "");
            EXPECT_EQ(r.lines[5], "Found map: MAP01");
            const ProgramRun alone = run(korva::runKorva, "map01.wad", map01, switches);
            // The lone WAD gets the same switches as the archive, so whatever they change in the
            // analysis changes on both sides of the comparison.
            EXPECT_EQ(mapLines(r.lines, "Analyzing things for MAP01 of MYMOD.PK3 (maps/map01.wad)..."),
                      mapLines(alone.lines, "Analyzing things for MAP01 of MAP01.WAD..."));
            // The map of maps/e1a1.wad is named E1A1, whatever its marker.
            const ProgramRun udmf = run(korva::runKorva, "e1a1.wad", map02, switches);
            // The lone WAD has no entry to name the map after, so its heading keeps the marker
            // MAP01. Only the lines below the two headings have to agree.
            EXPECT_EQ(mapLines(r.lines, "Analyzing things for E1A1 of MYMOD.PK3 (maps/e1a1.wad)..."),
                      mapLines(udmf.lines, "Analyzing things for MAP01 of E1A1.WAD..."));
        }
        const ProgramRun secrets = run(talmorix::runTalmorix, "mymod.pk3", pk3, {"/W"});
        // This program prints the archive's name as it was given, where the other one prints it in
        // upper case.
        EXPECT_EQ(secrets.lines[2], "PK3 file used: mymod.pk3");
        // Only sector 0 is listed, at the middle of its one line; sector 1 has special 0.
        EXPECT_EQ(mapLines(secrets.lines, "Finding secrets for MAP01 of mymod.pk3 (maps/map01.wad)..."),
                  (std::vector<std::string>{"", "Secret sectors:", "0 at 32,16", ""}));
        EXPECT_EQ(mapLines(secrets.lines, "Finding secrets for E1A1 of mymod.pk3 (maps/e1a1.wad)..."),
                  (std::vector<std::string>{"", "Secret sectors:", "0 (no lines)", ""}));
    }
}

TEST(Pk3, RootWadsAreWalkedWholeAndOtherEntriesSkipped) {
    // Two maps in one WAD show that a WAD at the top level gives all its maps, where an entry in
    // maps/ gives one.
    WadBuilder whole;
    whole.marker("MAP01")
        .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
        .marker("MAP02")
        .lump("THINGS", thingsLump({}));
    // Under one common top folder, in upper case and with backslashes.
    const Bytes pk3 = ZipBuilder()
                          .entry("MyMod/", {}, 0)
                          .entry("MyMod\\EPISODE.WAD", whole.build())
                          .entry("MyMod/MAPS/Map07.WAD", doomMapWad("MAP07", 1))
                          .entry("MyMod/maps/sub/map08.wad", doomMapWad("MAP08", 1))
                          .entry("MyMod/filter/doom.id/maps/map09.wad", doomMapWad("MAP09", 1))
                          .entry("MyMod/maps/readme.txt", Bytes(10, 'a'))
                          .build();
    const ProgramRun r = run(korva::runKorva, "m.pk3", pk3, {"/D1"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> headings;
    for (const std::string& line : r.lines)
        if (startsWith(line, "Analyzing things for ")) headings.push_back(line);
    // The list is compared whole, so it also proves what is absent: map08 lies in a folder below
    // maps/, map09 lies under filter/, and the readme is no WAD. The headings follow the archive's
    // order and print each entry's name unchanged, with its backslash and its case.
    EXPECT_EQ(headings, (std::vector<std::string>{"Analyzing things for MAP01 of M.PK3 (MyMod\\EPISODE.WAD)...",
                                                  "Analyzing things for MAP02 of M.PK3 (MyMod\\EPISODE.WAD)...",
                                                  "Analyzing things for MAP07 of M.PK3 (MyMod/MAPS/Map07.WAD)..."}));
    // /M selects a map inside the archive.
    const ProgramRun one = run(korva::runKorva, "m.pk3", pk3, {"/D1", "/Mmap07"});
    EXPECT_NE(
        std::find(one.lines.begin(), one.lines.end(), "Analyzing things for MAP07 of M.PK3 (MyMod/MAPS/Map07.WAD)..."),
        one.lines.end());
    // Finding MAP07 is not enough: the count shows that the switch, given in lower case, also kept
    // MAP01 and MAP02 of the root WAD out.
    EXPECT_EQ(std::count_if(one.lines.begin(), one.lines.end(),
                            [](const std::string& l) { return startsWith(l, "Analyzing things for "); }),
              1);
}

// Only the first map of a maps/ entry's WAD counts, and its run ends at the
// first entry that is no map lump.
TEST(Pk3, AMapEntryIsItsFirstMapOnly) {
    // Every entry in maps/: that folder is kept, being the maps' own.
    const Bytes inner = WadBuilder()
                            .marker("WHATEVER")
                            .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                            .lump("SECTORS", sectorsLump({9}))
                            .lump("DEHACKED")
                            .marker("MAP02")
                            .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}, {0, 0, 0, 3001, 7}}))
                            .build();
    const ProgramRun r =
        run(korva::runKorva, "m.pk3", ZipBuilder().entry("maps/start.wad", inner).build(), {"/D1", "/T"});
    // The map is called START after its entry, not WHATEVER after its marker. The totals of 1 show
    // that the two things of MAP02, behind the DEHACKED lump, were not added.
    EXPECT_EQ(mapLines(r.lines, "Analyzing things for START of M.PK3 (maps/start.wad)..."),
              (std::vector<std::string>{
                  "", "GENERAL MAP INFORMATION", "Total number of things on the map:   1",
                  "Total number of monsters on the map: 1", "Kills counted:                       1",
                  "Items counted:                       0", "Secrets counted:                     1", ""}));
    // mapLines stops at the next "Found map: " line and so cannot show a second map; the whole
    // output is searched for it here.
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "Found map: MAP02"), 0);
}

struct SkipCase {
    std::string label;
    // A whole ZipEntry rather than a name and data, so that a case can set the method, flags,
    // checksum or size the archive declares, apart from the real data.
    ZipEntry entry;
    std::string line;
};

class Pk3SkipTest : public testing::TestWithParam<SkipCase> {};

// Each unreadable entry gives its line, and the walk goes on.
TEST_P(Pk3SkipTest, GivesTheLineAndGoesOn) {
    // The unreadable entry comes first, so MAP02 can be reported only if the walk went on past it.
    const Bytes pk3 = ZipBuilder().entry(GetParam().entry).entry("maps/map02.wad", doomMapWad("MAP02", 2)).build();
    const ProgramRun r = run(korva::runKorva, "m.pk3", pk3, {"/D1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), GetParam().line), r.lines.end()) << r.out;
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "Analyzing things for MAP02 of M.PK3 (maps/map02.wad)..."),
              r.lines.end());
    // The JSON document puts every case under "skipped", including the broken stream, whose text
    // line does not start with "Skipped ".
    const json doc = json::parse(run(korva::runKorva, "m.pk3", pk3, {"/Ojson"}).out);
    EXPECT_EQ(doc["archive"], true);
    ASSERT_EQ(doc["skipped"].size(), 1u);
    EXPECT_EQ(doc["skipped"][0]["entry"], GetParam().entry.name);
}

// Each entry has one thing wrong. Method 12 is bzip2, and bit 0 of the flags marks encryption. The
// size 0x20000001 is one byte over 512 MiB and is only declared, so the archive itself stays
// small. In the last case the deflated data is sound but yields far fewer bytes than the 100,000
// declared.
INSTANTIATE_TEST_SUITE_P(
    Entries, Pk3SkipTest,
    testing::Values(SkipCase{"bzip2", ZipEntry{"maps/x.wad", doomMapWad("MAP01", 1), 12},
                             "Skipped maps/x.wad: compression method 12 is not supported."},
                    SkipCase{"encrypted", ZipEntry{"maps/x.wad", doomMapWad("MAP01", 1), 0, 1},
                             "Skipped maps/x.wad: it is encrypted."},
                    SkipCase{"tooLarge", ZipEntry{"maps/x.wad", doomMapWad("MAP01", 1), 8, 0, {}, 0x20000001u},
                             "Skipped maps/x.wad: too large."},
                    SkipCase{"notAWad", ZipEntry{"x.wad", Bytes(40, 'z'), 0}, "Skipped x.wad: it is not a WAD file."},
                    SkipCase{"brokenStream", ZipEntry{"maps/x.wad", doomMapWad("MAP01", 1), 8, 0, {}, 100000u},
                             "The data of maps/x.wad is damaged."}),
    [](const testing::TestParamInfo<SkipCase>& info) { return info.param.label; });

// A damaged CRC is reported after what the entry gave.
TEST(Pk3, TheDamageLineFollowsTheMap) {
    // The 1 stands in place of the data's real checksum. The data is stored and intact, so the map
    // can be read in full, and only the comparison of checksums can tell of damage.
    ZipEntry bad{"maps/map01.wad", doomMapWad("MAP01", 1), 0, 0, 1u};
    const ProgramRun r = run(korva::runKorva, "m.pk3", ZipBuilder().entry(bad).build(), {"/D1"});
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[r.lines.size() - 1], "The data of maps/map01.wad is damaged.");
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "Total number of monsters on the map: 1"), r.lines.end());
}

TEST(Pk3, Zip64RecordsAndAComment) {
    // The nine characters of the comment stand after the end record, so the record is not in the
    // file's last 22 bytes and has to be searched for, together with the Zip64 records.
    const Bytes pk3 = ZipBuilder().entry("maps/map01.wad", doomMapWad("MAP01", 4)).zip64().comment("a comment").build();
    const ProgramRun r = run(korva::runKorva, "m.pk3", pk3, {"/D1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "Total number of monsters on the map: 4"), r.lines.end());
}

struct DamageCase {
    std::string label;
    Bytes pk3;
    // The complete last line of the output. The number after the colon tells which check failed,
    // so a case that fails for another reason does not pass.
    std::string failure;
};

class Pk3DamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(Pk3DamageTest, EndsWithError100) {
    for (auto program : {korva::runKorva, talmorix::runTalmorix}) {
        const ProgramRun r = run(program, "m.pk3", GetParam().pk3);
        EXPECT_EQ(r.status, 100);
        EXPECT_EQ(lastLine(r.lines), GetParam().failure);
    }
}

Bytes withLocalNameLength(uint16_t length) {
    ZipEntry e{"maps/map01.wad", doomMapWad("MAP01", 1), 0};
    // The name really has 14 characters. The changed length makes the local header disagree with
    // the central directory.
    e.localNameLength = length;
    return ZipBuilder().entry(e).build();
}

Bytes withCompressedSize(uint32_t size) {
    ZipEntry e{"maps/map01.wad", doomMapWad("MAP01", 1), 0};
    // Both sizes get the same value, as stored data is as long packed as unpacked; what is wrong
    // is then only that the data would reach past the archive's end.
    e.compressedSize = size;
    e.declaredSize = size;
    return ZipBuilder().entry(e).build();
}

// The last case tries the largest 32-bit size. The data starts at 44, after a 30-byte header and a
// 14-byte name, and 44 + 0xFFFFFFFF would wrap to 43 in 32 bits, an end that looks as if it lay
// inside the archive. It must fail as the size of 1,000,000 does.
INSTANTIATE_TEST_SUITE_P(
    Archives, Pk3DamageTest,
    testing::Values(
        DamageCase{"noEndRecord",
                   [] {
                       Bytes pk3 = ZipBuilder().entry("maps/map01.wad", doomMapWad("MAP01", 1)).build();
                       // An end record without a comment is 22 bytes long, so this takes away that
                       // record and nothing else.
                       pk3.resize(pk3.size() - 22);
                       return pk3;
                   }(),
                   "Runtime error 100 at 0007:0001."},
        DamageCase{"directoryPastTheEnd",
                   ZipBuilder().entry("maps/map01.wad", doomMapWad("MAP01", 1)).directoryOffset(0x7FFFFFF0u).build(),
                   "Runtime error 100 at 0007:0002."},
        DamageCase{"localHeaderDiffers", withLocalNameLength(3), "Runtime error 100 at 0007:0003."},
        DamageCase{"entryPastTheEnd", withCompressedSize(1000000), "Runtime error 100 at 0007:0004."},
        DamageCase{"sizes2To32Minus1", withCompressedSize(0xFFFFFFFFu), "Runtime error 100 at 0007:0004."}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.label; });

// Every cut of a small PK3 ends normally or in exactly one failure line,
// whatever the reads bring.
TEST(Pk3, EveryCutEndsCleanly) {
    const Bytes pk3 =
        ZipBuilder().entry("maps/map01.wad", doomMapWad("MAP01", 2)).entry("maps/map02.wad", udmfMapWad(), 0).build();
    // The cuts run from an empty file to one that lacks only its last byte; the whole archive is
    // not among them.
    for (size_t cut = 0; cut < pk3.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes part(pk3.begin(), pk3.begin() + static_cast<long>(cut));
        for (auto program : {korva::runKorva, talmorix::runTalmorix}) {
            // The chunk size goes round from 1 to 7 with the cut: cut 0 gives 1, cut 6 gives 7,
            // cut 7 gives 1 again. The cuts thus meet different read sizes without a further loop.
            const ProgramRun r = run(program, "m.pk3", part, {}, {.readChunk = cut % 7 + 1});
            // A cut may also end with status 0, and its output is then not looked at. Any other
            // status must be 100.
            if (r.status == 0) continue;
            ASSERT_EQ(r.status, 100) << r.out;
            EXPECT_TRUE(startsWith(lastLine(r.lines), "Runtime error 100 at ")) << r.out;
        }
    }
}

TEST(Pk3, TheDocumentsNameTheEntries) {
    const Bytes pk3 = ZipBuilder()
                          .entry("maps/map01.wad", doomMapWad("MAP01", 1))
                          .entry(ZipEntry{"maps/x.wad", Bytes(10, 1), 12})
                          .build();
    const json doc = json::parse(run(korva::runKorva, "m.pk3", pk3, {"/Ojson"}).out);
    EXPECT_EQ(doc["wad"], "M.PK3");
    EXPECT_EQ(doc["archive"], true);
    EXPECT_EQ(doc["maps"][0]["entry"], "maps/map01.wad");
    // The reason is the text line's own, without "Skipped", the entry's name and the full stop.
    EXPECT_EQ(doc["skipped"],
              json::parse(R"([{"entry":"maps/x.wad","reason":"compression method 12 is not supported"}])"));
    const auto csv = splitLines(run(korva::runKorva, "m.pk3", pk3, {"/Ocsv"}).out);
    // A header and five rows, all for MAP01, the first with 1 in the skill column. The skipped
    // entry adds no row.
    ASSERT_EQ(csv.size(), 6u);
    EXPECT_TRUE(startsWith(csv[0], "wad,map,title,par,entry,format,records,skill,"));
    // The two empty fields after MAP01 are the title and the par time, which this map does not
    // have.
    EXPECT_TRUE(startsWith(csv[1], "M.PK3,MAP01,,,maps/map01.wad,doom,1,1,"));

    const json secrets = json::parse(run(talmorix::runTalmorix, "m.pk3", pk3, {"/Ojson"}).out);
    EXPECT_EQ(secrets["archive"], true);
    EXPECT_EQ(secrets["maps"][0]["entry"], "maps/map01.wad");
    EXPECT_EQ(secrets["skipped"].size(), 1u);
    const auto rows = splitLines(run(talmorix::runTalmorix, "m.pk3", pk3, {"/Ocsv"}).out);
    // The header and one row for the one secret sector; neither sector 1 nor the skipped entry
    // gives a row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "wad,map,title,entry,format,sector,special,x,y,error");
    EXPECT_EQ(rows[1], "m.pk3,MAP01,,maps/map01.wad,doom,0,9,32,16,");
    // A plain WAD's documents have neither.
    const json plain = json::parse(run(korva::runKorva, "p.wad", doomMapWad("MAP01", 1), {"/Ojson"}).out);
    // The keys must be missing altogether, not present as false or empty.
    EXPECT_FALSE(plain.contains("archive"));
    EXPECT_FALSE(plain["maps"][0].contains("entry"));
}

TEST(Pk3, AReportNamingTheArchiveIsRefused) {
    const ProgramRun r = run(korva::runKorva, "m.pk3",
                             ZipBuilder().entry("maps/map01.wad", doomMapWad("MAP01", 1)).build(), {"/Rm.pk3"});
    // The report's name is the input's own, so writing it would destroy the archive. The message
    // says "WAD file" for an archive too.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("File m.pk3 is the WAD file and is not overwritten."), std::string::npos);
}

// A file that starts otherwise but ends in an end record is an archive too;
// one that does neither is no WAD file.
TEST(Pk3, AnArchiveFoundByItsEndRecord) {
    Bytes prefixed(100, 'x');
    const Bytes pk3 = ZipBuilder().entry("maps/map01.wad", doomMapWad("MAP01", 1), 0).build();
    prefixed.insert(prefixed.end(), pk3.begin(), pk3.end());
    // The offsets in the archive are from its own start: the central
    // directory is not where the end record says, which is damage.
    const ProgramRun r = run(korva::runKorva, "s.pk3", prefixed);
    // The directory really lies 100 bytes further on than the end record says. Error 0007:0002
    // shows that the file was taken for an archive all the same; the same 100 bytes without an end
    // record give the other message below.
    EXPECT_EQ(lastLine(r.lines), "Runtime error 100 at 0007:0002.");
    const ProgramRun none = run(korva::runKorva, "n.wad", Bytes(100, 'x'));
    EXPECT_EQ(lastLine(none.lines), "File N.WAD is not a valid WAD file.");
}

}  // namespace

namespace {

// The fast CRC-32 against zlib's, for every length up to a few blocks and
// at every alignment, and a long run.
TEST(Crc32, AsZlibComputesIt) {
    Bytes bytes(5000);
    uint32_t seed = 12345;
    // A fixed seed gives the same bytes on each run. The byte is taken from bits 16 to 23, since
    // the low bits of such a generator repeat after a short period. The unsigned product wraps,
    // which is well defined.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    // Starts 0 to 16 cover every offset within 16 bytes and the first one again. Length 0 is
    // included, and start + length stays within the first 700 bytes.
    for (size_t start = 0; start < 17; ++start)
        for (size_t length = 0; start + length <= 700; ++length) {
            // zlib returns an unsigned long, which is 64 bits wide on some platforms, so the
            // result is narrowed before the comparison.
            const uint32_t expected = static_cast<uint32_t>(crc32(0, bytes.data() + start, static_cast<uInt>(length)));
            ASSERT_EQ(wad::zip::crc32Of(0, bytes.data() + start, length), expected) << start << " " << length;
        }
    // Continued over pieces as over the whole.
    const uint32_t whole = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    // The first argument is the checksum so far, 0 at the start, as in zlib. The odd length of
    // 1111 makes the second piece, 3889 bytes, begin at an odd offset.
    uint32_t pieces = wad::zip::crc32Of(0, bytes.data(), 1111);
    pieces = wad::zip::crc32Of(pieces, bytes.data() + 1111, bytes.size() - 1111);
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(wad::zip::crc32Of(0, bytes.data(), bytes.size()), whole);
}

}  // namespace
