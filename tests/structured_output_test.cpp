// korva's skill levels (/L) and structured output (/O json, /O csv), with
// the documents read back by real parsers and held against the text
// reports of the same maps; the courtesy switches of both programs.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Csv.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;
using nlohmann::json;

namespace {

// Each call stores the given WAD under the name m.wad and runs korva on it with the given
// switches. The reports show that name in capitals, which is why valueOf and the document tests
// look for M.WAD.
const Runner korvaRun{korva::runKorva, "m.wad"};

const std::string kBanner = "KORVA 1.0 - things analyzer for DOOM WAD files";

// One thing per skill group, the same in every format: an imp on skills 1
// and 2, a sergeant on 3, a trooper on 4 and 5, a demon and a clip on all.
// The UDMF map adds a cacodemon on skill 5 alone.
Bytes doomMap() {
    // The last number of each thing holds the skill bits: 1 for skills 1 and 2, 2 for skill 3, 4
    // for skills 4 and 5, so 7 is all of them. Only the trooper (3004) has a position other than
    // 0,0, and it is third, so the /F3004 tests expect index 2 with x 10 and y 20.
    return thingsLump(
        {{0, 0, 0, 3001, 1}, {0, 0, 0, 9, 2}, {10, 20, 0, 3004, 4}, {0, 0, 0, 3002, 7}, {0, 0, 0, 2007, 7}});
}

Bytes hexenMap() {
    // The low three bits are the skill bits of doomMap; 0x100 is Hexen's flag for single-player
    // games, the counterpart of single = true in the UDMF map.
    return hexenThingsLump(
        {{0, 0, 3001, 0x101}, {0, 0, 9, 0x102}, {10, 20, 3004, 0x104}, {0, 0, 3002, 0x107}, {0, 0, 2007, 0x107}});
}

// The things stand in the same order as in doomMap, so the trooper keeps index 2. Its x of 10.5 is
// deliberate: the document is expected to list it as 10.
const std::string kUdmfMap =
    "namespace = \"zdoom\";\n"
    "thing { type = 3001; skill1 = true; skill2 = true; single = true; }\n"
    "thing { type = 9; skill3 = true; single = true; }\n"
    "thing { type = 3004; x = 10.5; y = 20; skill4 = true; skill5 = true; single = true; }\n"
    "thing { type = 3002; skill1 = true; skill2 = true; skill3 = true; skill4 = true; skill5 = true; single = true; }\n"
    "thing { type = 2007; skill1 = true; skill2 = true; skill3 = true; skill4 = true; skill5 = true; single = true; }\n"
    "thing { type = 3005; skill5 = true; single = true; }\n";

Bytes threeFormats() {
    // The lumps beside the things decide the format: BEHAVIOR makes MAP02 a Hexen map and TEXTMAP
    // makes MAP03 a UDMF one. Markers count as lumps too, so the directory has 9 entries, the
    // number the JSON test expects. Adding a lump here means changing that number.
    return WadBuilder()
        .marker("MAP01")
        .lump("THINGS", doomMap())
        .lump("SECTORS", sectorsLump({0}))
        .marker("MAP02")
        .lump("THINGS", hexenMap())
        .lump("BEHAVIOR", Bytes(8, 0))
        .marker("MAP03")
        .lump("TEXTMAP", textLump(kUdmfMap))
        .lump("ENDMAP")
        .build();
}

// The value of the text report's line that starts with the label, in the
// report of the map.
std::string valueOf(const std::vector<std::string>& lines, const std::string& map, const std::string& label) {
    // Stays false until the heading of the wanted map is met, so lines ahead of the first map are
    // never matched.
    bool inMap = false;
    for (const std::string& line : lines) {
        // Every map heading sets the flag anew, so the heading of the next map switches it off and
        // a label there is not taken for this map's.
        if (startsWith(line, "Analyzing things for ")) inMap = line == "Analyzing things for " + map + " of M.WAD...";
        if (inMap && startsWith(line, label)) return line.substr(label.size());
    }
    // A label the map's report lacks gives an empty string, which textFigures reads as a count of
    // zero.
    return "";
}

// ---- /L ----

struct SkillCase {
    std::string map;
    std::vector<std::string> switches;
    int monsters;
    int strength;
    int bullets;
    int ammoDamage;
};

// Each SkillCase becomes a test of its own, with the figures expected in one map's section of the
// report.
class SkillLevelTest : public testing::TestWithParam<SkillCase> {};

TEST_P(SkillLevelTest, CountsTheThingsOfTheSkillAndDoublesAmmoOnOneAndFive) {
    const SkillCase& c = GetParam();
    // The detail level goes first and the case's switches follow in their own order, which matters
    // for the cases where several /L compete.
    std::vector<std::string> switches = {"/D3"};
    switches.insert(switches.end(), c.switches.begin(), c.switches.end());
    const ProgramRun r = korvaRun(threeFormats(), switches);
    ASSERT_EQ(r.status, 0);
    const auto lines = r.lines;
    EXPECT_EQ(valueOf(lines, c.map, "Total number of monsters on the map: "), std::to_string(c.monsters));
    EXPECT_EQ(valueOf(lines, c.map, "Total monster strength: "), std::to_string(c.strength));
    EXPECT_EQ(valueOf(lines, c.map, "Bullets:                "), std::to_string(c.bullets));
    EXPECT_EQ(valueOf(lines, c.map, "Total ammo damage:      "), std::to_string(c.ammoDamage));
}

std::vector<SkillCase> skillCases() {
    std::vector<SkillCase> cases;
    // The list holds C strings, so each round builds a std::string from one; the comparisons with
    // "MAP03" below then compare text and not pointers.
    for (const std::string map : {"MAP01", "MAP02", "MAP03"}) {
        // An imp (6) or a sergeant (3) or a trooper (2), and a demon (14);
        // a clip (10) and the trooper's drop (5); 50 from the start.
        cases.push_back({map, {"/L1"}, 2, 20, 20, 70});
        // Imp 6 and demon 14 make 20; the clip's 10 bullets and the 50 from the start make 60.
        // With /L1 the same clip counts as 20, hence 70.
        cases.push_back({map, {"/L2"}, 2, 20, 10, 60});
        // Sergeant 3 and demon 14 make 17. The bullets are the clip's alone, so the ammo damage is
        // again 60.
        cases.push_back({map, {"/L3"}, 2, 17, 10, 60});
        // Trooper 2 and demon 14 make 16; the clip's 10 and the 5 dropped by the trooper make 15
        // bullets, and with the starting 50 a damage of 65.
        cases.push_back({map, {"/L4"}, 2, 16, 15, 65});
        // /S counts every thing and doubles nothing, whatever /L says.
        const int all = map == "MAP03" ? 5 : 4;
        // Imp 6, sergeant 3, trooper 2 and demon 14 make 25; the cacodemon of the UDMF map adds
        // 36, which gives 61.
        const int allStrength = map == "MAP03" ? 61 : 25;
        cases.push_back({map, {"/L1", "/S"}, all, allStrength, 15, 65});
        // The two /S cases put it after and before the /L, to show that their order does not
        // matter. Bullets stay at 15 although /L1 and /L5 alone would double them.
        cases.push_back({map, {"/S", "/L5"}, all, allStrength, 15, 65});
        // The last valid /L wins; /L0, /L6 and /Lx change nothing.
        cases.push_back({map, {"/L2", "/L0", "/L6", "/Lx"}, 2, 20, 10, 60});
        // The figures are those of /L3: the value is hexadecimal, and 3 is the low byte of $FF03.
        cases.push_back({map, {"/L$FF03"}, 2, 17, 10, 60});
    }
    // DOOM and Hexen: /L5 is /L4 with the ammunition doubled, and no /L is /L4.
    for (const std::string map : {"MAP01", "MAP02"}) {
        // The 15 bullets of /L4 become 30, and 30 with the starting 50 gives 80; the starting part
        // is not doubled.
        cases.push_back({map, {"/L5"}, 2, 16, 30, 80});
        cases.push_back({map, {}, 2, 16, 15, 65});
    }
    // UDMF: skill 5 has the cacodemon (36); no /L counts skill4 or skill5.
    cases.push_back({"MAP03", {"/L5"}, 3, 52, 30, 80});
    // Trooper 2, demon 14 and cacodemon 36 make 52, as with /L5, but the 15 bullets are not
    // doubled. A thing on skill 5 alone is thus counted without /L, which /L4 would leave out.
    cases.push_back({"MAP03", {}, 3, 52, 15, 65});
    return cases;
}

// The tests are numbered by their place in the vector, so a case put in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Levels, SkillLevelTest, testing::ValuesIn(skillCases()));

// ---- JSON and CSV against the text reports ----

json parseJson(const std::string& text) {
    // The checks are EXPECT because an ASSERT returns without a value and so cannot be used in a
    // function that returns the document.
    EXPECT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass
    // as less than 0x80.
    for (const char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "the document is ASCII";
    // The line end checked above is white space to the parser. Malformed text throws, which fails
    // the calling test.
    return json::parse(text);
}

// The count lines of a /D5 report: label to slot name.
const std::map<std::string, std::string> kCountLabels = {
    {"Troopers", "Troopers"},
    {"Sergeants", "Sergeants"},
    {"Imps", "Imps"},
    {"Demons", "Demons"},
    {"Cacodemons", "Cacodemons"},
    {"Bullet Clips", "BulletClips"},
    {"Lost Souls", "LostSouls"},
    {"Pain Elementals", "PainElementals"},
    {"Shotguns", "Shotguns"},
    {"Berserk Packs", "BerserkPacks"},
    {"Stimpaks", "Stimpaks"},
    {"Blue Keys", "BlueKeys"},
};

// The text report's figures of a map at /D5 /Lskill, by JSON key.
std::map<std::string, std::string> textFigures(const Bytes& wad, const std::string& map, int skill,
                                               const std::vector<std::string>& more = {}) {
    // The detail level is 5 because the lines of the single counts are wanted too. The switches in
    // more must be those of the document under comparison, or the figures differ for that reason
    // alone.
    std::vector<std::string> switches = {"/D5", "/L" + std::to_string(skill)};
    switches.insert(switches.end(), more.begin(), more.end());
    const auto lines = korvaRun(wad, switches).lines;
    // The labels include their padding, so what valueOf returns is the bare number and can be
    // compared as text.
    const std::vector<std::pair<std::string, std::string>> labels = {
        {"monsters", "Total number of monsters on the map: "},
        {"monsterStrength", "Total monster strength: "},
        {"ammoDamage", "Total ammo damage:      "},
        {"health", "Total health:           "},
        {"armor", "Total armor:            "},
        {"bullets", "Bullets:                "},
        {"shells", "Shells:                 "},
        {"rockets", "Rockets:                "},
        {"cells", "Cells:                  "},
        {"hitpointsPerHealth", "Hitpoints/Health ratio: "},
        {"hitpointsPerAmmo", "Hitpoints/Ammo ratio:   "},
    };
    std::map<std::string, std::string> figures;
    // A missing label leaves an empty figure here. As jsonText never returns an empty string, the
    // comparison then fails instead of passing unnoticed.
    for (const auto& [key, label] : labels) figures[key] = valueOf(lines, map, label);
    for (const auto& [label, slot] : kCountLabels) {
        const std::string value = valueOf(lines, map, label + ":");
        // The report has no line for a count of zero while the document holds 0, so an empty value
        // becomes "0". For the others stoi skips the blanks in front and stops at the first
        // character that is no digit, which leaves the plain number.
        figures["counts." + slot] = value.empty() ? "0" : std::to_string(std::stoi(value));
    }
    return figures;
}

// Writes a JSON value as the text report would, so that both sides can be compared as strings.
std::string jsonText(const json& value) {
    // JSON has no infinity, so a ratio without a finite value is null in the document and the word
    // in the text report and the CSV.
    if (value.is_null()) return "infinite";
    if (value.is_number_float()) {
        char text[32];
        // Ratios are compared at five decimals, the precision of the report: 1.5 becomes 1.50000.
        std::snprintf(text, sizeof text, "%.5f", value.get<double>());
        return text;
    }
    // Meant for whole numbers, which come out as their digits; a string would keep its quotes.
    return value.dump();
}

// The parameter is the list of switches added to the document run and, for the JSON test, to the
// text runs it is held against.
class DocumentTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(DocumentTest, JsonHoldsEverySkillAsTheTextReportsDo) {
    const Bytes wad = threeFormats();
    std::vector<std::string> switches = {"/Ojson"};
    switches.insert(switches.end(), GetParam().begin(), GetParam().end());
    // One run gives the figures of all five skills, while the text side needs a run of korva for
    // each map and skill, 15 for each parameter.
    const ProgramRun r = korvaRun(wad, switches);
    ASSERT_EQ(r.status, 0);
    const json doc = parseJson(r.out);
    EXPECT_EQ(doc["wad"], "M.WAD");
    EXPECT_EQ(doc["lumps"], 9);
    ASSERT_EQ(doc["maps"].size(), 3u);
    const std::vector<std::string> formats = {"doom", "hexen", "udmf"};
    for (size_t m = 0; m < 3; ++m) {
        const json& entry = doc["maps"][m];
        const std::string map = "MAP0" + std::to_string(m + 1);
        SCOPED_TRACE(map);
        EXPECT_EQ(entry["map"], map);
        EXPECT_EQ(entry["format"], formats[m]);
        // The sixth record of the UDMF map is its cacodemon. Records are counted whatever their
        // skill.
        EXPECT_EQ(entry["records"], m == 2 ? 6 : 5);
        EXPECT_FALSE(entry.contains("error"));
        // An ASSERT, since the loop below indexes the five entries without a check of its own.
        ASSERT_EQ(entry["skills"].size(), 5u);
        for (int s = 1; s <= 5; ++s) {
            SCOPED_TRACE("skill " + std::to_string(s));
            const json& skill = entry["skills"][s - 1];
            EXPECT_EQ(skill["skill"], s);
            EXPECT_EQ(skill["counts"].size(), 54u);
            for (const auto& [key, value] : textFigures(wad, map, s, GetParam())) {
                // The prefix "counts." has 7 characters, so "counts.Imps" is looked up as Imps
                // inside counts, and a key without it, such as "armor", in the skill itself.
                const json& field = key.rfind("counts.", 0) == 0 ? skill["counts"][key.substr(7)] : skill[key];
                EXPECT_EQ(jsonText(field), value) << key;
            }
        }
    }
}

TEST_P(DocumentTest, CsvHoldsTheSameAsTheJson) {
    const Bytes wad = threeFormats();
    std::vector<std::string> switches = {"/Ocsv"};
    switches.insert(switches.end(), GetParam().begin(), GetParam().end());
    const ProgramRun csvRun = korvaRun(wad, switches);
    // The format must stay the first element, as this line replaces it and keeps the remaining
    // switches for the JSON run.
    switches[0] = "/Ojson";
    const json doc = parseJson(korvaRun(wad, switches).out);
    ASSERT_EQ(csvRun.status, 0);
    const auto rows = parseCsv(csvRun.out);
    ASSERT_TRUE(rows.has_value());
    // A header and one row for each of the five skills of the three maps: 16 rows.
    ASSERT_EQ(rows->size(), 1 + 3 * 5u);
    const CsvRow& header = rows->front();
    // Columns 0 to 15 hold the names and figures, 16 to 18 kills, items and secrets, 19 to 72 the
    // 54 counts and 73 the error. The loops below rely on these bounds.
    ASSERT_EQ(header.size(), 16 + 3 + 54 + 1u);
    EXPECT_EQ(header[0], "wad");
    EXPECT_EQ(header[16], "kills");
    EXPECT_EQ(header[19], "BulletBoxes");
    EXPECT_EQ(header[73], "error");
    // The CSV and the JSON spell their figures differently, so the names are mapped. Kills, items
    // and secrets are not among textFigures, so they are compared between the two documents only.
    const std::map<std::string, std::string> columns = {{"monsters", "monsters"},
                                                        {"monster_strength", "monsterStrength"},
                                                        {"ammo_damage", "ammoDamage"},
                                                        {"health", "health"},
                                                        {"armor", "armor"},
                                                        {"bullets", "bullets"},
                                                        {"shells", "shells"},
                                                        {"rockets", "rockets"},
                                                        {"cells", "cells"},
                                                        {"hitpoints_per_health", "hitpointsPerHealth"},
                                                        {"hitpoints_per_ammo", "hitpointsPerAmmo"},
                                                        {"kills", "kills"},
                                                        {"items", "items"},
                                                        {"secrets", "secrets"}};
    for (size_t row = 1; row < rows->size(); ++row) {
        const CsvRow& fields = (*rows)[row];
        ASSERT_EQ(fields.size(), header.size());
        // Rows run through the skills of one map before the next. Row 7, for example, gives 6 / 5
        // = 1 and 6 % 5 = 1: the second map at skill 2.
        const json& entry = doc["maps"][(row - 1) / 5];
        const json& skill = entry["skills"][(row - 1) % 5];
        EXPECT_EQ(fields[0], "M.WAD");
        EXPECT_EQ(fields[1], entry["map"].get<std::string>());
        EXPECT_EQ(fields[2], entry["format"].get<std::string>());
        EXPECT_EQ(fields[3], std::to_string(entry["records"].get<int>()));
        EXPECT_EQ(fields[4], std::to_string(skill["skill"].get<int>()));
        // A header name without an entry in columns makes at() throw, so a renamed column fails
        // the test.
        for (size_t column = 5; column < 19; ++column)
            EXPECT_EQ(fields[column], jsonText(skill[columns.at(header[column])])) << header[column];
        // The headers of the counts are the JSON slot names themselves and need no mapping.
        for (size_t column = 19; column < 73; ++column)
            EXPECT_EQ(fields[column], skill["counts"][header[column]].dump()) << header[column];
        EXPECT_EQ(fields[73], "");
    }
}

// /N, /A, /I and /P apply; /S and /D do not.
INSTANTIATE_TEST_SUITE_P(Switches, DocumentTest,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/N", "/A"},
                                         std::vector<std::string>{"/I", "/P0"}));

TEST(Document, SlashSAndSlashDDoNotApply) {
    const Bytes wad = threeFormats();
    // The documents must match byte for byte. /L2 changes nothing because a document holds every
    // skill in any case.
    EXPECT_EQ(korvaRun(wad, {"/Ojson", "/S", "/D1", "/L2"}).out, korvaRun(wad, {"/Ojson"}).out);
    // The mixed case shows that neither the switch letter nor its value depends on case.
    EXPECT_EQ(korvaRun(wad, {"/ocSv", "/S"}).out, korvaRun(wad, {"/Ocsv"}).out);
}

TEST(Document, TheLastValidFormatWins) {
    const Bytes wad = threeFormats();
    const std::string text = korvaRun(wad, {}).out;
    EXPECT_EQ(korvaRun(wad, {"/Ojson", "/Otext"}).out, text);
    // An unknown format and an empty one leave the earlier json in force, instead of returning to
    // text.
    EXPECT_EQ(korvaRun(wad, {"/Ojson", "/Oxml", "/O"}).out, korvaRun(wad, {"/OJSON"}).out);
    // With no valid format at all the default, text, remains.
    EXPECT_EQ(korvaRun(wad, {"/Oxml"}).out, text);
}

TEST(Document, FoundListsThePositionsAndTheMapFilterApplies) {
    const ProgramRun r = korvaRun(threeFormats(), {"/Ojson", "/F3004", "/Mmap03"});
    const json doc = parseJson(r.out);
    ASSERT_EQ(doc["maps"].size(), 1u);
    // The index counts the map's things from 0, across all types: the trooper follows the imp and
    // the sergeant. Its x of 10.5 has lost the fraction.
    EXPECT_EQ(doc["maps"][0]["found"], json::parse(R"([{"index":2,"x":10,"y":20}])"));
    const json all = parseJson(korvaRun(threeFormats(), {"/Ojson", "/F3004"}).out);
    // Without /M all maps are listed, each with its one trooper. The coordinate check below covers
    // the Hexen record as well.
    for (const json& entry : all["maps"]) EXPECT_EQ(entry["found"].size(), 1u);
    EXPECT_EQ(all["maps"][1]["found"][0]["x"], 10);
}

TEST(Document, OptionsTellTheSwitches) {
    const json doc = parseJson(korvaRun(threeFormats(), {"/Ojson", "/N", "/A", "/I", "/P7"}).out);
    // The whole object is compared, so a new option in the document needs an entry here. /A and /I
    // turn their options off, and the rule is doom because no /C is given.
    EXPECT_EQ(doc["options"], json::parse(R"({"netgame":true,"monsterAmmo":false,"startupHealthAmmo":false,
                                              "painElementalSouls":7,"rule":"doom"})"));
}

TEST(Document, AnInvalidTextmapHasItsErrorAndNoSkills) {
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump("TEXTMAP", textLump("thing { type = 3004; }\nthing { type = 3004; }\nthing { x = 1 }"))
                          .build();
    const json doc = parseJson(korvaRun(wad, {"/Ojson", "/F3004"}).out);
    const json& entry = doc["maps"][0];
    EXPECT_EQ(entry["error"], "The TEXTMAP of MAP01 is not valid UDMF (line 3).");
    // The things read before the error still count as records and can be found, but no figures are
    // made from such a partial map.
    EXPECT_EQ(entry["records"], 2);
    EXPECT_EQ(entry["found"].size(), 2u);
    EXPECT_EQ(entry["skills"], json::array());

    const auto rows = parseCsv(korvaRun(wad, {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    // The map gets a single row in place of five, for its error would otherwise have no place in
    // the CSV.
    ASSERT_EQ(rows->size(), 2u);
    const CsvRow& row = (*rows)[1];
    ASSERT_EQ(row.size(), 74u);
    EXPECT_EQ(row[0], "M.WAD");
    EXPECT_EQ(row[1], "MAP01");
    EXPECT_EQ(row[2], "udmf");
    // Even the records column is empty here, although the JSON of the same map gives 2.
    for (size_t column = 3; column < 73; ++column) EXPECT_EQ(row[column], "") << column;
    EXPECT_EQ(row[73], "The TEXTMAP of MAP01 is not valid UDMF (line 3).");
}

TEST(Document, OddNamesAreEscaped) {
    // A quote, a comma, DEL and a UTF-8 é in the file name; bytes 1 and 0xE9
    // and a backslash in map names.
    const std::string name = "q\"u,o\x7f\xc3\xa9.wad";
    // The two maps have the same things, since only their names matter. The explicit length of 4
    // covers E, byte 1, M and 0xE9.
    const Bytes wad = WadBuilder()
                          .marker(std::string("E\x01M\xe9", 4))
                          .lump("THINGS", doomMap())
                          .marker("MAP\\,")
                          .lump("THINGS", doomMap())
                          .build();
    // korvaRun is bound to m.wad, so the general run is used to give the file its own name.
    const ProgramRun r = run(korva::runKorva, name, wad, {"/Ojson"});
    // The UTF-8 é as its code point; DEL as its byte.
    EXPECT_NE(r.out.find(R"("wad":"Q\"U,O\u007F\u00e9.WAD")"), std::string::npos) << r.out.substr(0, 80);
    const json doc = parseJson(r.out);
    // Only the ASCII letters are raised to capitals; the two bytes of the é stay as they are. The
    // field file, checked next, keeps the name as it was given.
    EXPECT_EQ(doc["wad"], "Q\"U,O\x7f\xc3\xa9.WAD");
    EXPECT_EQ(doc["file"], name);
    // The single byte 0xE9 of the map name becomes code point U+00E9, two bytes in UTF-8. Map
    // names are thus taken byte by byte, while the file name is decoded as UTF-8.
    EXPECT_EQ(doc["maps"][0]["map"], "E\x01M\xc3\xa9");
    EXPECT_EQ(doc["maps"][1]["map"], "MAP\\,");

    const auto rows = parseCsv(run(korva::runKorva, name, wad, {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 11u);
    EXPECT_EQ((*rows)[1][0], "Q\"U,O\x7f\xc3\xa9.WAD");
    // Rows 1 to 5 belong to the first map, so row 6 is the first of the second.
    EXPECT_EQ((*rows)[6][1], "MAP\\,");
    // Looks at the raw text, as the parser hides the quoting: the field is enclosed in quotes and
    // the quote inside it is doubled.
    EXPECT_NE(run(korva::runKorva, name, wad, {"/Ocsv"}).out.find("\"Q\"\"U,O"), std::string::npos);
}

TEST(Document, AReportFileHoldsTheDocumentAlone) {
    const ProgramRun r = korvaRun(threeFormats(), {"/Ojson", "/Rr.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(parseJson(r.written("r.txt"))["maps"].size(), 3u);
    // The switches are in the opposite order here, so /R must work both before and after /O.
    const ProgramRun csv = korvaRun(threeFormats(), {"/Rr.txt", "/Ocsv"});
    EXPECT_EQ(csv.out, "");
    EXPECT_TRUE(startsWith(csv.written("r.txt"), "wad,map,format,"));
}

TEST(Document, AWadWithoutMapsIsAnEmptyDocument) {
    const Bytes wad = WadBuilder().lump("PLAYPAL", Bytes(4, 0)).build();
    EXPECT_EQ(parseJson(korvaRun(wad, {"/Ojson"}).out)["maps"], json::array());
    const auto rows = parseCsv(korvaRun(wad, {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    // The header is written even when no rows follow.
    EXPECT_EQ(rows->size(), 1u);
}

TEST(Document, TheMessagesComeWithoutTheBanner) {
    // The signature is WAD2, which korva does not accept as a WAD.
    const StoredFile bad{"bad.wad", {'W', 'A', 'D', '2', 0, 0, 0, 0}};
    // The three messages go to standard error, with a status of their own,
    // and the document stays empty.
    const ProgramRun missing(korva::runKorva, {"missing.wad", "/Ojson"}, {bad});
    // The statuses tell the messages apart: 1 for a refused report file, 2 for a missing WAD, 3
    // for a file that is no WAD.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    // This message repeats the name as typed, while the one about an invalid WAD shows it in
    // capitals.
    EXPECT_EQ(missing.err, crlf({"File missing.wad not found."}));

    const ProgramRun notWad(korva::runKorva, {"bad.wad", "/Ocsv"}, {bad});
    EXPECT_EQ(notWad.status, 3);
    EXPECT_EQ(notWad.out, "");
    EXPECT_EQ(notWad.err, crlf({"File BAD.WAD is not a valid WAD file."}));

    const ProgramRun toFile(korva::runKorva, {"bad.wad", "/Ojson", "/Rr.txt"}, {bad});
    EXPECT_EQ(toFile.status, 3);
    EXPECT_EQ(toFile.out, "");
    // The message must not end up in the report file either, where a reader would take it for part
    // of the document.
    EXPECT_EQ(toFile.fs.text("r.txt"), "");
    EXPECT_EQ(toFile.err, crlf({"File BAD.WAD is not a valid WAD file."}));

    // /R names the WAD itself. Opening it for output would destroy the input, so the run is
    // refused.
    const ProgramRun same(korva::runKorva, {"w.wad", "/Ojson", "/Rw.wad"}, {{"w.wad", threeFormats()}});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(same.err, crlf({"File w.wad is the WAD file and is not overwritten."}));

    // In text, the messages stay on standard output, with status 0.
    const ProgramRun text(korva::runKorva, {"bad.wad"}, {bad});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, crlf({kBanner, "", "File BAD.WAD is not a valid WAD file."}));
    EXPECT_EQ(text.err, "");

    // The WAD name is never read as a switch: /Ojson there is a file name.
    const ProgramRun first(korva::runKorva, {"/Ojson"});
    // The only argument is the WAD name, so the run is in text form: banner, standard output and
    // status 0 apply.
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, crlf({kBanner, "", "File /Ojson not found."}));
}

TEST(Document, AFailureLeavesThePartWrittenAndTheFailureLineOnALineOfItsOwn) {
    // The second THINGS claims 1000 bytes, while five DOOM records of 10 bytes take 50. With the
    // directory in front, that lump's data comes last in the file, so reading it runs past the
    // end.
    Bytes wad = WadBuilder()
                    .marker("MAP01")
                    .lump("THINGS", doomMap())
                    .marker("MAP02")
                    .lump("THINGS", doomMap())
                    .size(1000)
                    .directoryFirst()
                    .build();
    const ProgramRun r = korvaRun(wad, {"/Ojson"});
    EXPECT_EQ(r.status, 100);
    const auto lines = r.lines;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "Runtime error 100 at 0003:0001.");
    EXPECT_TRUE(startsWith(lines[0], "{\"wad\":\"M.WAD\""));
    // The entry of MAP02 has been begun when the read fails, so its start is in the output. The
    // text as a whole is then no complete JSON, and parseJson cannot be used here.
    EXPECT_TRUE(startsWith(lines[2], "{\"map\":\"MAP02\",\"format\":\"doom\",\"found\":["));
    const ProgramRun csv = korvaRun(wad, {"/Ocsv"});
    EXPECT_EQ(csv.status, 100);
    // The header, the five rows of MAP01 and the failure line; MAP02 leaves no row.
    EXPECT_EQ(csv.lines.size(), 1 + 5 + 1u);
}

// ---- the courtesy switches ----

const std::vector<std::string> kKorvaUsage = {
    "Usage: KORVA <wadname> [switches]",
    "",
    "<wadname>  - the name of the WAD file to analyze",
    "",
    "Switches:",
    "",
    "/Mmapname  - analyze only one map - mapname (default - all maps)",
    "/A         - ignore ammo taken from monsters",
    "/Dx        - use detail level x from 1-5 (default = 3)",
    "/Fx        - find item x and report coordinates",
    "/I         - ignore startup health and ammo",
    "/N         - take netgames only items into account too",
    "/Px        - consider pain elementals as additional x lost souls (default = 2)",
    "/Rfilename - output results into filename",
    "/S         - use all skills, not only UV/NM",
    "/U         - don't ignore ammo for weapons that aren't in the level",
};

TEST(Courtesy, HelpAndVersionWhereNoSuchFileExists) {
    std::vector<std::string> help = {kBanner, ""};
    help.insert(help.end(), kKorvaUsage.begin(), kKorvaUsage.end());
    // These lines appear in the help alone. The usage shown without arguments ends with
    // kKorvaUsage, as checked at the end of this test.
    help.insert(help.end(),
                {"", "/Lx        - use skill level x from 1-5 (default - UV/NM)",
                 "/Oformat   - write the results as text, json, csv, wiki, markdown, html or svg (default = text)",
                 "/Crule     - count secrets, kills and items as doom, boom, mbf or zdoom do (default = doom)",
                 "/T         - show the kills, items and secrets counted on each map",
                 "/Xfilename - apply DEHACKED patch filename after the WAD's own; /X alone: none",
                 "/B         - analyze every file and folder named, as one batch",
                 "/Jn        - read n files at once (default = the number of cores)"});
    const std::string talmorixBanner = "TALMORIX 1.0 - secret sector finder for DOOM WAD files";
    for (const std::string argument : {"--help", "-h", "/?"}) {
        SCOPED_TRACE(argument);
        // Help wins over the other switches: no document is written, and the report file named by
        // /R is not even created.
        const ProgramRun k(korva::runKorva, {argument, "/Ojson", "/Rr.txt"});
        EXPECT_EQ(k.status, 0);
        EXPECT_EQ(k.out, crlf(help));
        EXPECT_FALSE(k.fs.hasFile("r.txt"));
        const ProgramRun t(talmorix::runTalmorix, {argument});
        EXPECT_EQ(t.status, 0);
        EXPECT_EQ(t.out, crlf({talmorixBanner, "", "Usage: TALMORIX <wadname> [switches]", "",
                               "<wadname>  - the name of the WAD file to analyze", "[switches] - the switches below",
                               "", "/Crule     - count secrets as doom, boom, mbf or zdoom do (default = doom)",
                               "/W         - show where each secret sector is",
                               "/Oformat   - write the results as text, json or csv (default = text)",
                               "/B         - analyze every file and folder named, as one batch",
                               "/Jn        - read n files at once (default = the number of cores)"}));
    }
    const ProgramRun k(korva::runKorva, {"--version", "/D5"});
    EXPECT_EQ(k.status, 0);
    // The banner stands alone, without the empty line that follows it in the other outputs.
    EXPECT_EQ(k.out, crlf({kBanner}));
    const ProgramRun t(talmorix::runTalmorix, {"--version"});
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.out, crlf({talmorixBanner}));
    // Without arguments the usage text is today's.
    const ProgramRun none(korva::runKorva, {});
    EXPECT_EQ(none.status, 0);
    std::vector<std::string> usage = {kBanner, ""};
    usage.insert(usage.end(), kKorvaUsage.begin(), kKorvaUsage.end());
    EXPECT_EQ(none.out, crlf(usage));
}

TEST(Courtesy, AFileOfThatNameIsTheWad) {
    // An existing file takes precedence over the switch, so a WAD of that name can still be
    // analyzed.
    const ProgramRun r(korva::runKorva, {"--help"}, {{"--help", WadBuilder().build()}});
    EXPECT_EQ(r.status, 0);
    // The name is shown in capitals with .WAD added, although the file itself has no extension.
    EXPECT_EQ(r.out, crlf({kBanner, "", "WAD file used: --HELP.WAD", "Number of lumps: 0", ""}));
}

}  // namespace
