// /Ojsonl: the document of /Ojson, byte for byte, on one line: no line
// break inside it, and CR LF at its end as at the end of every line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "frame/JsonWriter.h"
#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/GeometryMap.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using json = nlohmann::json;
using namespace wadtest;

namespace {

// The JSON document without the line ends inside it.
std::string compacted(const std::string& document) {
    std::string text;
    for (size_t i = 0; i < document.size(); ++i) {
        // A CR LF is dropped unless it is the last two bytes: in "[\r\n1]\r\n", 7 bytes long, the
        // pair at 1 goes as 3 < 7, and the pair at 5 stays as 7 < 7 is false, which leaves
        // "[1]\r\n". Line ends within strings are not at risk, since the writer escapes them.
        if (document.compare(i, 2, "\r\n") == 0 && i + 2 < document.size()) {
            // Moves to the LF, and the loop's own step then moves past it.
            ++i;
            continue;
        }
        text += document[i];
    }
    return text;
}

struct LinesCase {
    std::string label;
    std::string path;
    Bytes file;
    // Given to both programs alike, before the switch for the form.
    std::vector<std::string> switches;
};

class JsonLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(JsonLinesTest, IsTheJsonDocumentOnOneLine) {
    const LinesCase& c = GetParam();
    // Both programs go through run() as functions, with the same input and switches.
    for (const Program program : {korva::runKorva, talmorix::runTalmorix}) {
        std::vector<std::string> asJson = c.switches;
        asJson.push_back("/Ojson");
        std::vector<std::string> asLines = c.switches;
        asLines.push_back("/Ojsonl");
        const ProgramRun document = run(program, c.path, c.file, asJson);
        const ProgramRun line = run(program, c.path, c.file, asLines);
        // Without a document there is nothing to compare with, so the test stops here.
        ASSERT_EQ(document.status, 0) << document.err;
        EXPECT_EQ(line.status, 0);
        // Several lines in JSON (a line a map), one in JSON Lines.
        EXPECT_GT(document.lines.size(), 1u);
        EXPECT_EQ(line.lines.size(), 1u);
        EXPECT_TRUE(line.out.ends_with("}\r\n"));
        // The first line feed is also the last byte, so there is no other.
        EXPECT_EQ(line.out.find('\n'), line.out.size() - 1);
        EXPECT_EQ(line.out, compacted(document.out));
        // The parser throws on text that is not JSON, so this also shows that both forms are well
        // formed, which equal bytes alone would not.
        EXPECT_EQ(json::parse(line.out), json::parse(document.out));
        EXPECT_EQ(line.err, "");
    }
}

// An input needs at least one map: a document without maps is one line in both forms and would not
// pass the check for several lines.
INSTANTIATE_TEST_SUITE_P(Inputs, JsonLinesTest,
                         testing::Values(LinesCase{"twoMaps", "t.wad", twoMapWad(), {}},
                                         LinesCase{"foundThings", "t.wad", twoMapWad(), {"/F3001", "/Czdoom"}},
                                         LinesCase{"geometry", "g.wad", GeometryMap().build(), {"/W"}},
                                         LinesCase{
                                             "pk3",
                                             "m.pk3",
                                             ZipBuilder()
                                                 .entry("maps/map01.wad", oneImpMapWad("MAP01"))
                                                 .entry("maps/e1m1.wad", oneImpMapWad("E1M1"), 0)
                                                 .entry(ZipEntry{"maps/map02.wad", oneImpMapWad("MAP02"), 0, 0, 1u})
                                                 .build(),
                                             {}}),
                         [](const testing::TestParamInfo<LinesCase>& info) { return info.param.label; });

// The compact writer: a lined array's elements share the line.
TEST(JsonLines, TheCompactWriterKeepsOneLine) {
    for (const bool compact : {false, true}) {
        MemoryFileSystem fs;
        {
            wad::ReportOutput out(fs);
            // The flag is the one difference between the two runs; the calls below, the lined
            // array among them, are the same.
            wad::JsonWriter json(out, compact);
            json.beginObject();
            json.key("maps");
            json.beginLinedArray();
            for (int32_t map = 1; map <= 2; ++map) {
                json.beginObject();
                json.member("map", map);
                json.endObject();
            }
            json.endArray();
            json.endObject();
            out.finish();
        }
        EXPECT_EQ(fs.standardOutputText(), compact ? "{\"maps\":[{\"map\":1},{\"map\":2}]}\r\n"
                                                   : "{\"maps\":[\r\n{\"map\":1},\r\n{\"map\":2}\r\n]}\r\n");
    }
}

// Into a report file as into standard output.
TEST(JsonLines, AReportFileHoldsTheSameLine) {
    const ProgramRun toOutput = run(korva::runKorva, "t.wad", twoMapWad(), {"/Ojsonl"});
    const ProgramRun toReport = run(korva::runKorva, "t.wad", twoMapWad(), {"/Ojsonl", "/Rr.jsonl"});
    EXPECT_EQ(toReport.status, 0);
    // In this form the console gets nothing at all, not even the banner that a text report leaves
    // there.
    EXPECT_EQ(toReport.out, "");
    EXPECT_EQ(toReport.written("r.jsonl"), toOutput.out);
}

// A document of no map is one line in both forms.
TEST(JsonLines, AWadWithoutMaps) {
    // One lump that is no map marker, so the list of maps stays empty.
    const Bytes wad = WadBuilder().lump("PLAYPAL", Bytes(16, 0)).build();
    for (const Program program : {korva::runKorva, talmorix::runTalmorix}) {
        const ProgramRun line = run(program, "t.wad", wad, {"/Ojsonl"});
        EXPECT_EQ(line.lines.size(), 1u);
        EXPECT_EQ(json::parse(line.out), json::parse(run(program, "t.wad", wad, {"/Ojson"}).out));
    }
}

}  // namespace
