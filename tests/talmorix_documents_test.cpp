// talmorix's documents (/Ojson, /Ocsv), read back by real parsers, and
// where its messages go in each output form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "talmorix/Talmorix.h"
#include "testkit/Csv.h"
#include "testkit/GeometryMap.h"
#include "testkit/Run.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

// Checks talmorix's JSON and CSV by parsing them and comparing fields, and checks how its messages
// and exit status differ between documents and plain text. The same WAD is run once for each form,
// so that one set of secret sectors is seen in both. Two cases stand out: a secret sector without
// a position, and a TEXTMAP that breaks off after some sectors were already read.
const Runner talmorixRun{talmorix::runTalmorix, "r.wad"};

TEST(TalmorixDocuments, JsonAndCsv) {
    const GeometryMap map;
    const ProgramRun r = talmorixRun(map.build(), {"/Ojson"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(startsWith(r.out, "{"));
    EXPECT_TRUE(r.out.size() >= 2 && r.out.substr(r.out.size() - 2) == "\r\n");
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["wad"], "r.wad");
    EXPECT_EQ(doc["rule"], "doom");
    ASSERT_EQ(doc["maps"].size(), 1u);
    const json& entry = doc["maps"][0];
    EXPECT_EQ(entry["map"], "MAP01");
    EXPECT_EQ(entry["format"], "doom");
    EXPECT_EQ(entry["sectors"], 5);
    EXPECT_FALSE(entry.contains("error"));
    // Sector 2 is secret but has no point, so its coordinates are null and not 0, which would be a
    // real place. The order of the entries counts in this comparison, the order of the keys within
    // one does not.
    EXPECT_EQ(entry["secrets"], json::parse(R"([{"sector":0,"special":9,"x":32,"y":32},
        {"sector":1,"special":9,"x":96,"y":32},{"sector":2,"special":9,"x":null,"y":null},
        {"sector":3,"special":9,"x":-32,"y":-32}])"));

    const auto rows = parseCsv(talmorixRun(map.build(), {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    // A header and one row for each secret sector: the map has five sectors, four of them secret,
    // and the fifth gets no row.
    ASSERT_EQ(rows->size(), 5u);
    EXPECT_EQ((*rows)[0], (CsvRow{"wad", "map", "title", "format", "sector", "special", "x", "y", "error"}));
    EXPECT_EQ((*rows)[1], (CsvRow{"r.wad", "MAP01", "", "doom", "0", "9", "32", "32", ""}));
    // What is null in the JSON is an empty field in the CSV.
    EXPECT_EQ((*rows)[3], (CsvRow{"r.wad", "MAP01", "", "doom", "2", "9", "", "", ""}));
}

TEST(TalmorixDocuments, AnInvalidTextmapKeepsTheSecretsBeforeIt) {
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump("TEXTMAP", textLump("sector { special = 0; }\nsector { special = 9; }\n("))
                          .lump("ENDMAP")
                          .marker("MAP02")
                          .lump("THINGS")
                          .lump("SECTORS", sectorsLump({0}))
                          .build();
    const json doc = json::parse(talmorixRun(wad, {"/Ojson"}).out);
    ASSERT_EQ(doc["maps"].size(), 2u);
    EXPECT_EQ(doc["maps"][0]["error"], "The TEXTMAP of MAP01 is not valid UDMF (line 3).");
    EXPECT_EQ(doc["maps"][0]["sectors"], 2);
    EXPECT_EQ(doc["maps"][0]["secrets"].size(), 1u);
    // A map without secrets has an empty array, not null and not a missing key.
    EXPECT_EQ(doc["maps"][1]["secrets"], json::array());
    const auto rows = parseCsv(talmorixRun(wad, {"/Ocsv"}).out);
    ASSERT_TRUE(rows.has_value());
    // The header, the one secret and the error. MAP02 has no secrets and no error, so it adds no
    // row and cannot be seen in the CSV.
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[1], (CsvRow{"r.wad", "MAP01", "", "udmf", "1", "9", "", "", ""}));
    EXPECT_EQ((*rows)[2], (CsvRow{"r.wad", "MAP01", "", "udmf", "", "", "", "",
                                  "The TEXTMAP of MAP01 is not valid UDMF (line 3)."}));
    // The text: the number, then the message.
    EXPECT_EQ(secretLines(talmorixRun(wad, {"/W"})),
              (std::vector<std::string>{"1 (no lines)", "The TEXTMAP of MAP01 is not valid UDMF (line 3)."}));
}

TEST(TalmorixDocuments, TheMessagesGoToStandardError) {
    const StoredFile bad{"bad.wad", {'W', 'A', 'D', '2', 0, 0, 0, 0}};
    // The file system holds bad.wad only, so this name is not found. For a document a missing file
    // gives status 2 and an invalid one status 3, with nothing on standard output that a parser
    // could take for a result.
    const ProgramRun missing(talmorix::runTalmorix, {"missing.wad", "/Ojson"}, {bad});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, crlf({"File missing.wad not found."}));
    const ProgramRun other(talmorix::runTalmorix, {"bad.wad", "/Ocsv"}, {bad});
    EXPECT_EQ(other.status, 3);
    EXPECT_EQ(other.out, "");
    EXPECT_EQ(other.err, crlf({"File bad.wad is not a valid WAD file."}));
    // Text keeps the messages, the banner and status 0; unknown switches are ignored.
    const ProgramRun text(talmorix::runTalmorix, {"missing.wad", "/Q", "x"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out,
              crlf({"TALMORIX 1.0 - secret sector finder for DOOM WAD files", "", "File missing.wad not found."}));
}

}  // namespace
