// The names and par times of the maps where both programs show them: the
// text lines of korva /T and talmorix /W, the JSON members and the list of
// sources, the CSV columns; where the names come from (the file's own
// DEHACKED lumps, a PK3's root entries and root WADs, the /X file), and a
// source that cannot be read, which fails right after the count line.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Csv.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;
using ordered = nlohmann::ordered_json;

namespace {

// MAP01 has a name and a par time, MAP02 a name alone, MAP03 a par alone.
const std::string kNames =
    "Patch File for DeHackEd v3.0\n\n[STRINGS]\nHUSTR_1 = MAP01: Entryway\nHUSTR_2 = Underhalls\n\n"
    "[PARS]\npar 1 30\npar 3 75\n";

// An imp and one secret sector on each map.
WadBuilder& addMap(WadBuilder& b, const std::string& marker) {
    // Returns the builder so that calls can be chained. There are no geometry lumps, as these
    // tests look only at names, things and sectors.
    return b.marker(marker).lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}})).lump("SECTORS", sectorsLump({9}));
}

// The patch is the directory's first lump, which is why the sources below give it index 0.
Bytes namedWad(const std::string& dehacked = kNames) {
    WadBuilder b;
    b.lump("DEHACKED", textLump(dehacked));
    for (const char* map : {"MAP01", "MAP02", "MAP03"}) addMap(b, map);
    return b.build();
}

// Both run on the same file name, yet korva prints it in capitals, R.WAD, and talmorix as given,
// r.wad; the headings and CSV cells below depend on this.
const Runner korvaRun{korva::runKorva, "r.wad"};
const Runner talmorixRun{talmorix::runTalmorix, "r.wad"};

// The lines from the map's heading up to its empty line.
std::vector<std::string> headOf(const ProgramRun& r, const std::string& heading) {
    const auto at = std::find(r.lines.begin(), r.lines.end(), heading);
    // A missing heading gives an empty list, so a comparison fails plainly instead of reading past
    // the end.
    if (at == r.lines.end()) return {};
    // The empty line itself is left out. A result of size 1 therefore means a heading with no name
    // or par line under it.
    return {at, std::find(at, r.lines.end(), std::string())};
}

// Works as a check of order because ordered_json keeps the members as they stand in the document;
// plain json would sort them by key.
std::vector<std::string> keysOf(const ordered& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(MapTitles, KorvaShowsTheNameAndParLinesUnderSlashT) {
    const ProgramRun r = korvaRun(namedWad(), {"/T"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(headOf(r, "Analyzing things for MAP01 of R.WAD..."),
              (std::vector<std::string>{"Analyzing things for MAP01 of R.WAD...", "Map name: MAP01: Entryway",
                                        "Par time: 0:30"}));
    // MAP02 has no par time, so its line is left out altogether; the text shows no placeholder.
    EXPECT_EQ(headOf(r, "Analyzing things for MAP02 of R.WAD..."),
              (std::vector<std::string>{"Analyzing things for MAP02 of R.WAD...", "Map name: Underhalls"}));
    // A par time without a name has its line alone.
    EXPECT_EQ(headOf(r, "Analyzing things for MAP03 of R.WAD..."),
              (std::vector<std::string>{"Analyzing things for MAP03 of R.WAD...", "Par time: 1:15"}));
}

TEST(MapTitles, TheClassicReportHasNoNames) {
    // The same file as under /T, but with another switch the report must hold neither line, even
    // though the names are there to be read.
    const ProgramRun r = korvaRun(namedWad(), {"/D5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("Map name:"), std::string::npos);
    EXPECT_EQ(r.out.find("Par time:"), std::string::npos);
    EXPECT_EQ(headOf(r, "Analyzing things for MAP01 of R.WAD...").size(), 1u);
}

TEST(MapTitles, TalmorixShowsTheNameUnderSlashWOnly) {
    // The switch /W brings the name line; the run without it, further down, must print the heading
    // alone.
    const ProgramRun where = talmorixRun(namedWad(), {"/W"});
    EXPECT_EQ(where.status, 0);
    EXPECT_EQ(headOf(where, "Finding secrets for MAP01 of r.wad..."),
              (std::vector<std::string>{"Finding secrets for MAP01 of r.wad...", "Map name: MAP01: Entryway"}));
    // No par time in talmorix.
    EXPECT_EQ(headOf(where, "Finding secrets for MAP03 of r.wad...").size(), 1u);
    EXPECT_EQ(where.out.find("Par time:"), std::string::npos);
    const ProgramRun plain = talmorixRun(namedWad(), {});
    EXPECT_EQ(plain.out.find("Map name:"), std::string::npos);
    EXPECT_EQ(headOf(plain, "Finding secrets for MAP01 of r.wad...").size(), 1u);
}

TEST(MapTitles, KorvaJsonHasTitleAndParAfterTheMapAndTheSourcesBeforeTheMaps) {
    const ordered doc = ordered::parse(korvaRun(namedWad(), {"/Ojson"}).out);
    const std::vector<std::string> top = keysOf(doc);
    // Only the last three members are compared, so members placed before the patches do not matter
    // here.
    EXPECT_EQ(std::vector<std::string>(top.end() - 3, top.end()),
              (std::vector<std::string>{"patches", "nameSources", "maps"}));
    EXPECT_EQ(doc["nameSources"], ordered::parse(R"([{"source":"lump","name":"DEHACKED","index":0}])"));
    const ordered& maps = doc["maps"];
    ASSERT_EQ(maps.size(), 3u);
    const std::vector<std::string> keys = keysOf(maps[0]);
    // Only the first four members are compared; format stands for whatever follows the two new
    // ones.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
              (std::vector<std::string>{"map", "title", "par", "format"}));
    EXPECT_EQ(maps[0]["title"], "MAP01: Entryway");
    EXPECT_EQ(maps[0]["par"], 30);
    EXPECT_EQ(maps[1]["title"], "Underhalls");
    // A missing par time is null and not 0, since 0 is a valid par time of its own.
    EXPECT_TRUE(maps[1]["par"].is_null());
    EXPECT_TRUE(maps[2]["title"].is_null());
    EXPECT_EQ(maps[2]["par"], 75);
}

TEST(MapTitles, AFileWithoutSourcesHasNullsAndAnEmptyList) {
    WadBuilder b;
    addMap(b, "MAP01");
    // Both programs get the same bytes, and the list of sources is present but empty rather than
    // left out.
    const ordered doc = ordered::parse(korvaRun(b.build(), {"/Ojson"}).out);
    EXPECT_EQ(doc["nameSources"], ordered::array());
    EXPECT_TRUE(doc["maps"][0]["title"].is_null());
    EXPECT_TRUE(doc["maps"][0]["par"].is_null());
    const ordered secrets = ordered::parse(talmorixRun(b.build(), {"/Ojson"}).out);
    EXPECT_EQ(secrets["nameSources"], ordered::array());
    EXPECT_TRUE(secrets["maps"][0]["title"].is_null());
}

TEST(MapTitles, KorvaCsvHasTitleAndParColumnsAfterTheMap) {
    const auto rows = parseCsv(korvaRun(namedWad(), {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    // One header and five rows for each of three maps: MAP01 starts at row 1, MAP02 at row 6 and
    // MAP03 at row 11.
    ASSERT_EQ(rows->size(), 1 + 3 * 5u);
    const CsvRow& header = rows->front();
    EXPECT_EQ(CsvRow(header.begin(), header.begin() + 5), (CsvRow{"wad", "map", "title", "par", "format"}));
    EXPECT_EQ(CsvRow((*rows)[1].begin(), (*rows)[1].begin() + 5),
              (CsvRow{"R.WAD", "MAP01", "MAP01: Entryway", "30", "doom"}));
    // What is null in JSON is an empty cell in CSV, so the number of columns stays the same.
    EXPECT_EQ(CsvRow((*rows)[6].begin(), (*rows)[6].begin() + 5), (CsvRow{"R.WAD", "MAP02", "Underhalls", "", "doom"}));
    EXPECT_EQ(CsvRow((*rows)[11].begin(), (*rows)[11].begin() + 5), (CsvRow{"R.WAD", "MAP03", "", "75", "doom"}));
}

TEST(MapTitles, TalmorixJsonAndCsvHaveTheTitleAlone) {
    const ordered doc = ordered::parse(talmorixRun(namedWad(), {"/Ojson"}).out);
    // Here the whole list of members is compared, so a new member at the top of talmorix's
    // document has to be added to this test.
    EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"wad", "rule", "nameSources", "maps"}));
    EXPECT_EQ(doc["nameSources"], ordered::parse(R"([{"source":"lump","name":"DEHACKED","index":0}])"));
    const std::vector<std::string> keys = keysOf(doc["maps"][0]);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 3),
              (std::vector<std::string>{"map", "title", "format"}));
    EXPECT_EQ(doc["maps"][0]["title"], "MAP01: Entryway");
    // The par member is absent, not null: talmorix shows no par times in any of its forms.
    EXPECT_FALSE(doc["maps"][0].contains("par"));
    EXPECT_TRUE(doc["maps"][2]["title"].is_null());

    const auto rows = parseCsv(talmorixRun(namedWad(), {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    // The header and one row for each secret sector, of which each of the three maps has one.
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[0], (CsvRow{"wad", "map", "title", "format", "sector", "special", "x", "y", "error"}));
    // Sector 0 with special 9 is the secret; the x, y and error cells stay empty.
    EXPECT_EQ((*rows)[1], (CsvRow{"r.wad", "MAP01", "MAP01: Entryway", "doom", "0", "9", "", "", ""}));
    EXPECT_EQ((*rows)[3], (CsvRow{"r.wad", "MAP03", "", "doom", "0", "9", "", "", ""}));
}

// A PK3: a root dehacked entry names MAP01, the DEHACKED lump of its root
// WAD MAP02, the /X file MAP03; the maps' entries follow the title (and
// par).
Bytes namedPk3() {
    // Each source names a different map, so a title tells where it came from. The lump says
    // nothing of MAP01 or MAP03, whose titles must come from the entry and from the /X file.
    WadBuilder all;
    all.lump("DEHACKED", textLump("[STRINGS]\nHUSTR_2 = From The Root WAD\n"));
    for (const char* map : {"MAP01", "MAP02", "MAP03"}) addMap(all, map);
    return ZipBuilder()
        .entry("dehacked.txt", textLump("[STRINGS]\nHUSTR_1 = From The Entry\n\n[PARS]\npar 1 45\n"))
        .entry("all.wad", all.build())
        .build();
}

// Stored next to the archive in each run made by runWith, but it plays a part only when a switch
// names it.
const StoredFile kOutsidePatch{"n.deh", textLump("[STRINGS]\nHUSTR_3 = From Outside\n")};

// The archive is the first argument and the switches follow. The conditions let a test set how the
// file system behaves, such as the size of a read.
ProgramRun runWith(wadtest::Program program, const Bytes& file, const std::vector<std::string>& switches,
                   const RunConditions& conditions = {}) {
    std::vector<std::string> arguments = {"m.pk3"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return ProgramRun(program, arguments, {{"m.pk3", file}, kOutsidePatch}, conditions);
}

TEST(MapTitles, TheSourcesOfAPk3AndTheSlashXFileInTheirForms) {
    const ordered doc = ordered::parse(runWith(korva::runKorva, namedPk3(), {"/Ojson", "/Xn.deh"}).out);
    // The three kinds of source have different members: an entry has its name, a lump its
    // directory index and the entry of its WAD, and a file its name in capitals.
    EXPECT_EQ(doc["nameSources"], ordered::parse(R"([{"source":"entry","name":"dehacked.txt"},
        {"source":"lump","name":"DEHACKED","index":0,"entry":"all.wad"},{"source":"file","name":"N.DEH"}])"));
    // The patches are the same three.
    EXPECT_EQ(doc["patches"], doc["nameSources"]);
    const ordered& maps = doc["maps"];
    ASSERT_EQ(maps.size(), 3u);
    const std::vector<std::string> keys = keysOf(maps[0]);
    // The entry comes between the par time and the format; a plain WAD has no such member.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
              (std::vector<std::string>{"map", "title", "par", "entry", "format"}));
    EXPECT_EQ(maps[0]["title"], "From The Entry");
    EXPECT_EQ(maps[0]["par"], 45);
    EXPECT_EQ(maps[1]["title"], "From The Root WAD");
    EXPECT_EQ(maps[2]["title"], "From Outside");
    // This is the entry that holds the map, not the source of its title: MAP03 is named by the
    // outside file but lies in all.wad.
    EXPECT_EQ(maps[2]["entry"], "all.wad");

    const auto rows = parseCsv(runWith(korva::runKorva, namedPk3(), {"/Ocsv", "/Xn.deh"}).out);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1 + 3 * 5u);
    EXPECT_EQ(CsvRow((*rows)[0].begin(), (*rows)[0].begin() + 6),
              (CsvRow{"wad", "map", "title", "par", "entry", "format"}));
    // MAP01 takes its title from one entry and its map from another, so the cell names all.wad and
    // not dehacked.txt.
    EXPECT_EQ(CsvRow((*rows)[1].begin(), (*rows)[1].begin() + 6),
              (CsvRow{"M.PK3", "MAP01", "From The Entry", "45", "all.wad", "doom"}));

    // Without /X here, as the checked row is MAP02's, which the WAD inside the archive names.
    const auto secrets = parseCsv(runWith(talmorix::runTalmorix, namedPk3(), {"/Ocsv"}).out);
    ASSERT_TRUE(secrets.has_value());
    ASSERT_EQ(secrets->size(), 4u);
    EXPECT_EQ(CsvRow((*secrets)[0].begin(), (*secrets)[0].begin() + 5),
              (CsvRow{"wad", "map", "title", "entry", "format"}));
    EXPECT_EQ(CsvRow((*secrets)[2].begin(), (*secrets)[2].begin() + 5),
              (CsvRow{"m.pk3", "MAP02", "From The Root WAD", "all.wad", "doom"}));
    const ordered secretDoc = ordered::parse(runWith(talmorix::runTalmorix, namedPk3(), {"/Ojson"}).out);
    // An archive adds two members to talmorix's document, archive and skipped; a plain WAD's has
    // neither.
    EXPECT_EQ(keysOf(secretDoc),
              (std::vector<std::string>{"wad", "rule", "archive", "nameSources", "maps", "skipped"}));
    const std::vector<std::string> secretKeys = keysOf(secretDoc["maps"][0]);
    EXPECT_EQ(std::vector<std::string>(secretKeys.begin(), secretKeys.begin() + 3),
              (std::vector<std::string>{"map", "title", "entry"}));
}

// The /X file names maps under /T too, after the file's own sources; it is
// read once, in pieces, for the patches and the names alike, and no size
// of piece changes a name.
TEST(MapTitles, TheSlashXFileIsReadOnceForPatchesAndNames) {
    const size_t size = kOutsidePatch.bytes.size();
    // A piece of one byte splits the text at each possible place, the others at some places, so a
    // parser that lost its state between pieces would change the name.
    for (const size_t chunk : {size_t{1}, size_t{7}, size_t{64}}) {
        SCOPED_TRACE(chunk);
        RunConditions conditions;
        conditions.readChunk = chunk;
        const ProgramRun r = runWith(korva::runKorva, namedPk3(), {"/T", "/Xn.deh"}, conditions);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(
            headOf(r, "Analyzing things for MAP03 of M.PK3 (all.wad)..."),
            (std::vector<std::string>{"Analyzing things for MAP03 of M.PK3 (all.wad)...", "Map name: From Outside"}));
        const auto reads = std::count(r.fs.callLog().begin(), r.fs.callLog().end(), "read n.deh");
        // One read for each started piece and one more that finds the end: 100 bytes in pieces of
        // 7 would take 15 + 1 reads. Reading the file a second time for the names would double the
        // count.
        EXPECT_EQ(static_cast<size_t>(reads), (size + chunk - 1) / chunk + 1);
    }
}

// Each dialect names a map of its own: the sources in reading order (by
// precedence, UMAPINFO first), each lump by its directory index.
TEST(MapTitles, TheSourcesInReadingOrder) {
    // The lumps are stored in the reverse of their precedence, so the expected indexes 2, 1, 0
    // show that the list does not simply follow the directory.
    WadBuilder b;
    b.lump("DEHACKED", textLump("[STRINGS]\nHUSTR_3 = Third\n"));
    b.lump("MAPINFO", textLump("map MAP02 \"Second\"\n{\n    par = 40\n}\n"));
    b.lump("UMAPINFO", textLump("MAP MAP01 { levelname = \"Entryway\" partime = 20 }\n"));
    for (const char* map : {"MAP01", "MAP02", "MAP03"}) addMap(b, map);
    const ordered doc = ordered::parse(korvaRun(b.build(), {"/Ojson"}).out);
    EXPECT_EQ(doc["nameSources"], ordered::parse(R"([{"source":"lump","name":"UMAPINFO","index":2},
        {"source":"lump","name":"MAPINFO","index":1},{"source":"lump","name":"DEHACKED","index":0}])"));
    const ordered& maps = doc["maps"];
    ASSERT_EQ(maps.size(), 3u);
    // The UMAPINFO lump gives only "Entryway"; without a label of its own the map's marker is put
    // in front.
    EXPECT_EQ(maps[0]["title"], "MAP01: Entryway");
    EXPECT_EQ(maps[0]["par"], 20);
    EXPECT_EQ(maps[1]["title"], "Second");
    EXPECT_EQ(maps[1]["par"], 40);
    EXPECT_EQ(maps[2]["title"], "Third");
    const ProgramRun text = korvaRun(b.build(), {"/T"});
    EXPECT_EQ(headOf(text, "Analyzing things for MAP01 of R.WAD..."),
              (std::vector<std::string>{"Analyzing things for MAP01 of R.WAD...", "Map name: MAP01: Entryway",
                                        "Par time: 0:20"}));
}

// A PK3's root entries are sources by their names.
TEST(MapTitles, APk3sUmapinfoEntry) {
    WadBuilder maps;
    addMap(maps, "MAP01");
    // The clear label drops the marker prefix, so the title is the bare "Entryway", unlike in the
    // test above.
    const Bytes pk3 = ZipBuilder()
                          .entry("umapinfo.txt", textLump("map map01 { levelname = \"Entryway\" label = clear }\n"))
                          .entry("maps.wad", maps.build())
                          .build();
    const ordered doc = ordered::parse(run(korva::runKorva, "m.pk3", pk3, {"/Ojson"}).out);
    EXPECT_EQ(doc["nameSources"], ordered::parse(R"([{"source":"entry","name":"umapinfo.txt"}])"));
    EXPECT_EQ(doc["maps"][0]["title"], "Entryway");
    const ordered secrets = ordered::parse(run(talmorix::runTalmorix, "m.pk3", pk3, {"/Ojson"}).out);
    // Both programs must list the sources alike, so korva's list serves as the expected value.
    EXPECT_EQ(secrets["nameSources"], doc["nameSources"]);
    EXPECT_EQ(secrets["maps"][0]["title"], "Entryway");
}

// With /M the document lists the sources of the chosen map alone.
TEST(MapTitles, TheChosenMapsSourcesAlone) {
    // All three sources are present and would be listed without /M; only the one that names MAP02
    // remains.
    const ordered doc = ordered::parse(runWith(korva::runKorva, namedPk3(), {"/Ojson", "/Xn.deh", "/Mmap02"}).out);
    EXPECT_EQ(doc["nameSources"],
              ordered::parse(R"([{"source":"lump","name":"DEHACKED","index":0,"entry":"all.wad"}])"));
    const ordered outside = ordered::parse(runWith(korva::runKorva, namedPk3(), {"/Ojson", "/Xn.deh", "/Mmap03"}).out);
    EXPECT_EQ(outside["nameSources"], ordered::parse(R"([{"source":"file","name":"N.DEH"}])"));
    // A map that no source names lists none.
    const ordered none = ordered::parse(korvaRun(namedWad(), {"/Ojson", "/Mmap04"}).out);
    // The file has a source, but it names neither MAP04 nor is there such a map, so the list is
    // empty.
    EXPECT_EQ(none["nameSources"], ordered::array());
}

// /X alone applies no patch: the /X file is no source either.
TEST(MapTitles, SlashXAloneAddsNoSource) {
    // The outside file is there, but the bare switch does not name it.
    const ordered doc = ordered::parse(runWith(korva::runKorva, namedPk3(), {"/Ojson", "/X"}).out);
    EXPECT_EQ(doc["patches"], ordered::array());
    // The archive's own sources may still be listed; only one of kind file would be wrong.
    for (const ordered& source : doc["nameSources"]) EXPECT_NE(source["source"], "file");
    // MAP03 is named by the outside file alone, so its missing title confirms that the file was
    // not used.
    EXPECT_TRUE(doc["maps"][2]["title"].is_null());
}

// A MAPINFO lump, the directory's first entry, claims more bytes than the
// file holds.
Bytes wadWithASourcePastTheEnd() {
    WadBuilder b;
    b.lump("MAPINFO", textLump("map MAP01 \"Entryway\"\n"));
    addMap(b, "MAP01");
    Bytes wad = b.build();
    // Bytes 8 to 11 of a WAD's header hold the directory's offset, lowest byte first.
    const size_t directory = static_cast<size_t>(wad[8] | wad[9] << 8 | wad[10] << 16 | wad[11] << 24);
    // A directory entry is the lump's offset in four bytes, its size in four and its name in
    // eight. Bytes 4 to 7 of the first entry are thus MAPINFO's size, which becomes 0x0FFFFFFF,
    // about 268 million bytes. MAPINFO must stay the first lump added, or another lump is changed.
    wad[directory + 4] = 0xFF;
    wad[directory + 5] = 0xFF;
    wad[directory + 6] = 0xFF;
    wad[directory + 7] = 0x0F;
    return wad;
}

// A program with a switch that makes it show names, and hence read the sources.
struct FailureCase {
    const char* label;
    Program program;
    std::vector<std::string> switches;
};

class SourcePastTheEndTest : public testing::TestWithParam<FailureCase> {};

// Where names show, the source is read and fails right after the count
// line, before its empty line.
TEST_P(SourcePastTheEndTest, FailsRightAfterTheCountLine) {
    const ProgramRun r = run(GetParam().program, "r.wad", wadWithASourcePastTheEnd(), GetParam().switches);
    EXPECT_EQ(r.status, 100);
    // Needed before the line ahead of the last is read below.
    ASSERT_GE(r.lines.size(), 2u);
    // Both programs must report the same place, as one expected line serves the two cases.
    EXPECT_EQ(lastLine(r.lines), "Runtime error 100 at 0001:0008.");
    // The four lumps are MAPINFO, MAP01, THINGS and SECTORS. That the count comes directly before
    // the error shows that no empty line or map heading was printed between them.
    EXPECT_EQ(r.lines[r.lines.size() - 2], "Number of lumps: 4");
}

INSTANTIATE_TEST_SUITE_P(Programs, SourcePastTheEndTest,
                         testing::Values(FailureCase{"korvaT", korva::runKorva, {"/T"}},
                                         FailureCase{"talmorixW", talmorix::runTalmorix, {"/W"}}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

TEST(MapTitles, ASourcePastTheEndIsNotReadWhereNamesDoNotShow) {
    // The lump is as broken as before, so a status of 0 shows that a run without names leaves it
    // alone.
    EXPECT_EQ(korvaRun(wadWithASourcePastTheEnd(), {}).status, 0);
    EXPECT_EQ(talmorixRun(wadWithASourcePastTheEnd(), {}).status, 0);
    // In JSON the failure follows the document's start.
    const ProgramRun json = korvaRun(wadWithASourcePastTheEnd(), {"/Ojson"});
    // Checked through the status and the error stream, because the document breaks off and cannot
    // be parsed as a whole.
    EXPECT_EQ(json.status, 100);
    EXPECT_TRUE(startsWith(json.err, "Runtime error 100 at ")) << json.err;
}

// With /M only the chosen map is shown, with its own name.
TEST(MapTitles, TheMapFilterKeepsTheChosenMapsName) {
    const ordered doc = ordered::parse(korvaRun(namedWad(), {"/Ojson", "/Mmap02"}).out);
    // The chosen map is then at index 0 of the list, not at its place in the file.
    ASSERT_EQ(doc["maps"].size(), 1u);
    EXPECT_EQ(doc["maps"][0]["title"], "Underhalls");
    const ProgramRun text = korvaRun(namedWad(), {"/T", "/Mmap03"});
    // MAP03 has only a par time, so the filter must not lend it a name from the maps that were
    // passed over.
    EXPECT_EQ(headOf(text, "Analyzing things for MAP03 of R.WAD..."),
              (std::vector<std::string>{"Analyzing things for MAP03 of R.WAD...", "Par time: 1:15"}));
}

}  // namespace
