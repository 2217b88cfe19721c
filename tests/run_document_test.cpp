// The document of the run: the calls a document gets from runDocument, in
// order, for each file of the list and each walk a document asks for, with
// what the walk found out about the file; a file that is not a WAD file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/ReportOutput.h"
#include "frame/RunDocument.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;

namespace {

struct NoFigures {};

// Writes down every call, with the file's name as shown at that moment.
class RecordingDocument final : public wad::MapDocument<NoFigures> {
public:
    explicit RecordingDocument(int walks) : walks_(walks) {}

    int walks() const override { return walks_; }
    void beginRun() override { calls.push_back("beginRun"); }
    void beginFile(const wad::RunFile& file) override { calls.push_back("beginFile " + file.argument); }
    void beginWalk(const wad::RunFile&, int walk) override { calls.push_back("beginWalk " + std::to_string(walk)); }
    void fileNote(const wad::RunFile& file, const wad::FileNote& note) override {
        std::string call = "note " + std::to_string(static_cast<int>(note.kind)) + " " + file.shownName();
        if (!note.name.empty()) call.append(" ").append(note.name);
        if (!note.reason.empty()) call.append(" (").append(note.reason).append(")");
        if (note.kind == wad::FileNote::Kind::LumpCount) call.append(" ").append(std::to_string(file.lumps));
        if (note.kind == wad::FileNote::Kind::Archive) call.append(" ").append(std::to_string(note.count));
        calls.push_back(call);
    }
    void beginMap(const wad::RunFile& file, const wad::MapHead& map) override {
        calls.push_back(std::string("beginMap ").append(map.name).append(" ").append(map.entry).append(" of ") +
                        file.shownName());
    }
    void endMap(const wad::RunFile&, const wad::MapValue<NoFigures>& map) override {
        calls.push_back(std::string("endMap ").append(map.head.name) + " " + std::to_string(map.records) +
                        (map.valid() ? "" : " invalid"));
    }
    void endFile(const wad::RunFile& file) override { calls.push_back("endFile " + file.shownName()); }
    void endRun() override { calls.push_back("endRun"); }

    std::vector<std::string> calls;

private:
    int walks_;
};

// Hands the document each map's head and value; the records are the
// handled lump's size.
class Reader final : public wad::MapReader {
public:
    explicit Reader(RecordingDocument& document) : document_(document) {}
    bool read(const wad::RunFile& run, wad::WadFile&, const wad::MapDescription& map) override {
        const wad::MapHead head{map.name, {}, map.format, map.archiveEntry};
        document_.beginMap(run, head);
        wad::MapValue<NoFigures> value;
        value.head = head;
        value.records = map.entry.size;
        document_.endMap(run, value);
        return true;
    }

private:
    RecordingDocument& document_;
};

Bytes oneMapWad(const std::string& marker) { return WadBuilder().marker(marker).lump("THINGS", Bytes(20, 0)).build(); }

struct Walked {
    bool walked = false;
    std::vector<std::string> calls;
    std::string out, err;
};

Walked runOver(MemoryFileSystem& fs, std::vector<wad::RunFile> files, int walks, bool structured = false,
               bool markerLines = true) {
    RecordingDocument document(walks);
    Reader reader(document);
    Walked run;
    {
        wad::ReportOutput out(fs);
        run.walked =
            wad::runDocument(fs, out, {wad::makeLumpName("THINGS"), wad::MarkerRule::Classic, structured, markerLines},
                             files, document, reader);
        out.finish();
    }
    run.calls = document.calls;
    run.out = fs.standardOutputText();
    run.err = fs.standardErrorText();
    return run;
}

TEST(RunDocument, EachFileOfTheListIsBegunWalkedAndEnded) {
    MemoryFileSystem fs;
    fs.addFile("a.wad", oneMapWad("MAP01"));
    fs.addFile("b.wad", oneMapWad("E1M1"));
    const Walked run = runOver(fs, {{"a.wad", "A.WAD", "A.PK3"}, {"b.wad", "B.WAD", "B.PK3"}}, 1);
    EXPECT_TRUE(run.walked);
    EXPECT_EQ(run.calls, (std::vector<std::string>{
                             "beginRun", "beginFile a.wad", "beginWalk 1", "note 0 A.WAD", "note 1 A.WAD 2",
                             "note 2 A.WAD MAP01", "beginMap MAP01  of A.WAD", "endMap MAP01 20", "endFile A.WAD",
                             "beginFile b.wad", "beginWalk 1", "note 0 B.WAD", "note 1 B.WAD 2", "note 2 B.WAD E1M1",
                             "beginMap E1M1  of B.WAD", "endMap E1M1 20", "endFile B.WAD", "endRun"}));
    // The notes' lines of the text output; the documents write the rest.
    EXPECT_EQ(run.out, crlf({"WAD file used: A.WAD", "Number of lumps: 2", "", "Found map: MAP01",
                             "WAD file used: B.WAD", "Number of lumps: 2", "", "Found map: E1M1"}));
}

// The notes' lines: all of them in the text, none of the map markers when
// the plan says so (korva's /M), none at all for a structured document,
// which still gets every note.
TEST(RunDocument, TheNotesLinesAreWrittenForTheTextOutput) {
    const Bytes pk3 = ZipBuilder()
                          .entry("maps/map03.wad", WadBuilder().marker("MAP03").lump("THINGS").build())
                          .entry("maps/bad.wad", Bytes{'x'}, 12)
                          .build();
    struct PlanCase {
        bool structured, markerLines;
    };
    std::vector<std::string> textCalls;
    for (const PlanCase& c : {PlanCase{false, true}, PlanCase{false, false}, PlanCase{true, true}}) {
        SCOPED_TRACE(std::to_string(c.structured) + std::to_string(c.markerLines));
        MemoryFileSystem fs;
        fs.addFile("m.pk3", pk3);
        const Walked run = runOver(fs, {{"m.pk3", "M.WAD", "M.PK3"}}, 1, c.structured, c.markerLines);
        std::vector<std::string> lines;
        if (!c.structured) {
            lines = {"PK3 file used: M.PK3", "Number of files: 2", ""};
            if (c.markerLines) lines.push_back("Found map: MAP03");
            lines.push_back("Skipped maps/bad.wad: compression method 12 is not supported.");
        }
        EXPECT_EQ(run.out, lines.empty() ? "" : crlf(lines));
        // The notes reach the document all the same.
        if (textCalls.empty()) textCalls = run.calls;
        EXPECT_EQ(run.calls, textCalls);
    }
}

TEST(RunDocument, AFileIsWalkedAsOftenAsTheDocumentAsks) {
    MemoryFileSystem fs;
    fs.addFile("a.wad", oneMapWad("MAP01"));
    const Walked run = runOver(fs, {{"a.wad", "A.WAD", "A.PK3"}}, 2);
    const std::vector<std::string> walk = {"note 0 A.WAD", "note 1 A.WAD 2", "note 2 A.WAD MAP01",
                                           "beginMap MAP01  of A.WAD", "endMap MAP01 20"};
    std::vector<std::string> expected = {"beginRun", "beginFile a.wad", "beginWalk 1"};
    expected.insert(expected.end(), walk.begin(), walk.end());
    expected.push_back("beginWalk 2");
    expected.insert(expected.end(), walk.begin(), walk.end());
    expected.insert(expected.end(), {"endFile A.WAD", "endRun"});
    EXPECT_EQ(run.calls, expected);
}

// A PK3 is named as one from its note on; its maps carry their entries.
TEST(RunDocument, APk3IsShownByItsArchiveName) {
    MemoryFileSystem fs;
    fs.addFile("m.pk3",
               ZipBuilder().entry("maps/map03.wad", oneMapWad("MAP03")).entry("readme.txt", Bytes{'h', 'i'}).build());
    const Walked run = runOver(fs, {{"m.pk3", "M.WAD", "M.PK3"}}, 1);
    ASSERT_GE(run.calls.size(), 4u);
    EXPECT_EQ(run.calls[3], "note 3 M.PK3 2");
    EXPECT_NE(std::find(run.calls.begin(), run.calls.end(), "beginMap MAP03 maps/map03.wad of M.PK3"), run.calls.end());
    EXPECT_EQ(run.calls.back(), "endRun");
    EXPECT_EQ(run.calls[run.calls.size() - 2], "endFile M.PK3");
}

// A file that is not a WAD file stops the run after its message: on
// standard output, or for a structured document on standard error.
TEST(RunDocument, AFileThatIsNoWadStopsTheRun) {
    for (const bool structured : {false, true}) {
        SCOPED_TRACE(structured);
        MemoryFileSystem fs;
        fs.addFile("a.wad", oneMapWad("MAP01"));
        fs.addFile("x.txt", Bytes(64, 'x'));
        const Walked run = runOver(fs, {{"x.txt", "X.WAD", "X.PK3"}, {"a.wad", "A.WAD", "A.PK3"}}, 1, structured);
        EXPECT_FALSE(run.walked);
        EXPECT_EQ(run.calls, (std::vector<std::string>{"beginRun", "beginFile x.txt", "beginWalk 1"}));
        const std::string message = crlf({"File X.WAD is not a valid WAD file."});
        EXPECT_EQ(run.out, structured ? "" : message);
        EXPECT_EQ(run.err, structured ? message : "");
    }
}

}  // namespace
