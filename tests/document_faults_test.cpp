// Every file operation of a structured run fails in turn, as in the fault
// injection of the text: each open, read, seek and close of the WAD and of
// a report file.  Whatever fails, standard error has the failure line and
// the reason line, and the document written stays valid: a failure while
// the file is read closes it with the same failure.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Csv.h"
#include "testkit/GeometryMap.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using json = nlohmann::json;
using namespace wadtest;

namespace {

enum class Form { Json, Csv, Html, Wiki, Markdown };

struct FaultScenario {
    std::string label;
    Program program;
    std::string name;  // the program's, and the file's as its output shows it
    std::string shown;
    std::vector<std::string> arguments;
    Form form;
    std::string report;  // the /R file, or "" for standard output
};

// The failure as standard error tells it: the failure line, and the reason
// after "PROGRAM: FILE: ".
struct Told {
    std::string line;
    std::string reason;
};

Told toldOn(const FaultScenario& s, const std::string& err) {
    const std::vector<std::string> lines = splitLines(err);
    EXPECT_EQ(lines.size(), 2u) << err;
    if (lines.size() != 2) return {};
    EXPECT_TRUE(startsWith(lines[0], "Runtime error ")) << lines[0];
    std::string reason = lines[1];
    for (const std::string& prefix : {s.name + ": " + s.shown + ": ", s.name + ": "}) {
        if (startsWith(reason, prefix)) {
            reason.erase(0, prefix.size());
            break;
        }
    }
    EXPECT_TRUE(reason.ends_with(".")) << lines[1];
    if (!reason.empty()) reason.pop_back();
    return {lines[0], reason};
}

std::string sentenceOf(const Told& told) {
    std::string reason = told.reason;
    if (!reason.empty()) reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    return told.line + " " + reason + ".";
}

// The document is whole and valid; where it tells of a failure, of the
// failure that standard error tells.  Returns whether it tells of one.
bool checkDocument(Form form, const std::string& text, const Told& told) {
    EXPECT_TRUE(text.ends_with("\r\n"));
    switch (form) {
        case Form::Json: {
            EXPECT_TRUE(json::accept(text)) << text;
            if (!json::accept(text)) return false;
            const json doc = json::parse(text);
            if (!doc.contains("error")) return false;
            EXPECT_EQ(doc["error"]["message"], told.line);
            EXPECT_EQ(doc["error"]["reason"], told.reason);
            return true;
        }
        case Form::Csv: {
            const std::optional<std::vector<CsvRow>> rows = parseCsv(text);
            EXPECT_TRUE(rows.has_value()) << text;
            if (!rows || rows->size() < 2 || rows->back().back().empty()) return false;
            EXPECT_EQ(rows->back().back(), sentenceOf(told));
            return true;
        }
        case Form::Html: {
            EXPECT_TRUE(text.ends_with("</html>\r\n")) << text;
            size_t opened = 0, closed = 0;
            for (size_t at = text.find("<section"); at != std::string::npos; at = text.find("<section", at + 1))
                ++opened;
            for (size_t at = text.find("</section>"); at != std::string::npos; at = text.find("</section>", at + 1))
                ++closed;
            EXPECT_EQ(opened, closed);
            if (text.find("<section class=\"failure\"") == std::string::npos) return false;
            EXPECT_NE(text.find(sentenceOf(told)), std::string::npos);
            return true;
        }
        case Form::Wiki:
            EXPECT_TRUE(text.ends_with("\r\n|}\r\n")) << text;
            return text.find(sentenceOf(told)) != std::string::npos;
        case Form::Markdown:
            EXPECT_TRUE(startsWith(lastLine(splitLines(text)), "| **Total** |")) << text;
            return text.find(sentenceOf(told)) != std::string::npos;
    }
    return false;
}

class DocumentFaultTest : public testing::TestWithParam<FaultScenario> {};

TEST_P(DocumentFaultTest, EveryFailingCallLeavesAValidDocument) {
    const FaultScenario& s = GetParam();
    const auto runFailing = [&](uint64_t call) {
        return ProgramRun(s.program, s.arguments, {{"t.wad", twoMapWad()}}, {.failingCall = call, .failError = EIO});
    };
    const ProgramRun baseline = runFailing(0);
    ASSERT_EQ(baseline.status, 0) << baseline.err;
    const std::vector<std::string> log = baseline.fs.callLog();
    // The existence probe opens and closes the WAD first.
    const uint64_t probeClose =
        static_cast<uint64_t>(std::find(log.begin(), log.end(), "close t.wad") - log.begin()) + 1;
    size_t closedWithTheFailure = 0;
    for (uint64_t call = probeClose + 1; call <= log.size(); ++call) {
        const std::string& what = log[call - 1];
        // A failure of standard output takes what it was to hold with it.
        if (what == "write <stdout>" || what == "write <stderr>") continue;
        SCOPED_TRACE("call " + std::to_string(call) + ": " + what);
        const ProgramRun r = runFailing(call);
        const bool reportWrite = !s.report.empty() && what == "write " + s.report;
        EXPECT_EQ(r.status, reportWrite ? 101 : EIO);
        const Told told = toldOn(s, r.err);
        EXPECT_FALSE(told.reason.empty());
        // A report that could not be written is cut where the write failed.
        if (reportWrite) continue;
        const std::string document = s.report.empty() ? r.out : r.written(s.report);
        if (document.empty()) continue;  // the failure came before the document began
        if (!s.report.empty()) {
            EXPECT_EQ(r.out, "");
        }
        closedWithTheFailure += checkDocument(s.form, document, told);
    }
    // The reads of the WAD fail inside the walk: the documents say so.
    EXPECT_GT(closedWithTheFailure, 0u);
}

const Program kKorva = korva::runKorva;
const Program kTalmorix = talmorix::runTalmorix;

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentFaultTest,
    testing::Values(
        FaultScenario{"korvaJson", kKorva, "korva", "T.WAD", {"t.wad", "/Ojson", "/F3001"}, Form::Json, ""},
        FaultScenario{
            "korvaJsonReport", kKorva, "korva", "T.WAD", {"t.wad", "/Ojson", "/Rr.json"}, Form::Json, "r.json"},
        FaultScenario{"korvaJsonLines", kKorva, "korva", "T.WAD", {"t.wad", "/Ojsonl"}, Form::Json, ""},
        FaultScenario{"korvaCsv", kKorva, "korva", "T.WAD", {"t.wad", "/Ocsv"}, Form::Csv, ""},
        FaultScenario{"korvaCsvReport", kKorva, "korva", "T.WAD", {"t.wad", "/Rr.csv", "/Ocsv"}, Form::Csv, "r.csv"},
        FaultScenario{"korvaAtlas", kKorva, "korva", "T.WAD", {"t.wad", "/Ohtml"}, Form::Html, ""},
        FaultScenario{
            "korvaAtlasReport", kKorva, "korva", "T.WAD", {"t.wad", "/Ohtml", "/Ra.html"}, Form::Html, "a.html"},
        FaultScenario{"korvaWiki", kKorva, "korva", "T.WAD", {"t.wad", "/Owiki"}, Form::Wiki, ""},
        FaultScenario{"korvaMarkdown", kKorva, "korva", "T.WAD", {"t.wad", "/Omarkdown"}, Form::Markdown, ""},
        FaultScenario{"talmorixJson", kTalmorix, "talmorix", "t.wad", {"t.wad", "/Ojson"}, Form::Json, ""},
        FaultScenario{"talmorixJsonLines", kTalmorix, "talmorix", "t.wad", {"t.wad", "/Ojsonl"}, Form::Json, ""},
        FaultScenario{"talmorixCsv", kTalmorix, "talmorix", "t.wad", {"t.wad", "/Ocsv"}, Form::Csv, ""}),
    [](const testing::TestParamInfo<FaultScenario>& info) { return info.param.label; });

// Two maps with pictures, whose THINGS lumps (an imp 60,000 times) take
// more than the file's windows hold: the marks are read from the file
// again for the picture file.
Bytes drawnMaps() {
    const GeometryMap g;
    const std::vector<Thing> imps(60000, Thing{10, 10, 0, 3001, 7});
    WadBuilder b;
    for (const char* name : {"MAP01", "MAP02"})
        b.marker(name)
            .lump("THINGS", thingsLump(imps))
            .lump("LINEDEFS", linedefsLump(g.lines))
            .lump("SIDEDEFS", sidedefsLump(g.sidedefs))
            .lump("VERTEXES", g.vertexes)
            .lump("SECTORS", sectorsLump(g.specials));
    return b.build();
}

// The picture files: whatever read fails, no picture file is left cut
// short; the marks of a map are read before its file is made.
TEST(DocumentFaults, NoPictureFileIsLeftCutShort) {
    const std::vector<std::string> arguments = {"t.wad", "/Osvg", "/Rpics"};
    const auto runFailing = [&](uint64_t call) {
        return ProgramRun(korva::runKorva, arguments, {{"t.wad", drawnMaps()}},
                          {.failingCall = call, .failError = EIO});
    };
    const ProgramRun baseline = runFailing(0);
    ASSERT_EQ(baseline.status, 0) << baseline.err;
    const std::vector<std::string> log = baseline.fs.callLog();
    size_t cut = 0;
    for (uint64_t call = 1; call <= log.size(); ++call) {
        if (startsWith(log[call - 1], "write ") || startsWith(log[call - 1], "close pics/")) continue;
        SCOPED_TRACE("call " + std::to_string(call) + ": " + log[call - 1]);
        const ProgramRun r = runFailing(call);
        for (const std::string& made : r.fs.callLog()) {
            if (!startsWith(made, "create ") || !r.fs.hasFile(made.substr(7))) continue;
            const std::string picture = r.written(made.substr(7));
            EXPECT_TRUE(picture.ends_with("</svg>\r\n")) << made;
        }
        cut += r.status != 0 && r.status != 2;
    }
    EXPECT_GT(cut, 0u);
}

// Memory that runs out while the file is read closes the document as any
// failure does.
TEST(DocumentFaults, MemoryThatRunsOutClosesTheDocument) {
    const std::vector<std::string> arguments = {"t.wad", "/Ojson"};
    const ProgramRun baseline(korva::runKorva, arguments, {{"t.wad", twoMapWad()}});
    const std::vector<std::string> log = baseline.fs.callLog();
    // The last read of the WAD.
    uint64_t lastRead = 0;
    for (uint64_t call = 1; call <= log.size(); ++call)
        if (log[call - 1] == "read t.wad") lastRead = call;
    ASSERT_GT(lastRead, 0u);
    const ProgramRun r(korva::runKorva, arguments, {{"t.wad", twoMapWad()}},
                       {.failingCall = lastRead, .badAlloc = true});
    EXPECT_EQ(r.status, ENOMEM);
    EXPECT_EQ(r.err, crlf({"Runtime error 012 at 0005:0001.", "korva: T.WAD: memory ran out."}));
    ASSERT_TRUE(json::accept(r.out)) << r.out;
    EXPECT_EQ(json::parse(r.out)["error"],
              json({{"status", ENOMEM}, {"message", "Runtime error 012 at 0005:0001."}, {"reason", "memory ran out"}}));
}

}  // namespace
