// A PK3 entry whose data proves damaged (its CRC-32 does not match) after
// its maps were read: every form of both programs shows the damage on those
// maps, which keep their figures, and the entry is not listed as skipped.
// An entry that is skipped without being read stays in the skipped list.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Csv.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

// Stated as the CRC-32 of an entry whose bytes are otherwise intact, so the maps can still be read
// and only the check at the end of the data fails. The tests hold only while no entry's data
// really has this checksum.
constexpr uint32_t kWrongCrc = 0x12345678u;
// The wording shared by the JSON, CSV and table forms. The plain text and the atlas notes use a
// sentence with the entry's name instead, so those tests spell it out themselves.
const std::string kDamaged = "the data is damaged";

// A map of some imps, a line and the sectors with these specials.
WadBuilder& addMap(WadBuilder& wad, const std::string& marker, int imps, std::vector<uint16_t> specials) {
    // The only line runs from (0, 0) to (64, 32) and its one side faces sector 0, so that sector's
    // middle is (32, 16), the position the Talmorix CSV test expects. Later sectors touch no line
    // and have no position. The builder is returned by reference so that a caller can go on to
    // build().
    return wad.marker(marker)
        .lump("THINGS", thingsLump(std::vector<Thing>(static_cast<size_t>(imps), Thing{0, 0, 0, 3001, 7})))
        .lump("LINEDEFS", linedefsLump({{0, 1, 0}}))
        .lump("SIDEDEFS", sidedefsLump({0}))
        .lump("VERTEXES", vertexesLump({{0, 0}, {64, 32}}))
        .lump("SECTORS", sectorsLump(std::move(specials)));
}

// Special 9 is on sector 0, the one the line touches, so the map has one secret sector, and it has
// a position.
Bytes oneMap(const std::string& marker, int imps) {
    WadBuilder wad;
    return addMap(wad, marker, imps, {9, 0}).build();
}

// Two maps, the second without a secret sector.
Bytes twoMaps() {
    // In MAP03 the secret is sector 1, which no line touches. The map thus has a secret without a
    // position, while MAP04 has none at all.
    WadBuilder wad;
    addMap(wad, "MAP03", 3, {0, 9});
    return addMap(wad, "MAP04", 4, {0}).build();
}

// Which of the two damaged entries is stored and which deflated.
struct DamageCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores, as GoogleTest requires.
    std::string label;
    // Zip method numbers: 0 is stored, 8 is deflated.
    uint16_t mapsMethod;  // of maps/map02.wad
    uint16_t rootMethod;  // of two.wad, at the root
};

// A whole entry, the maps/ entry and the root WAD of two maps (damaged
// unless whole), and a whole entry after them.
Bytes archive(const DamageCase& c, bool whole) {
    // The damaged and the whole archive differ only in the two stated checksums; data, methods and
    // order are the same. That is what lets the tests compare the two outputs directly.
    const auto crc = [&](const Bytes& data) { return whole ? crcOf(data) : kWrongCrc; };
    const Bytes map02 = oneMap("MAP02", 2);
    const Bytes two = twoMaps();
    // The order fixes the order of the maps in the output, MAP01 to MAP05, and the tests index by
    // it. Each map has as many imps as its number, so figures given to the wrong map would show.
    return ZipBuilder()
        .entry("maps/map01.wad", oneMap("MAP01", 1), 0)
        .entry(ZipEntry{"maps/map02.wad", map02, c.mapsMethod, 0, crc(map02)})
        .entry(ZipEntry{"two.wad", two, c.rootMethod, 0, crc(two)})
        .entry("maps/map05.wad", oneMap("MAP05", 5), 8)
        .build();
}

// Follows from archive(): MAP02 is in maps/map02.wad, MAP03 and MAP04 are in two.wad. Change both
// together.
const std::vector<std::string> kDamagedMaps = {"MAP02", "MAP03", "MAP04"};

bool isDamagedMap(const std::string& name) {
    return std::find(kDamagedMaps.begin(), kDamagedMaps.end(), name) != kDamagedMaps.end();
}

// Gives the marked name as the tables print it, such as "MAP02 (the data is damaged)".
std::string of(const std::string& text, const std::string& what) { return text + " (" + what + ")"; }

// Both archives come from the same parameter, so a difference between their outputs can only come
// from the wrong checksums, not from the compression methods.
class DamagedEntryTest : public testing::TestWithParam<DamageCase> {
protected:
    Bytes damaged() const { return archive(GetParam(), false); }
    Bytes whole() const { return archive(GetParam(), true); }
};

TEST_P(DamagedEntryTest, TheTextIsAsForTheWholeEntryWithTheDamageLines) {
    for (auto program : {korva::runKorva, talmorix::runTalmorix}) {
        const ProgramRun r = run(program, "m.pk3", damaged());
        const ProgramRun w = run(program, "m.pk3", whole());
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> withoutDamage;
        // With the damage lines taken out, the remainder must equal the whole archive's text line
        // for line, so damage may add lines but not change or drop one.
        for (const std::string& line : r.lines)
            if (!startsWith(line, "The data of ")) withoutDamage.push_back(line);
        EXPECT_EQ(withoutDamage, w.lines);
        // Each after the entry's last map, before the next entry's.
        const auto at = [&](const std::string& line) { return std::find(r.lines.begin(), r.lines.end(), line); };
        const auto map02 = at("The data of maps/map02.wad is damaged.");
        const auto two = at("The data of two.wad is damaged.");
        // Both lines must be found before they are compared: a missing second line would give the
        // end position, which lies after the first, and the order check would pass.
        ASSERT_NE(map02, r.lines.end());
        ASSERT_NE(two, r.lines.end());
        EXPECT_LT(map02, two);
    }
}

TEST_P(DamagedEntryTest, KorvaJsonKeepsTheFiguresAndGivesTheError) {
    const json doc = json::parse(run(korva::runKorva, "m.pk3", damaged(), {"/Ojson"}).out);
    const json good = json::parse(run(korva::runKorva, "m.pk3", whole(), {"/Ojson"}).out);
    ASSERT_EQ(doc["maps"].size(), 5u);
    ASSERT_EQ(good["maps"].size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // A copy that can be changed: a missing "error" then reads as null and fails the
        // expectation, where a const document must not be indexed by an absent key. Once the error
        // is erased, the remaining fields must equal those of the whole entry.
        json map = doc["maps"][i];
        const std::string name = map["map"];
        SCOPED_TRACE(name);
        if (isDamagedMap(name)) {
            EXPECT_EQ(map["error"], kDamaged);
            map.erase("error");
        } else {
            EXPECT_FALSE(map.contains("error"));
        }
        EXPECT_EQ(map, good["maps"][i]);
    }
    // An empty array is expected, not null or an absent list: the damage is already told on the
    // maps and must not be told twice.
    EXPECT_EQ(doc["skipped"], json::array());
}

TEST_P(DamagedEntryTest, KorvaJsonKeepsTheThingsFound) {
    const json doc = json::parse(run(korva::runKorva, "m.pk3", damaged(), {"/Ojson", "/F3001"}).out);
    const json good = json::parse(run(korva::runKorva, "m.pk3", whole(), {"/Ojson", "/F3001"}).out);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(doc["maps"][i]["found"], good["maps"][i]["found"]) << i;
    // Index 3 is MAP04, whose four imps are of the type 3001 that /F asks for. The fixed number
    // keeps the comparison above from passing on two empty lists.
    EXPECT_EQ(doc["maps"][3]["found"].size(), 4u);
}

TEST_P(DamagedEntryTest, KorvaCsvGivesTheErrorInEveryRowOfTheMap) {
    const auto rows = parseCsv(run(korva::runKorva, "m.pk3", damaged(), {"/Ocsv"}).out);
    const auto good = parseCsv(run(korva::runKorva, "m.pk3", whole(), {"/Ocsv"}).out);
    ASSERT_TRUE(rows && good);
    // A header, then five rows for each of the five maps: 26 rows.
    ASSERT_EQ(rows->size(), 1u + 5 * 5);
    ASSERT_EQ(rows->size(), good->size());
    EXPECT_EQ(rows->front(), good->front());
    EXPECT_EQ(rows->front().back(), "error");
    for (size_t i = 1; i < rows->size(); ++i) {
        CsvRow row = (*rows)[i];
        SCOPED_TRACE(row[1]);
        // The error is the last column and the map's name the second. Clearing the error after the
        // check makes the row comparable with the one from the whole entry.
        EXPECT_EQ(row.back(), isDamagedMap(row[1]) ? kDamaged : "");
        row.back().clear();
        EXPECT_EQ(row, (*good)[i]);
    }
}

TEST_P(DamagedEntryTest, TheTablesMarkTheRowsOfTheDamagedMaps) {
    for (const std::string form : {"/Owiki", "/Omarkdown"}) {
        SCOPED_TRACE(form);
        const std::string text = run(korva::runKorva, "m.pk3", damaged(), {form}).out;
        const std::string good = run(korva::runKorva, "m.pk3", whole(), {form}).out;
        std::string unmarked = text;
        for (const std::string& name : kDamagedMaps) {
            const std::string marked = of(name, kDamaged);
            const size_t at = unmarked.find(marked);
            // Must stop the test here, since replace() throws when given npos. Only the first mark
            // of each map is taken out, so a second one would remain and fail the comparison
            // below.
            ASSERT_NE(at, std::string::npos) << text;
            unmarked.replace(at, marked.size(), name);
        }
        // The figures, and the totals, are those of the whole entries.
        EXPECT_EQ(unmarked, good);
    }
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_P(DamagedEntryTest, TheAtlasMarksTheSummaryRowsAndTheSections) {
    const std::string page = run(korva::runKorva, "m.pk3", damaged(), {"/Ohtml"}).out;
    const std::string good = run(korva::runKorva, "m.pk3", whole(), {"/Ohtml"}).out;
    const auto lines = splitLines(page);
    for (const std::string name : {"MAP01", "MAP02", "MAP03", "MAP04", "MAP05"}) {
        SCOPED_TRACE(name);
        const auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            // The closing quote is part of the search, so the whole anchor has to match and not
            // just its beginning.
            return l.find("<a href=\"#map-" + name + "\">") != std::string::npos;
        });
        ASSERT_NE(row, lines.end());
        const auto section = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return startsWith(l, "<section ") && l.find("id=\"map-" + name + "\"") != std::string::npos;
        });
        ASSERT_NE(section, lines.end());
        // The word stands three times in a row (the class of the row, the class of the strong
        // element, the text) and three times in a section (its class, the paragraph's class, the
        // text). This gives the 6 for each damaged map, 18 in all, counted at the end.
        if (isDamagedMap(name)) {
            EXPECT_TRUE(startsWith(*row, "<tr class=\"damaged\">")) << *row;
            EXPECT_NE(row->find("<strong class=\"damaged\">the data is damaged</strong>"), std::string::npos);
            EXPECT_EQ(*section, "<section class=\"map damaged\" id=\"map-" + name + "\">");
            // The message is expected two lines below the section's opening tag, so a line added
            // between them in the atlas breaks this index.
            EXPECT_TRUE(startsWith(section[2], "<p class=\"damaged\"><strong>The data is damaged</strong>"))
                << section[2];
        } else {
            EXPECT_TRUE(startsWith(*row, "<tr><td")) << *row;
            EXPECT_EQ(*section, "<section class=\"map\" id=\"map-" + name + "\">");
            EXPECT_FALSE(startsWith(section[2], "<p class=\"damaged\">"));
        }
    }
    // The entries are not listed under the summary; the pictures are drawn.
    EXPECT_EQ(page.find("<ul class=\"notes\">"), std::string::npos);
    // Compared with the page of the whole archive, so a damaged map may neither lose its picture
    // nor gain another.
    EXPECT_EQ(occurrences(page, "<svg class=\"pic\""), occurrences(good, "<svg class=\"pic\""));
    // Three times in each row and each section of a damaged map, nowhere else.
    EXPECT_EQ(occurrences(page, "damaged"), 6u * kDamagedMaps.size());
}

TEST_P(DamagedEntryTest, TalmorixJsonKeepsTheSecretsAndGivesTheError) {
    const json doc = json::parse(run(talmorix::runTalmorix, "m.pk3", damaged(), {"/Ojson"}).out);
    const json good = json::parse(run(talmorix::runTalmorix, "m.pk3", whole(), {"/Ojson"}).out);
    ASSERT_EQ(doc["maps"].size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        json map = doc["maps"][i];
        const std::string name = map["map"];
        SCOPED_TRACE(name);
        if (isDamagedMap(name)) {
            EXPECT_EQ(map["error"], kDamaged);
            map.erase("error");
        } else {
            EXPECT_FALSE(map.contains("error"));
        }
        EXPECT_EQ(map, good["maps"][i]);
    }
    EXPECT_EQ(doc["skipped"], json::array());
}

// A damaged map without a secret sector gets a row for the error.
TEST_P(DamagedEntryTest, TalmorixCsvGivesTheErrorInTheRowsOfTheMap) {
    const auto rows = parseCsv(run(talmorix::runTalmorix, "m.pk3", damaged(), {"/Ocsv"}).out);
    ASSERT_TRUE(rows);
    // One row for each secret sector. MAP03's secret is sector 1, without lines, so x and y are
    // empty; MAP04 has no secret, so its row carries nothing but the map's identity and the error.
    const std::vector<CsvRow> expected = {
        {"wad", "map", "entry", "format", "sector", "special", "x", "y", "error"},
        {"m.pk3", "MAP01", "maps/map01.wad", "doom", "0", "9", "32", "16", ""},
        {"m.pk3", "MAP02", "maps/map02.wad", "doom", "0", "9", "32", "16", kDamaged},
        {"m.pk3", "MAP03", "two.wad", "doom", "1", "9", "", "", kDamaged},
        {"m.pk3", "MAP04", "two.wad", "doom", "", "", "", "", kDamaged},
        {"m.pk3", "MAP05", "maps/map05.wad", "doom", "0", "9", "32", "16", ""},
    };
    EXPECT_EQ(*rows, expected);
}

// The two cases swap the methods, so damage is met in stored and in deflated data, both for the
// entry with one map and for the one with two.
INSTANTIATE_TEST_SUITE_P(Entries, DamagedEntryTest,
                         testing::Values(DamageCase{"storedMapsDeflatedRoot", 0, 8},
                                         DamageCase{"deflatedMapsStoredRoot", 8, 0}),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.label; });

// Entries skipped without being read: a broken deflate stream, and an entry
// that holds no WAD (its CRC-32 wrong too).  They stay in the skipped list,
// and no map of theirs is shown.
struct UnreadCase {
    std::string label;
    ZipEntry entry;
    // In the order expected in the skipped list, with one item for each reason: an entry with two
    // reasons is listed twice.
    std::vector<std::string> reasons;
};

class UnreadEntryTest : public testing::TestWithParam<UnreadCase> {
protected:
    // The skipped entry comes first, so the tests also show that the entry after it is still read.
    Bytes pk3() const {
        return ZipBuilder().entry(GetParam().entry).entry("maps/map02.wad", oneMap("MAP02", 2)).build();
    }
};

TEST_P(UnreadEntryTest, StaysInTheSkippedList) {
    for (auto program : {korva::runKorva, talmorix::runTalmorix}) {
        const json doc = json::parse(run(program, "m.pk3", pk3(), {"/Ojson"}).out);
        ASSERT_EQ(doc["maps"].size(), 1u);
        EXPECT_FALSE(doc["maps"][0].contains("error"));
        ASSERT_EQ(doc["skipped"].size(), GetParam().reasons.size());
        for (size_t i = 0; i < GetParam().reasons.size(); ++i) {
            EXPECT_EQ(doc["skipped"][i]["entry"], GetParam().entry.name);
            EXPECT_EQ(doc["skipped"][i]["reason"], GetParam().reasons[i]);
        }
        const auto rows = parseCsv(run(program, "m.pk3", pk3(), {"/Ocsv"}).out);
        ASSERT_TRUE(rows);
        // Starts after the header. The number of rows is left open because the programs differ:
        // Korva writes five for a map, Talmorix one for each secret sector.
        for (size_t i = 1; i < rows->size(); ++i) {
            EXPECT_EQ((*rows)[i][1], "MAP02");
            EXPECT_EQ((*rows)[i].back(), "");
        }
    }
    const std::string page = run(korva::runKorva, "m.pk3", pk3(), {"/Ohtml"}).out;
    EXPECT_EQ(page.find("class=\"damaged\""), std::string::npos);
    for (const std::string& reason : GetParam().reasons) {
        // Damage has a sentence of its own, other reasons follow "Skipped". For x.wad the page
        // must hold both "Skipped x.wad: it is not a WAD file." and "The data of x.wad is
        // damaged."
        const std::string note = reason == kDamaged ? "<li>The data of " + GetParam().entry.name + " is damaged.</li>"
                                                    : "<li>Skipped " + GetParam().entry.name + ": " + reason + ".</li>";
        EXPECT_NE(page.find(note), std::string::npos) << note;
    }
}

// The second entry is forty letters "z", which cannot begin with a WAD's signature, and its
// checksum is wrong as well, hence its two reasons.
INSTANTIATE_TEST_SUITE_P(
    Entries, UnreadEntryTest,
    testing::Values(
        UnreadCase{"brokenStream", ZipEntry{"maps/x.wad", oneMap("MAP01", 1), 8, 0, {}, 100000u}, {kDamaged}},
        UnreadCase{"notAWad", ZipEntry{"x.wad", Bytes(40, 'z'), 0, 0, kWrongCrc}, {"it is not a WAD file", kDamaged}}),
    [](const testing::TestParamInfo<UnreadCase>& info) { return info.param.label; });

// A damaged entry none of whose maps /M chooses is listed as skipped; the
// chosen map of a damaged entry is marked.
TEST(DamagedEntry, OneWhoseMapsAreNotChosenIsListedAsSkipped) {
    const Bytes pk3 = archive({"stored", 0, 8}, false);
    const json other = json::parse(run(korva::runKorva, "m.pk3", pk3, {"/Ojson", "/MMAP05"}).out);
    ASSERT_EQ(other["maps"].size(), 1u);
    EXPECT_FALSE(other["maps"][0].contains("error"));
    // MAP05 is in a whole entry, so neither damaged entry has a map in the output to carry the
    // error. Both are listed instead, in the order of the archive.
    EXPECT_EQ(other["skipped"], json::parse(R"([{"entry":"maps/map02.wad","reason":"the data is damaged"},
                                                {"entry":"two.wad","reason":"the data is damaged"}])"));
    const json chosen = json::parse(run(korva::runKorva, "m.pk3", pk3, {"/Ojson", "/MMAP04"}).out);
    ASSERT_EQ(chosen["maps"].size(), 1u);
    EXPECT_EQ(chosen["maps"][0]["error"], kDamaged);
    // One chosen map is enough to keep an entry off the list: two.wad is told of on MAP04 although
    // its MAP03 was not chosen.
    EXPECT_EQ(chosen["skipped"], json::parse(R"([{"entry":"maps/map02.wad","reason":"the data is damaged"}])"));
}

// A failure while an entry is read leaves what the entry gave before it in
// the document, as it was written before the damage was known.
TEST(DamagedEntry, AFailureAfterAnEntryKeepsItsMaps) {
    ZipEntry cut{"maps/map02.wad", oneMap("MAP02", 2), 0};
    // The local header states a name of 3 characters where the entry's name has 14, which makes
    // the run fail at this entry. The whole two.wad before it has been read by then.
    cut.localNameLength = 3;
    const Bytes pk3 = ZipBuilder().entry("two.wad", twoMaps(), 8).entry(cut).build();
    const ProgramRun r = run(korva::runKorva, "m.pk3", pk3, {"/Ocsv"});
    EXPECT_EQ(r.status, 100);
    ASSERT_EQ(r.lines.size(), 1u + 2 * 5 + 1);
    EXPECT_TRUE(startsWith(r.lines[1], "M.PK3,MAP03,two.wad,doom,3,1,"));
    EXPECT_TRUE(startsWith(r.lines[6], "M.PK3,MAP04,two.wad,doom,4,1,"));
    // The failure's row names the archive but leaves map, entry and format empty, as it belongs to
    // no map.
    EXPECT_TRUE(startsWith(r.lines.back(), "M.PK3,,,")) << r.lines.back();
    EXPECT_TRUE(startsWith(r.err, "Runtime error 100 at 0007:0003.\r\n")) << r.err;
}

}  // namespace
