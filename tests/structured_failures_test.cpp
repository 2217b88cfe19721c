// A failure at each site of the README's failure table, in every form: a
// text ends with the failure line and has the reason on standard error; a
// JSON, JSON Lines or CSV document is closed validly, without the map
// being read, and carries the failure and its reason, which go to standard
// error too; a report file is closed the same way.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Csv.h"
#include "testkit/GeometryMap.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using json = nlohmann::json;
using namespace wadtest;

namespace {

// A file that fails at a site, as each program meets it.
struct SiteCase {
    std::string label;
    std::string path;
    Bytes file;
    // An empty site also takes korva out of the tests for this case, as sidesOf then makes no Side
    // for it.
    std::string korvaSite;     // "" where korva reads the file whole
    std::string talmorixSite;  // the same for talmorix
    // Starts with a lower-case letter and has no full stop, since reasonLine adds the stop and
    // sentence also raises the first letter.
    std::string reason;
    std::string map;                  // the map being read, which is left out; "" for none
    // The default holds even for m.pk3 when the end record or the central directory is bad; the
    // cases that fail later, at an entry, expect M.PK3. talmorix is expected to print the path as
    // given.
    std::string korvaName = "M.WAD";  // the file's name in korva's output
};

// Adds a whole map to whatever the caller has put into the builder, so lumps and header values set
// before the call stay in front of it.
Bytes mapWad(WadBuilder& builder) {
    return builder.marker("MAP01")
        .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
        .lump("SECTORS", sectorsLump({9}))
        .build();
}

// Two maps, the second one's lump (named) claiming more than the file holds.
Bytes secondMapCut(const std::string& lump) {
    WadBuilder b;
    b.marker("MAP01").lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}})).lump("SECTORS", sectorsLump({9}));
    b.marker("MAP02").lump("THINGS", thingsLump({{0, 0, 0, 3004, 7}}));
    // size applies to the lump added last, so it has to follow that lump directly. At 10 bytes a
    // record, 1000 bytes claim 100 things where one is stored.
    if (lump == "THINGS") b.size(1000);
    if (lump == "SECTORS") b.lump("SECTORS", sectorsLump({9})).size(1000);
    // With the directory in front, the lump data ends the file, so the claimed size runs past the
    // end instead of into the directory.
    return b.directoryFirst().build();
}

Bytes secondMapTextmapCut() {
    const std::string text = "namespace=\"doom\";thing{x=0;y=0;type=3001;}thing{x=1;y=1;type=3001;}sector{special=9;}";
    Bytes wad = WadBuilder()
                    .marker("MAP01")
                    .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                    .lump("SECTORS", sectorsLump({9}))
                    .marker("MAP02")
                    .lump("TEXTMAP", textLump(text))
                    .lump("ENDMAP")
                    .directoryFirst()
                    .build();
    // The text is 85 characters long and ENDMAP behind it is empty, so with the directory in front
    // these 20 bytes come out of the TEXTMAP. Its directory entry still claims the full length.
    wad.erase(wad.end() - 20, wad.end());
    return wad;
}

Bytes oneMapPk3() { return ZipBuilder().entry("maps/map01.wad", oneImpMapWad("MAP01"), 0).build(); }

// Built on the first call and kept, so the list doesn't depend on the order in which global
// objects are set up.
const std::vector<SiteCase>& siteCases() {
    static const std::vector<SiteCase> cases = [] {
        std::vector<SiteCase> c;
        // Two of the identification's four bytes are there. The next two cases go on through the
        // header in the same way: six bytes end halfway through the lump count, ten halfway
        // through the directory offset.
        c.push_back({"identification",
                     "m.wad",
                     {'P', 'W'},
                     "0001:0002",
                     "0001:0002",
                     "the file ends before its identification",
                     ""});
        c.push_back({"lumpCount",
                     "m.wad",
                     {'P', 'W', 'A', 'D', 1, 0},
                     "0001:0003",
                     "0001:0003",
                     "the file ends inside its header",
                     ""});
        c.push_back({"directoryOffset",
                     "m.wad",
                     {'P', 'W', 'A', 'D', 1, 0, 0, 0, 12, 0},
                     "0001:0004",
                     "0001:0004",
                     "the file ends inside its header",
                     ""});
        {
            WadBuilder b;
            // The header claims nine directory entries, but mapWad adds three: the marker, THINGS
            // and SECTORS.
            b.lumpCount(9);
            c.push_back({"directory", "m.wad", mapWad(b), "0001:0005", "0001:0005",
                         "the directory runs past the end of the file", ""});
        }
        {
            WadBuilder b;
            // The size has to be set before mapWad adds its lumps, or it would land on one of
            // those. talmorix has no site here, so the case runs for korva alone.
            b.lump("DEHACKED", textLump("Patch File for DeHackEd v3.0\n")).size(0x0FFFFFFF);
            c.push_back({"resource", "m.wad", mapWad(b), "0001:0007", "",
                         "a lump found by name runs past the end of the file", ""});
        }
        c.push_back({"things", "m.wad", secondMapCut("THINGS"), "0003:0001", "",
                     "a THINGS record runs past the end of the file", "MAP02"});
        c.push_back({"sectors", "m.wad", secondMapCut("SECTORS"), "0003:0002", "0004:0001",
                     "a SECTORS record runs past the end of the file", "MAP02"});
        c.push_back({"textmap", "m.wad", secondMapTextmapCut(), "0006:0001", "0006:0001",
                     "a TEXTMAP runs past the end of the file", "MAP02"});
        // korva has no site for the three geometry lumps, so these cases run for talmorix alone.
        const GeometryMap geometry;
        c.push_back({"linedefs", "m.wad", geometry.cutAtEnd("LINEDEFS"), "", "0004:0002",
                     "a LINEDEFS record runs past the end of the file", "MAP01"});
        c.push_back({"sidedefs", "m.wad", geometry.cutAtEnd("SIDEDEFS"), "", "0004:0003",
                     "a SIDEDEFS record runs past the end of the file", "MAP01"});
        c.push_back({"vertexes", "m.wad", geometry.cutAtEnd("VERTEXES"), "", "0004:0004",
                     "a VERTEXES record runs past the end of the file", "MAP01"});
        {
            Bytes pk3 = oneMapPk3();
            // A zip end record without a comment is 22 bytes long, so this removes exactly that
            // and leaves the entries and the central directory whole.
            pk3.erase(pk3.end() - 22, pk3.end());
            c.push_back({"zipEndRecord", "m.pk3", pk3, "0007:0001", "0007:0001",
                         "the zip archive's end record is missing or damaged", ""});
        }
        c.push_back(
            {"zipCentralDirectory", "m.pk3",
             ZipBuilder().entry("maps/map01.wad", oneImpMapWad("MAP01"), 0).directoryOffset(0x7FFFFFF0u).build(),
             "0007:0002", "0007:0002",
             "the zip archive's central directory is damaged or runs past the end of the file", ""});
        {
            ZipEntry e{"maps/map01.wad", oneImpMapWad("MAP01"), 0};
            // The name has 14 characters in the central directory, so a local length of 3
            // contradicts it.
            e.localNameLength = 3;
            c.push_back({"zipLocalHeader", "m.pk3", ZipBuilder().entry(e).build(), "0007:0003", "0007:0003",
                         "an entry's local header is missing or does not match the central directory", "", "M.PK3"});
        }
        {
            ZipEntry e{"maps/map01.wad", oneImpMapWad("MAP01"), 0};
            // Both sizes are raised to the same value, so they agree with each other and the end
            // of the data is what fails.
            e.compressedSize = 1000000;
            e.declaredSize = 1000000;
            c.push_back({"zipEntryData", "m.pk3", ZipBuilder().entry(e).build(), "0007:0004", "0007:0004",
                         "an entry's data runs past the end of the file", "", "M.PK3"});
        }
        {
            // The first entry's local header claims an extra field that
            // carries its data into the second entry's local header.
            Bytes pk3 = ZipBuilder()
                            .entry("maps/map01.wad", oneImpMapWad("MAP01"), 0)
                            .entry("maps/map02.wad", oneImpMapWad("MAP02"), 0)
                            .build();
            // Byte 28 of a zip local header is the low byte of the extra field's length. The data
            // now seems to start 8 bytes later and so ends 8 bytes inside the next entry.
            pk3[28] = 8;
            c.push_back({"zipOverlap", "m.pk3", pk3, "0007:0005", "0007:0005", "entries of the zip archive share bytes",
                         "", "M.PK3"});
        }
        return c;
    }();
    return cases;
}

// One program's view of a case.
struct Side {
    std::string program;
    Program run;
    std::string site;
    std::string name;
    std::vector<std::string> textSwitches;  // what makes the text read what the documents read
};

// Gives one Side for each program that fails on the file: two for the sectors case, korva alone
// for things, talmorix alone for linedefs. The tests loop over the result, so a program that reads
// the file whole is never run on it here.
std::vector<Side> sidesOf(const SiteCase& c) {
    std::vector<Side> sides;
    if (!c.korvaSite.empty()) sides.push_back({"korva", korva::runKorva, c.korvaSite, c.korvaName, {"/T"}});
    if (!c.talmorixSite.empty()) sides.push_back({"talmorix", talmorix::runTalmorix, c.talmorixSite, c.path, {"/W"}});
    return sides;
}

std::string failureLine(const Side& side) { return "Runtime error 100 at " + side.site + "."; }

// For the things case: korva: M.WAD: a THINGS record runs past the end of the file.
std::string reasonLine(const SiteCase& c, const Side& side) {
    return side.program + ": " + side.name + ": " + c.reason + ".";
}

// "Runtime error 100 at SSSS:OOOO. The reason."
std::string sentence(const SiteCase& c, const Side& side) {
    std::string reason = c.reason;
    // Works by letter arithmetic, so the reason must not be empty and must start with a letter
    // from a to z.
    reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    return failureLine(side) + " " + reason + ".";
}

json expectedError(const SiteCase& c, const Side& side) {
    json error = {{"status", 100}, {"message", failureLine(side)}, {"reason", c.reason}};
    // The key is left out, not written empty, when no map was being read; the comparison of whole
    // objects would notice either mistake.
    if (!c.map.empty()) error["map"] = c.map;
    return error;
}

class SiteFailureTest : public testing::TestWithParam<SiteCase> {};

TEST_P(SiteFailureTest, ATextEndsWithTheFailureLineAndHasTheReasonOnStandardError) {
    const SiteCase& c = GetParam();
    for (const Side& side : sidesOf(c)) {
        SCOPED_TRACE(side.program);
        const ProgramRun r = run(side.run, c.path, c.file, side.textSwitches);
        EXPECT_EQ(r.status, 100);
        EXPECT_EQ(lastLine(r.lines), failureLine(side)) << r.out;
        // The failure line is on standard output in this form, so standard error must hold the
        // reason and nothing else.
        EXPECT_EQ(r.err, crlf({reasonLine(c, side)}));
    }
}

TEST_P(SiteFailureTest, JsonIsClosedWithTheError) {
    const SiteCase& c = GetParam();
    for (const Side& side : sidesOf(c)) {
        SCOPED_TRACE(side.program);
        const ProgramRun r = run(side.run, c.path, c.file, {"/Ojson"});
        EXPECT_EQ(r.status, 100);
        // Standard output belongs to the document here, so the failure line moves to standard
        // error, ahead of the reason.
        EXPECT_EQ(r.err, crlf({failureLine(side), reasonLine(c, side)}));
        // Stops before the parse, which would throw on a broken document and hide the output.
        ASSERT_TRUE(json::accept(r.out)) << r.out;
        const json doc = json::parse(r.out);
        EXPECT_EQ(doc["wad"], side.name);
        EXPECT_EQ(doc["error"], expectedError(c, side));
        // The error comes after what was written.
        EXPECT_TRUE(r.out.ends_with("}}\r\n")) << r.out;
        for (const json& map : doc["maps"]) EXPECT_NE(map["map"], c.map) << "the map being read is left out";
        if (c.map == "MAP02") {
            // The map before the failing one must survive. The size is asserted because reading
            // element 0 of an empty constant array is undefined.
            ASSERT_EQ(doc["maps"].size(), 1u);
            EXPECT_EQ(doc["maps"][0]["map"], "MAP01");
        }
        // JSON Lines: the same document, on one line.
        const ProgramRun lines = run(side.run, c.path, c.file, {"/Ojsonl"});
        EXPECT_EQ(lines.status, 100);
        EXPECT_EQ(lines.lines.size(), 1u);
        EXPECT_EQ(json::parse(lines.out), doc);
        EXPECT_EQ(lines.err, r.err);
    }
}

TEST_P(SiteFailureTest, CsvEndsWithARowOfTheFailure) {
    const SiteCase& c = GetParam();
    for (const Side& side : sidesOf(c)) {
        SCOPED_TRACE(side.program);
        const ProgramRun r = run(side.run, c.path, c.file, {"/Ocsv"});
        EXPECT_EQ(r.status, 100);
        EXPECT_EQ(r.err, crlf({failureLine(side), reasonLine(c, side)}));
        const std::optional<std::vector<CsvRow>> rows = parseCsv(r.out);
        ASSERT_TRUE(rows.has_value()) << r.out;
        // A header and the failure row at least; with one row, the last row would be the header
        // itself.
        ASSERT_GE(rows->size(), 2u);
        const CsvRow& header = rows->front();
        EXPECT_EQ(header.front(), "wad");
        EXPECT_EQ(header.back(), "error");
        const CsvRow& last = rows->back();
        // The loop below uses one index for both rows, so their lengths must match first.
        ASSERT_EQ(last.size(), header.size());
        EXPECT_EQ(last[0], side.name);
        EXPECT_EQ(last[1], c.map);
        EXPECT_EQ(last.back(), sentence(c, side));
        // The fields between the map and the error stay empty, so the counts of a half-read map
        // never show. Adding 1 on the left avoids taking 1 from an unsigned size.
        for (size_t field = 2; field + 1 < last.size(); ++field) EXPECT_EQ(last[field], "") << header[field];
        // The rows between the header and the failure are maps read whole: their error field is
        // empty and, where no map was being read, their map field must not be.
        for (size_t row = 1; row + 1 < rows->size(); ++row) {
            EXPECT_NE((*rows)[row][1], c.map) << "the map being read is left out";
            EXPECT_EQ((*rows)[row].back(), "");
        }
    }
}

// A report file is closed as standard output would be: the document in
// it, the failure on standard error.
TEST_P(SiteFailureTest, AReportFileIsClosedTheSameWay) {
    const SiteCase& c = GetParam();
    for (const Side& side : sidesOf(c)) {
        if (side.program != "korva") continue;  // talmorix has no /R
        for (const std::string form : {"/Ojson", "/Ocsv", "/Ojsonl"}) {
            SCOPED_TRACE(form);
            // The run to standard output is the reference for the report, so this test proves that
            // the two are equal and leaves the content to the tests above.
            const ProgramRun toOutput = run(side.run, c.path, c.file, {form});
            const ProgramRun toReport = run(side.run, c.path, c.file, {form, "/Rreport.txt"});
            EXPECT_EQ(toReport.status, 100);
            // The report takes the whole document, so not even the failure line may reach standard
            // output.
            EXPECT_EQ(toReport.out, "");
            EXPECT_EQ(toReport.written("report.txt"), toOutput.out);
            EXPECT_EQ(toReport.err, toOutput.err);
        }
    }
}

// A text into a report file: the report is complete up to the failure, and
// the failure line goes to standard output as ever, the reason to
// standard error.
TEST(TextFailures, AReportFileAndTheConsole) {
    const ProgramRun r = run(korva::runKorva, "m.wad", secondMapCut("THINGS"), {"/Rreport.txt", "/D1"});
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(r.out, crlf({korva::banner(), "", "Runtime error 100 at 0003:0001."}));
    EXPECT_EQ(r.err, crlf({"korva: M.WAD: a THINGS record runs past the end of the file."}));
    // The last line ends with a line break, so splitting leaves an empty string at the back and
    // the last line written is the one before it. It shows that the report stops where MAP02 is
    // begun.
    const std::vector<std::string> report = splitLines(r.written("report.txt"));
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[report.size() - 2], "Analyzing things for MAP02 of M.WAD...");
    EXPECT_EQ(report.back(), "");
}

// The tables: a row of the failure, named by the map being read, then the
// totals of the maps read whole.
TEST(TableFailures, ARowOfTheFailureBeforeTheTotals) {
    const Bytes wad = secondMapCut("THINGS");
    const std::string failure = "Runtime error 100 at 0003:0001. A THINGS record runs past the end of the file.";
    const ProgramRun wiki = run(korva::runKorva, "m.wad", wad, {"/Owiki"});
    EXPECT_EQ(wiki.status, 100);
    // Guards the step back from the end below, which would leave the vector if there were fewer
    // lines.
    ASSERT_GE(wiki.lines.size(), 9u);
    const std::vector<std::string> wikiEnd(wiki.lines.end() - 6, wiki.lines.end());
    // The failure spans the nine value columns after the map's name. The totals equal the row of
    // MAP01, so nothing of MAP02 was added.
    EXPECT_EQ(wikiEnd, (std::vector<std::string>{"| MAP01 || 1 || 0 || 1 || 1 || 0 || 1 || 1 || 0 || 1", "|-",
                                                 "| MAP02 || colspan=\"9\" | " + failure, "|-",
                                                 "! Total !! 1 !! 0 !! 1 !! 1 !! 0 !! 1 !! 1 !! 0 !! 1", "|}"}));
    const ProgramRun markdown = run(korva::runKorva, "m.wad", wad, {"/Omarkdown"});
    EXPECT_EQ(markdown.status, 100);
    const std::vector<std::string> markdownEnd(markdown.lines.end() - 3, markdown.lines.end());
    // Markdown has no spanning cell, so the failure takes the first of the nine value columns and
    // eight empty cells keep the row as wide as the others.
    EXPECT_EQ(markdownEnd, (std::vector<std::string>{"| MAP01 | 1 | 0 | 1 | 1 | 0 | 1 | 1 | 0 | 1 |",
                                                     "| MAP02 | " + failure + " | | | | | | | | |",
                                                     "| **Total** | 1 | 0 | 1 | 1 | 0 | 1 | 1 | 0 | 1 |"}));
    EXPECT_EQ(markdown.err, wiki.err);
}

// Runs each of the four tests above once for each case. The label becomes part of the test's name,
// so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sites, SiteFailureTest, testing::ValuesIn(siteCases()),
                         [](const testing::TestParamInfo<SiteCase>& info) { return info.param.label; });

}  // namespace
