// korva's tables for wiki pages (/Owiki, /Omarkdown), read back and held
// against the JSON of the same maps.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "korva/Korva.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

// Runs korva on one WAD of three maps and compares its wiki and Markdown tables cell by cell with
// figures from korva's own JSON. The JSON run uses the same rule and supplies the expected rows;
// the totals are added up from those rows, and both tables are split back into cells. The third
// map holds broken UDMF, so a table also has to show a message row and leave that map out of the
// sums. A last run checks where the message for a bad file goes.
const Runner korvaRun{korva::runKorva, "r.wad"};

// The cells of a table row: the text between the separators, trimmed.
std::vector<std::string> cells(std::string row, const std::string& separator) {
    // The text behind the last separator is a cell too, so n separators give n + 1 cells, and
    // empty cells are kept: split at " || ", "MAP01 ||  || 3" gives "MAP01", "" and "3".
    std::vector<std::string> found;
    for (size_t at = 0;;) {
        const size_t next = row.find(separator, at);
        std::string cell = row.substr(at, next == std::string::npos ? std::string::npos : next - at);
        while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        found.push_back(cell);
        if (next == std::string::npos) return found;
        at = next + separator.size();
    }
}

TEST(WikiTables, ReadBackAsTheJson) {
    const Bytes wad =
        WadBuilder()
            .marker("MAP01")
            .lump("THINGS",
                  thingsLump({{0, 0, 0, 3001, 7}, {0, 0, 0, 3004, 3}, {0, 0, 0, 2014, 1}, {0, 0, 0, 3001, 7 | 128}}))
            .lump("SECTORS", sectorsLump({9, 128}))
            .marker("MAP02")
            .lump("TEXTMAP", textLump("thing { type = 3001; skill1 = true; skill4 = true; single = true; }"
                                      "sector { special = 9; }"))
            .lump("ENDMAP")
            .marker("MAP03")
            .lump("TEXTMAP", textLump("thing { ("))
            .lump("ENDMAP")
            .build();
    const json doc = json::parse(korvaRun(wad, {"/Ojson", "/Cboom"}).out);
    const std::vector<int> skills = {1, 3, 4};
    const auto expected = [&](size_t map) {
        // The Name column: the map has no name.
        std::vector<std::string> row = {doc["maps"][map]["map"].get<std::string>(), ""};
        // The columns go skill by skill, each with kills, items and secrets, so 3 x 3 figures
        // follow the two text cells and make 11. The JSON array starts with skill 1, hence s - 1.
        for (const int s : skills)
            for (const char* key : {"kills", "items", "secrets"})
                row.push_back(std::to_string(doc["maps"][map]["skills"][s - 1][key].get<int>()));
        return row;
    };
    std::vector<std::string> totals = {"Total", ""};
    for (size_t c = 2; c < 11; ++c) {
        int sum = 0;
        // Only the first two maps have figures to add. In column 2, the kills of skill 1, MAP01
        // brings 3 (boom counts the thing with flag 128 as well) and MAP02 brings 1, so the total
        // is 4.
        for (size_t m = 0; m < 2; ++m) sum += std::stoi(expected(m)[c]);
        totals.push_back(std::to_string(sum));
    }

    const ProgramRun wiki = korvaRun(wad, {"/Owiki", "/Cboom"});
    EXPECT_EQ(wiki.status, 0);
    const auto lines = wiki.lines;
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines.front(), "{| class=\"wikitable sortable\"");
    EXPECT_EQ(lines.back(), "|}");
    EXPECT_EQ(cells(lines[1].substr(2), " !! ").size(), 11u);
    for (const size_t map : {size_t{0}, size_t{1}}) {
        EXPECT_EQ(lines[2 + 2 * map], "|-");
        EXPECT_EQ(cells(lines[3 + 2 * map].substr(2), " || "), expected(map));
    }
    EXPECT_EQ(lines[7], "| MAP03 ||  || colspan=\"9\" | The TEXTMAP of MAP03 is not valid UDMF (line 1).");
    EXPECT_EQ(lines[8], "|-");
    EXPECT_EQ(cells(lines[9].substr(2), " !! "), totals);

    const ProgramRun markdown = korvaRun(wad, {"/Omarkdown", "/Cboom"});
    const auto rows = markdown.lines;
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
    for (const size_t map : {size_t{0}, size_t{1}}) {
        // A Markdown row has a bar at each end as well; left in place, they would add an empty
        // cell on both sides.
        auto row = cells(rows[2 + map].substr(1, rows[2 + map].size() - 2), "|");
        EXPECT_EQ(row, expected(map));
    }
    auto last = cells(rows[5].substr(1, rows[5].size() - 2), "|");
    last[0] = "Total";
    EXPECT_EQ(rows[5].substr(0, 12), "| **Total** ");
    EXPECT_EQ(last.size(), totals.size());
    for (size_t c = 1; c < totals.size(); ++c) EXPECT_EQ(last[c], totals[c]);
    // The messages as for JSON and CSV: on standard error.
    const ProgramRun bad(korva::runKorva, {"bad.wad", "/Omarkdown"}, {{"bad.wad", {'W', 'A', 'D', '2', 0, 0, 0, 0}}});
    EXPECT_EQ(bad.status, 3);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, crlf({"File BAD.WAD is not a valid WAD file."}));
}

}  // namespace
