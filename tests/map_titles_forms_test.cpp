// The names and par times of the maps in korva's tables, atlas and picture
// files: the Name column always, the Par column when a map of the table has
// a par time, the atlas's headings and summary, the pictures' titles; and a
// name's bytes in every form, escaped as the form escapes, bytes that are
// not UTF-8 as the characters of their values.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>
#include <utility>

#include "frame/MapTitles.h"
#include "frame/TextEscape.h"
#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Csv.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

// Binds the program and the file name, so that each test gives only the bytes and the switches.
const Runner korvaRun{korva::runKorva, "r.wad"};

// A square room of 64 units with an imp, under the marker name.
void addRoom(WadBuilder& b, const std::string& name) {
    // The four lines close the square and share sidedef 0, which faces the one sector. The
    // geometry lumps are there because the atlas and the pictures draw the map.
    b.marker(name)
        .lump("THINGS", thingsLump({{20, 20, 0, 3001, 7}}))
        .lump("LINEDEFS", linedefsLump({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}}))
        .lump("SIDEDEFS", sidedefsLump({0}))
        .lump("VERTEXES", vertexesLump({{0, 0}, {64, 0}, {64, 64}, {0, 64}}))
        .lump("SECTORS", sectorsLump({9}));
}

// MAP01 and MAP02 after a DEHACKED lump of that text.
Bytes twoRooms(const std::string& dehacked) {
    // The patch header is added here, so the cases pass only their sections; an empty text leaves
    // a patch that names nothing. The markers come after the lump, which keeps it out of the maps'
    // own lumps.
    WadBuilder b;
    b.lump("DEHACKED", textLump("Patch File for DeHackEd v3.0\n\n" + dehacked));
    addRoom(b, "MAP01");
    addRoom(b, "MAP02");
    return b.build();
}

// HUSTR_1 and HUSTR_2 name MAP01 and MAP02. The par line gives MAP02 alone 90 seconds, shown as
// 1:30, so MAP01's cell in the Par column has to stay empty.
const std::string kNamedWithPar = "[STRINGS]\nHUSTR_1 = Entryway\nHUSTR_2 = Underhalls\n\n[PARS]\npar 2 90\n";
const std::string kNamedOnly = "[STRINGS]\nHUSTR_1 = Entryway\nHUSTR_2 = Underhalls\n";

// One patch with its switches, and the headings and wiki rows expected from it. The label becomes
// part of the test's name.
struct ParCase {
    const char* label;
    std::string dehacked;
    std::vector<std::string> switches;
    std::string wikiHeading;      // up to the first figure's column
    std::string markdownHeading;  // the same
    std::vector<std::string> wikiRows;
};

class ParColumnTest : public testing::TestWithParam<ParCase> {};

TEST_P(ParColumnTest, TheTablesHaveANameColumnAndAParColumnWhenAMapHasAPar) {
    const ParCase& c = GetParam();
    // The output form stays at index 0, where the second half of the test replaces it with the
    // Markdown switch.
    std::vector<std::string> switches = {"/Owiki"};
    switches.insert(switches.end(), c.switches.begin(), c.switches.end());
    const ProgramRun wiki = korvaRun(twoRooms(c.dehacked), switches);
    ASSERT_EQ(wiki.status, 0);
    ASSERT_GE(wiki.lines.size(), 2u);
    EXPECT_TRUE(startsWith(wiki.lines[1], c.wikiHeading + " !! Kills (1-2)")) << wiki.lines[1];
    // Keeps the map rows and the total. The space after the bar matters: it leaves out the row
    // separators and the table's end, which start with a bar and another sign.
    std::vector<std::string> rows;
    for (const std::string& line : wiki.lines)
        if (startsWith(line, "| ") || startsWith(line, "! Total")) rows.push_back(line);
    EXPECT_EQ(rows, c.wikiRows);

    switches[0] = "/Omarkdown";
    const ProgramRun markdown = korvaRun(twoRooms(c.dehacked), switches);
    ASSERT_GE(markdown.lines.size(), 2u);
    EXPECT_TRUE(startsWith(markdown.lines[0], c.markdownHeading + " Kills (1-2) |")) << markdown.lines[0];
}

// The total row shows the column choice as well: after "! Total" come two empty cells when there
// is a Par column and one when there is not. The figures add up over the maps shown, so two rooms
// with one imp each give 2 and a single chosen room gives 1.
INSTANTIATE_TEST_SUITE_P(
    Tables, ParColumnTest,
    testing::Values(ParCase{"withPar",
                            kNamedWithPar,
                            {},
                            "! Map !! Name !! Par",
                            "| Map | Name | Par |",
                            {"| MAP01 || Entryway ||  || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1",
                             "| MAP02 || Underhalls || 1:30 || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1",
                             "! Total !!  !!  !! 2 !! 0 !! 2 !! 2 !! 0 !! 2 !! 2 !! 0 !! 2"}},
                    ParCase{"withoutPar",
                            kNamedOnly,
                            {},
                            "! Map !! Name",
                            "| Map | Name |",
                            {"| MAP01 || Entryway || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1",
                             "| MAP02 || Underhalls || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1",
                             "! Total !!  !! 2 !! 0 !! 2 !! 2 !! 0 !! 2 !! 2 !! 0 !! 2"}},
                    // Only the chosen map counts.
                    ParCase{"chosenMapWithoutPar",
                            kNamedWithPar,
                            {"/Mmap01"},
                            "! Map !! Name",
                            "| Map | Name |",
                            {"| MAP01 || Entryway || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1",
                             "! Total !!  !! 1 !! 0 !! 1 !! 1 !! 0 !! 1 !! 1 !! 0 !! 1"}},
                    ParCase{"chosenMapWithPar",
                            kNamedWithPar,
                            {"/Mmap02"},
                            "! Map !! Name !! Par",
                            "| Map | Name | Par |",
                            {"| MAP02 || Underhalls || 1:30 || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1",
                             "! Total !!  !!  !! 1 !! 0 !! 1 !! 1 !! 0 !! 1 !! 1 !! 0 !! 1"}},
                    ParCase{"noSource",
                            "",
                            {},
                            "! Map !! Name",
                            "| Map | Name |",
                            {"| MAP01 ||  || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1",
                             "| MAP02 ||  || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1",
                             "! Total !!  !! 2 !! 0 !! 2 !! 2 !! 0 !! 2 !! 2 !! 0 !! 2"}}),
    [](const testing::TestParamInfo<ParCase>& info) { return info.param.label; });

TEST(MapTitleForms, MarkdownRowsHoldTheNameAndPar) {
    const ProgramRun r = korvaRun(twoRooms(kNamedWithPar), {"/Omarkdown"});
    // Headings, alignment row, two maps and the total make five lines.
    ASSERT_EQ(r.lines.size(), 5u);
    // Map and Name keep the default alignment, while Par and the figures after it are aligned
    // right.
    EXPECT_TRUE(startsWith(r.lines[1], "|---|---|---:|---:|"));
    EXPECT_TRUE(startsWith(r.lines[2], "| MAP01 | Entryway |  | 1 |"));
    EXPECT_TRUE(startsWith(r.lines[3], "| MAP02 | Underhalls | 1:30 | 1 |"));
    EXPECT_TRUE(startsWith(r.lines[4], "| **Total** |  |  | 2 |"));
}

// The rows that a table with a Par column holds go out before a failure.
TEST(MapTitleForms, AFailureAfterHeldRowsLeavesThemBeforeTheFailureLine) {
    WadBuilder b;
    b.lump("DEHACKED", textLump("[STRINGS]\nHUSTR_1 = Entryway\n\n[PARS]\npar 1 30\n"));
    addRoom(b, "MAP01");
    // THINGS claims far more bytes than the file holds, so MAP01 is read in full and the failure
    // comes with MAP02.
    b.marker("MAP02").lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}})).size(0x0FFFFFF0);
    const ProgramRun r = korvaRun(b.build(), {"/Owiki"});
    // The exit status is the number of the runtime error.
    EXPECT_EQ(r.status, 100);
    ASSERT_EQ(r.lines.size(), 9u);
    EXPECT_EQ(r.lines[0], "{| class=\"wikitable sortable\"");
    // The Par column is there because MAP01 has a par time, although the table was never
    // completed.
    EXPECT_TRUE(startsWith(r.lines[1], "! Map !! Name !! Par !! "));
    EXPECT_EQ(r.lines[3], "| MAP01 || Entryway || 0:30 || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1");
    // The failed map still gets a row: its name and par cells are empty, and the message spans the
    // nine figure columns, so the row keeps the table's width.
    EXPECT_TRUE(startsWith(r.lines[5], "| MAP02 ||  ||  || colspan=\"9\" | Runtime error 100 at ")) << r.lines[5];
    // The same failure goes to the error stream too, not only into the table.
    EXPECT_TRUE(startsWith(r.err, "Runtime error 100 at ")) << r.err;
}

TEST(MapTitleForms, TheAtlasHeadsEachSectionWithTheNameAndHasANameColumn) {
    // HUSTR_3 belongs to a map that the file does not hold; the name must do no harm.
    const std::string page = korvaRun(twoRooms(kNamedOnly + "HUSTR_3 = Unused\n"), {"/Ohtml"}).out;
    EXPECT_NE(page.find("<thead><tr><th>Map</th><th>Name</th><th>Format</th><th>Kills (1-2)</th>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td class=\"text\"><a href=\"#map-MAP01\">MAP01</a></td><td class=\"text\">Entryway</td>"
                        "<td class=\"text\">doom</td>"),
              std::string::npos);
    // The total's heading spans Map, Name and Format. A further text column in the summary would
    // need a wider span.
    EXPECT_NE(page.find("<tfoot><tr><th colspan=\"3\">Total</th>"), std::string::npos);
    EXPECT_NE(page.find("<h2>Entryway</h2>"), std::string::npos);
    EXPECT_NE(page.find("<h2>Underhalls</h2>"), std::string::npos);
    EXPECT_NE(page.find("aria-label=\"Entryway\""), std::string::npos);
    // A map without a name keeps its lump name and an empty cell.
    const std::string plain = korvaRun(twoRooms("[STRINGS]\nHUSTR_2 = Underhalls\n"), {"/Ohtml"}).out;
    EXPECT_NE(plain.find("<h2>MAP01</h2>"), std::string::npos);
    EXPECT_NE(plain.find("MAP01</a></td><td class=\"text\"></td>"), std::string::npos);
}

// MAP01 has a name and MAP02 has none, so one run shows both the title and its fallback to the
// marker. The file names follow the marker in both cases, as a name may hold characters unfit for
// a path.
TEST(MapTitleForms, ThePicturesAreTitledWithTheNameAndNamedAfterTheMap) {
    const ProgramRun r = korvaRun(twoRooms("[STRINGS]\nHUSTR_1 = Entryway\n"), {"/Osvg", "/Rpics"});
    EXPECT_EQ(r.status, 0);
    const std::string named = r.written("pics/MAP01.svg");
    EXPECT_NE(named.find("<title>Entryway</title>"), std::string::npos);
    EXPECT_NE(named.find(">Entryway</text>"), std::string::npos);
    EXPECT_NE(r.written("pics/MAP02.svg").find("<title>MAP02</title>"), std::string::npos);
}

// A name with the characters that each form escapes, a byte that is not
// UTF-8 (0xE9) and a UTF-8 sequence (U+00DC).
const std::string kOddName = "Tom \"Jr\" <b>|&, caf\xE9 \xC3\x9C";
// The lone byte 0xE9 becomes C3 A9, the character of value 0xE9, while the valid pair C3 9C stays
// as it is. In the literals a space follows each run of hex escapes; a hex digit there would be
// taken into the escape.
const std::string kOddNameUtf8 = "Tom \"Jr\" <b>|&, caf\xC3\xA9 \xC3\x9C";

// HUSTR_1 gives the odd name to MAP01, so each form below is searched at its first map.
Bytes oddlyNamed() { return twoRooms("[STRINGS]\nHUSTR_1 = " + kOddName + "\n"); }

TEST(MapTitleForms, ANameIsEscapedAsEachFormEscapes) {
    // The plain text escapes nothing; only the bytes that are not UTF-8 are changed.
    const ProgramRun text = korvaRun(oddlyNamed(), {"/T"});
    EXPECT_NE(std::find(text.lines.begin(), text.lines.end(), "Map name: " + kOddNameUtf8), text.lines.end());

    // The parser rejects ill-formed UTF-8, so a raw 0xE9 in the output would already fail here.
    const nlohmann::json doc = nlohmann::json::parse(korvaRun(oddlyNamed(), {"/Ojson"}).out);
    EXPECT_EQ(doc["maps"][0]["title"], kOddNameUtf8);

    const auto rows = parseCsv(korvaRun(oddlyNamed(), {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    // Row 1 is the first after the header, and cell 2 is the title, after wad and map.
    EXPECT_EQ((*rows)[1][2], kOddNameUtf8);
    // The raw text is searched as well, since parsing hides the quoting: the cell is put in quotes
    // and each quote inside it is doubled.
    EXPECT_NE(korvaRun(oddlyNamed(), {"/Ocsv"}).out.find(",\"Tom \"\"Jr\"\" <b>|&, caf\xC3\xA9 \xC3\x9C\","),
              std::string::npos);

    // Wiki text gets a nowiki element, with the opening angle bracket, the bar and the ampersand
    // as entities. The bar matters most, as two of them would start a new cell.
    const std::string wiki = korvaRun(oddlyNamed(), {"/Owiki"}).out;
    EXPECT_NE(wiki.find("| MAP01 || <nowiki>Tom \"Jr\" &lt;b>&#124;&amp;, caf\xC3\xA9 \xC3\x9C</nowiki> || "),
              std::string::npos);
    // Markdown puts a backslash before the angle brackets and the bar; the quotes and the
    // ampersand stay.
    const std::string markdown = korvaRun(oddlyNamed(), {"/Omarkdown"}).out;
    EXPECT_NE(markdown.find("| MAP01 | Tom \"Jr\" \\<b\\>\\|&, caf\xC3\xA9 \xC3\x9C | "), std::string::npos);

    const std::string page = korvaRun(oddlyNamed(), {"/Ohtml"}).out;
    // HTML escapes quotes, both angle brackets and the ampersand, but leaves the bar, which has no
    // meaning there.
    const std::string html = "Tom &quot;Jr&quot; &lt;b&gt;|&amp;, caf\xC3\xA9 \xC3\x9C";
    EXPECT_NE(page.find("<h2>" + html + "</h2>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"text\">" + html + "</td>"), std::string::npos);

    const ProgramRun talmorixText = run(talmorix::runTalmorix, "r.wad", oddlyNamed(), {"/W"});
    EXPECT_NE(std::find(talmorixText.lines.begin(), talmorixText.lines.end(), "Map name: " + kOddNameUtf8),
              talmorixText.lines.end());
}

// Minutes are not turned into hours, so 3600 is 60:00. A negative time has its sign once, in
// front: -5 is -0:05. INT32_MIN has no positive counterpart in 32 bits; its 2147483648 seconds are
// 35791394 minutes and 8 seconds.
TEST(TitleText, ParTimesAsMinutesAndSeconds) {
    const std::vector<std::pair<int32_t, std::string>> cases = {{0, "0:00"},
                                                                {30, "0:30"},
                                                                {75, "1:15"},
                                                                {599, "9:59"},
                                                                {3600, "60:00"},
                                                                {-5, "-0:05"},
                                                                {INT32_MIN, "-35791394:08"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(wad::parText(seconds), text) << seconds;
}

TEST(TitleText, BytesThatAreNotUtf8BecomeTheCharactersOfTheirValues) {
    EXPECT_EQ(wad::utf8Text("plain"), "plain");
    EXPECT_EQ(wad::utf8Text("\xC3\x9C"), "\xC3\x9C");
    // A byte from 0x80 up becomes the two-byte sequence of the code point with its value: 0xE9
    // gives C3 A9.
    EXPECT_EQ(wad::utf8Text("\xE9"), "\xC3\xA9");
    // A sequence cut short, and a surrogate's, byte by byte.
    EXPECT_EQ(wad::utf8Text("\xE2\x82"), "\xC3\xA2\xC2\x82");
    // ED A0 80 has the shape of a three-byte sequence but encodes U+D800, which UTF-8 forbids, so
    // each of the three bytes is converted alone.
    EXPECT_EQ(wad::utf8Text("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");
    // The lengths are given because a string built from the bare literal would end at the zero
    // byte. Zero stays one byte and 0xFF becomes C3 BF, three bytes in all.
    EXPECT_EQ(wad::utf8Text(std::string("\0\xFF", 2)), std::string("\0\xC3\xBF", 3));
}

}  // namespace
