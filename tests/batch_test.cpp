// A batch (/B) against the single runs of its files: in every form of both
// programs and for every number of workers, the batch is the single runs
// joined, with the files that fail (not found, not a WAD file, damaged)
// between good ones; and the batch's arguments, report file and exit
// status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Csv.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;

namespace {

using Program = int (*)(const std::vector<std::string>&, wad::FileSystem&);

struct Stored {
    std::string path;
    std::optional<Bytes> bytes;  // none: a file that is not there
};

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

// The program over a file system in memory that holds the files and folders.
Outcome runOver(Program program, const std::vector<std::string>& arguments, const std::vector<Stored>& files,
                const std::vector<std::string>& folders = {}) {
    MemoryFileSystem fs;
    for (const std::string& folder : folders) fs.addDirectory(folder);
    for (const Stored& file : files)
        if (file.bytes) fs.addFile(file.path, *file.bytes);
    Outcome outcome;
    outcome.status = program(arguments, fs);
    outcome.out = fs.standardOutputText();
    outcome.err = fs.standardErrorText();
    return outcome;
}

Bytes mapsWad() {
    return WadBuilder()
        .marker("MAP01")
        .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}, {64, 0, 0, 2001, 7}, {0, 64, 0, 3004, 7}}))
        .lump("SECTORS", sectorsLump({9, 0, 9}))
        .marker("MAP02")
        .lump("THINGS", thingsLump({{0, 0, 0, 3002, 7}}))
        .lump("SECTORS", sectorsLump({0, 9}))
        .build();
}

Bytes oneMapPk3() {
    const Bytes inner = WadBuilder()
                            .marker("MAP07")
                            .lump("THINGS", thingsLump({{8, 8, 0, 3001, 7}}))
                            .lump("SECTORS", sectorsLump({9}))
                            .build();
    return ZipBuilder().entry("maps/map07.wad", inner).build();
}

// A WAD whose directory runs past the end of the file, cut in its first entry.
Bytes cutDirectoryWad() {
    Bytes wad = mapsWad();
    wad.resize((wad[8] | wad[9] << 8 | wad[10] << 16 | static_cast<size_t>(wad[11]) << 24) + 8);
    return wad;
}

// A WAD whose directory runs past the end of the file after its first map.
Bytes lateCutWad() {
    const Bytes wad = mapsWad();
    return Bytes(wad.begin(), wad.end() - 20);
}

// Good files with every way of failing between them.
std::vector<Stored> mixedFiles() {
    return {{"good.wad", mapsWad()},        {"missing.wad", std::nullopt},
            {"pack.pk3", oneMapPk3()},      {"text.wad", Bytes{'h', 'e', 'l', 'l', 'o', '\r', '\n'}},
            {"cut.wad", cutDirectoryWad()}, {"again.wad", mapsWad()},
            {"late.wad", lateCutWad()}};
}

std::vector<std::string> batchArguments(const std::vector<Stored>& files, const std::vector<std::string>& switches) {
    std::vector<std::string> arguments = {"/B"};
    for (const Stored& file : files) arguments.push_back(file.path);
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return arguments;
}

Outcome singleRun(Program program, const std::string& path, const std::vector<std::string>& switches,
                  const std::vector<Stored>& files) {
    std::vector<std::string> arguments = {path};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return runOver(program, arguments, files);
}

std::string lastLine(const std::string& text) {
    const std::vector<std::string> lines = splitLines(text);
    return lines.empty() ? "" : lines.back();
}

struct FormCase {
    const char* name;
    Program program;
    std::vector<std::string> switches;  // the form's, besides /J
    std::string workers;                // /Jn
};

std::string caseName(const testing::TestParamInfo<FormCase>& info) {
    return std::string(info.param.name) + "J" + info.param.workers.substr(2);
}

std::vector<FormCase> everyForm() {
    std::vector<FormCase> cases;
    for (const char* workers : {"/J1", "/J2", "/J3", "/J8"}) {
        cases.push_back({"korvaText", korva::runKorva, {"/D5", "/F3001"}, workers});
        cases.push_back({"korvaJson", korva::runKorva, {"/Ojson", "/T"}, workers});
        cases.push_back({"korvaJsonLines", korva::runKorva, {"/Ojsonl", "/S"}, workers});
        cases.push_back({"korvaCsv", korva::runKorva, {"/Ocsv"}, workers});
        cases.push_back({"korvaWiki", korva::runKorva, {"/Owiki"}, workers});
        cases.push_back({"korvaMarkdown", korva::runKorva, {"/Omarkdown"}, workers});
        cases.push_back({"talmorixText", talmorix::runTalmorix, {"/W"}, workers});
        cases.push_back({"talmorixJson", talmorix::runTalmorix, {"/Ojson"}, workers});
        cases.push_back({"talmorixJsonLines", talmorix::runTalmorix, {"/Ojsonl", "/W"}, workers});
        cases.push_back({"talmorixCsv", talmorix::runTalmorix, {"/Ocsv"}, workers});
    }
    return cases;
}

class BatchFormTest : public testing::TestWithParam<FormCase> {
protected:
    void SetUp() override {
        const FormCase& c = GetParam();
        files_ = mixedFiles();
        std::vector<std::string> switches = c.switches;
        switches.push_back(c.workers);
        batch_ = runOver(c.program, batchArguments(files_, switches), files_);
        for (const Stored& file : files_) singles_.push_back(singleRun(c.program, file.path, c.switches, files_));
    }
    bool korva() const { return GetParam().program == korva::runKorva; }
    std::string form() const { return GetParam().switches.front(); }
    // The maps the single runs analysed, as their JSON documents list them.
    size_t mapsOfTheSingleRuns() const {
        size_t maps = 0;
        for (const Stored& file : files_) {
            const Outcome json = singleRun(GetParam().program, file.path, {"/Ojson"}, files_);
            const auto document = nlohmann::json::parse(json.out, nullptr, false);
            if (!document.is_discarded() && document.contains("maps")) maps += document["maps"].size();
        }
        return maps;
    }
    std::string summaryLine() const {
        return "Files analyzed: 7, failed: 4, maps: " + std::to_string(mapsOfTheSingleRuns());
    }

    std::vector<Stored> files_;
    Outcome batch_;
    std::vector<Outcome> singles_;
};

TEST_P(BatchFormTest, TheBatchIsTheSingleRunsJoined) {
    const std::string f = form();
    // The first file that fails is the one not found: a text run of it ends
    // with status 0, a structured one with 2.
    EXPECT_EQ(batch_.status, singles_[1].status);
    if (f == "/Ojson") {
        const auto document = nlohmann::json::parse(batch_.out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << batch_.out;
        ASSERT_EQ(document["files"].size(), files_.size());
        for (size_t i = 0; i < files_.size(); ++i) {
            SCOPED_TRACE(files_[i].path);
            const nlohmann::json& element = document["files"][i];
            const auto single = nlohmann::json::parse(singles_[i].out, nullptr, false);
            if (!single.is_discarded()) {
                EXPECT_EQ(element, single);
                continue;
            }
            // A file that wrote no document: its name, status and message.
            EXPECT_TRUE(singles_[i].out.empty());
            EXPECT_EQ(element[korva() ? "file" : "wad"], files_[i].path);
            EXPECT_EQ(element["error"]["status"], singles_[i].status);
            EXPECT_EQ(element["error"]["message"], lastLine(singles_[i].err));
            EXPECT_FALSE(element["error"]["reason"].get<std::string>().empty());
        }
        EXPECT_EQ(document["summary"], nlohmann::json({{"files", 7}, {"failed", 4}, {"maps", mapsOfTheSingleRuns()}}));
    } else if (f == "/Ojsonl") {
        // A line for each file: its single run's one line, or its entry.
        const std::vector<std::string> lines = splitLines(batch_.out);
        ASSERT_EQ(lines.size(), files_.size());
        for (size_t i = 0; i < files_.size(); ++i) {
            SCOPED_TRACE(files_[i].path);
            if (!singles_[i].out.empty()) {
                EXPECT_EQ(lines[i] + "\r\n", singles_[i].out);
                continue;
            }
            const auto entry = nlohmann::json::parse(lines[i], nullptr, false);
            ASSERT_FALSE(entry.is_discarded()) << lines[i];
            EXPECT_EQ(entry[korva() ? "file" : "wad"], files_[i].path);
            EXPECT_EQ(entry["error"]["status"], singles_[i].status);
            EXPECT_EQ(entry["error"]["message"], lastLine(singles_[i].err));
        }
    } else if (f == "/Ocsv") {
        const auto rows = parseCsv(batch_.out);
        ASSERT_TRUE(rows) << batch_.out;
        const auto archive = parseCsv(singles_[2].out);
        ASSERT_TRUE(archive);
        std::vector<CsvRow> expected = {archive->front()};
        expected.front().insert(expected.front().begin(), "file");
        for (size_t i = 0; i < files_.size(); ++i) {
            const auto single = parseCsv(singles_[i].out);
            ASSERT_TRUE(single) << singles_[i].out;
            if (single->empty()) {
                // The path and the message, as the error in the last column.
                CsvRow row(expected.front().size());
                row.front() = files_[i].path;
                row.back() = lastLine(singles_[i].err);
                expected.push_back(row);
                continue;
            }
            // A WAD's rows gain the empty entry where a PK3's table has it.
            const CsvRow& header = archive->front();
            const auto entryColumn = std::find(header.begin(), header.end(), "entry") - header.begin();
            const bool entry =
                std::find(single->front().begin(), single->front().end(), "entry") != single->front().end();
            for (size_t r = 1; r < single->size(); ++r) {
                CsvRow row = (*single)[r];
                if (!entry) row.insert(row.begin() + entryColumn, "");
                row.insert(row.begin(), files_[i].path);
                expected.push_back(row);
            }
        }
        EXPECT_EQ(*rows, expected);
    } else if (f == "/Owiki" || f == "/Omarkdown") {
        // Each row of a single run's table, the file's cell taken out.
        const bool wiki = f == "/Owiki";
        const std::vector<std::string> lines = splitLines(batch_.out);
        std::vector<std::string> rows;
        for (size_t i = 0; i < files_.size(); ++i) {
            const std::string cell = wiki && files_[i].path.find('.') != std::string::npos
                                         ? "<nowiki>" + files_[i].path + "</nowiki>"
                                         : files_[i].path;
            for (const std::string& line : lines) {
                for (const char* mark : {"| ", "! "}) {
                    const std::string head = mark + cell + (wiki ? (mark[0] == '!' ? " !! " : " || ") : " | ");
                    if (startsWith(line, head)) rows.push_back(mark + line.substr(head.size()));
                }
            }
        }
        // The batch's one table has the Par column; a single run's table
        // without it gains its empty cell after the Name cell.
        std::vector<std::string> expected;
        for (const Outcome& single : singles_) {
            const bool par =
                single.out.find(wiki ? "! Map !! Name !! Par" : "| Map | Name | Par |") != std::string::npos;
            for (std::string line : splitLines(single.out)) {
                if (!(startsWith(line, "| ") || startsWith(line, "! ")) || startsWith(line, wiki ? "! Map" : "| Map"))
                    continue;
                if (!par) {
                    const std::string between = wiki ? (line[0] == '!' ? " !! " : " || ") : " | ";
                    const size_t second = line.find(between, line.find(between) + between.size());
                    line.insert(second, between);
                }
                expected.push_back(line);
            }
        }
        // And a row for each file that wrote no table.
        const auto wroteNone =
            std::count_if(singles_.begin(), singles_.end(), [](const Outcome& single) { return single.out.empty(); });
        EXPECT_EQ(rows.size(), expected.size() + static_cast<size_t>(wroteNone));
        for (const std::string& line : expected) EXPECT_NE(std::find(rows.begin(), rows.end(), line), rows.end());
        EXPECT_EQ(lines.front(), wiki ? "{| class=\"wikitable sortable\"" : lines.front());
        EXPECT_TRUE(startsWith(lines[wiki ? 1 : 0], wiki ? "! File !! Map !! " : "| File | Map | "));
        EXPECT_EQ(lines.back(), wiki ? "|}" : lines.back());
    } else {
        // The text: the banner once, each single run after its banner and
        // empty line, the summary.
        std::string expected = crlf({splitLines(singles_.front().out).front(), ""});
        for (const Outcome& single : singles_) {
            const size_t body = single.out.find("\r\n\r\n");
            ASSERT_NE(body, std::string::npos);
            expected += single.out.substr(body + 4);
        }
        expected += crlf({summaryLine()});
        EXPECT_EQ(batch_.out, expected);
    }
}

// Every form and every number of workers writes the same batch as one
// worker does.
TEST_P(BatchFormTest, EveryNumberOfWorkersWritesTheSame) {
    const FormCase& c = GetParam();
    std::vector<std::string> switches = c.switches;
    switches.push_back("/J1");
    const Outcome one = runOver(c.program, batchArguments(files_, switches), files_);
    EXPECT_EQ(batch_.out, one.out);
    EXPECT_EQ(batch_.err, one.err);
    EXPECT_EQ(batch_.status, one.status);
}

INSTANTIATE_TEST_SUITE_P(Forms, BatchFormTest, testing::ValuesIn(everyForm()), caseName);

// The exit status: 0 when every file was analysed, else the status of the
// first failing file's single run.
struct StatusCase {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> switches;
    int status;
};

class BatchStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(BatchStatusTest, IsTheFirstFailingFilesStatus) {
    const std::vector<Stored> all = mixedFiles();
    std::vector<Stored> files;
    for (const std::string& path : GetParam().paths)
        for (const Stored& file : all)
            if (file.path == path) files.push_back(file);
    for (const Program program : {korva::runKorva, talmorix::runTalmorix}) {
        const Outcome batch = runOver(program, batchArguments(files, GetParam().switches), all);
        EXPECT_EQ(batch.status, GetParam().status) << batch.out << batch.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BatchStatusTest,
    testing::Values(StatusCase{"allGood", {"good.wad", "pack.pk3", "again.wad"}, {"/Ojson"}, 0},
                    StatusCase{"missingJson", {"good.wad", "missing.wad", "text.wad"}, {"/Ojson"}, 2},
                    StatusCase{"notWadJson", {"good.wad", "text.wad", "missing.wad"}, {"/Ocsv"}, 3},
                    StatusCase{"damagedFirst", {"cut.wad", "missing.wad"}, {"/Ojson"}, 100},
                    // A text run of a file not found ends with status 0, as it always has.
                    StatusCase{"missingText", {"missing.wad", "cut.wad"}, {}, 0},
                    StatusCase{"damagedText", {"good.wad", "cut.wad", "missing.wad"}, {}, 100},
                    StatusCase{"noFile", {}, {}, 0}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Where /B stands does not matter, nor how the switches and files mix.
TEST(BatchArguments, BAnywhereReadsTheSame) {
    const std::vector<Stored> files = mixedFiles();
    const Outcome first = runOver(korva::runKorva, {"/B", "good.wad", "/Ocsv", "pack.pk3", "/D1"}, files);
    const Outcome middle = runOver(korva::runKorva, {"good.wad", "/Ocsv", "/b", "pack.pk3", "/D1"}, files);
    const Outcome last = runOver(korva::runKorva, {"/Ocsv", "good.wad", "pack.pk3", "/D1", "/B"}, files);
    EXPECT_EQ(first.out, middle.out);
    EXPECT_EQ(first.out, last.out);
    EXPECT_EQ(splitLines(first.out).size(), 1u + 5 * 3);
}

// After "--" every argument is an input, and one that starts with '/' is
// an input where it names a file or a folder.
TEST(BatchArguments, DoubleDashAndPathsThatStartWithASlash) {
    std::vector<Stored> files = {{"/maps/good.wad", mapsWad()}, {"/Ojson", std::nullopt}};
    const Outcome r = runOver(talmorix::runTalmorix, {"/B", "/maps/good.wad", "/Ocsv", "--", "/Ojson"}, files);
    const auto rows = parseCsv(r.out);
    ASSERT_TRUE(rows) << r.out;
    ASSERT_EQ(rows->size(), 1u + 3 + 1);
    EXPECT_EQ((*rows)[1][0], "/maps/good.wad");
    EXPECT_EQ(rows->back()[0], "/Ojson");
    EXPECT_EQ(rows->back().back(), "File /Ojson not found.");
    EXPECT_EQ(r.err, "File /Ojson not found.\r\n");
    EXPECT_EQ(r.status, 2);
}

// A /B after "--" is no switch: without one before it the run is a single run.
TEST(BatchArguments, ABAfterTheDoubleDashMakesNoBatch) {
    const std::vector<Stored> files = {{"good.wad", mapsWad()}};
    const Outcome dashed = runOver(korva::runKorva, {"good.wad", "--", "/B", "/D1"}, files);
    EXPECT_EQ(dashed.out, runOver(korva::runKorva, {"good.wad", "/D1"}, files).out);
}

// A folder is walked for the files the programs read, in byte order, its
// subfolders where their names fall; other files and links to folders are
// passed over.
TEST(BatchArguments, AFolderIsWalkedForWadsAndArchives) {
    // The argument holds a '/', which joins the names found under it on
    // every platform.
    MemoryFileSystem fs;
    for (const char* folder : {"lib", "lib/col", "lib/col/B", "lib/col/B/deep", "lib/col/a", "lib/other"})
        fs.addDirectory(folder);
    for (const char* path : {"lib/col/Z.WAD", "lib/col/B/deep/y.wad", "lib/col/wad", "lib/other/o.wad"})
        fs.addFile(path, mapsWad());
    for (const char* path : {"lib/col/B/x.Pk3", "lib/col/a/m.pke", "lib/col/a/n.zip", "lib/col/notes.txt"})
        fs.addFile(path, oneMapPk3());
    fs.addLink("lib/col/link", "lib/other");
    const int status = talmorix::runTalmorix({"/B", "lib/col", "/Ojson"}, fs);
    const auto document = nlohmann::json::parse(fs.standardOutputText(), nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << fs.standardOutputText();
    std::vector<std::string> names;
    for (const auto& element : document["files"]) names.push_back(element["wad"]);
    EXPECT_EQ(names, (std::vector<std::string>{"lib/col/B/deep/y.wad", "lib/col/B/x.Pk3", "lib/col/Z.WAD",
                                               "lib/col/a/m.pke", "lib/col/a/n.zip"}));
    EXPECT_EQ(document["summary"]["failed"], 0);
    EXPECT_EQ(status, 0);
}

// A folder that cannot be listed is a failed input, met as a file that is
// not found, and the batch goes on.
TEST(BatchArguments, AFolderThatCannotBeListedFails) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json);
        MemoryFileSystem fs;
        for (const char* folder : {"top", "top/lib", "top/lib/shut"}) fs.addDirectory(folder);
        fs.addFile("top/lib/a.wad", mapsWad());
        fs.denyListing("top/lib/shut", EACCES);
        std::vector<std::string> arguments = {"/B", "top/lib", "/D1"};
        if (json) arguments.push_back("/Ojson");
        const int status = korva::runKorva(arguments, fs);
        const std::string out = fs.standardOutputText();
        if (!json) {
            EXPECT_EQ(status, 0);
            EXPECT_NE(
                out.find("\r\nFolder top/lib/shut cannot be listed.\r\nFiles analyzed: 2, failed: 1, maps: 2\r\n"),
                std::string::npos)
                << out;
            continue;
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(fs.standardErrorText(), "Folder top/lib/shut cannot be listed.\r\n");
        const auto document = nlohmann::json::parse(out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << out;
        EXPECT_EQ(document["files"][1]["file"], "top/lib/shut");
        EXPECT_EQ(document["files"][1]["error"]["message"], "Folder top/lib/shut cannot be listed.");
    }
}

// /R names the batch's one report file, which the console's banner comes
// before, as in a single run; it may not be one of the batch's files.
TEST(BatchReport, OneReportFileForTheWholeBatch) {
    MemoryFileSystem fs;
    fs.addFile("a.wad", mapsWad());
    fs.addFile("b.wad", mapsWad());
    EXPECT_EQ(korva::runKorva({"/B", "a.wad", "b.wad", "/D1", "/Rreport.txt"}, fs), 0);
    const std::string console = fs.standardOutputText();
    const std::vector<std::string> consoleLines = splitLines(console);
    ASSERT_EQ(consoleLines.size(), 2u);
    const Outcome plain =
        runOver(korva::runKorva, {"/B", "a.wad", "b.wad", "/D1"}, {{"a.wad", mapsWad()}, {"b.wad", mapsWad()}});
    EXPECT_EQ(fs.text("report.txt"), plain.out);
    EXPECT_TRUE(startsWith(plain.out, console));

    const Outcome refused = runOver(korva::runKorva, {"/B", "a.wad", "b.wad", "/Ojson", "/Rb.wad"},
                                    {{"a.wad", mapsWad()}, {"b.wad", mapsWad()}});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "File b.wad is the WAD file and is not overwritten.\r\n");
}

// A part larger than the memory a file's output may take goes on in a
// temporary file, which is gone at the end; one that cannot be written
// fails the batch.
TEST(BatchParts, ALargePartGoesOnInATemporaryFile) {
    std::vector<Thing> things;
    for (int16_t i = 0; i < 20000; ++i) things.push_back({i, static_cast<int16_t>(-i), 0, 3004, 7});
    const Bytes large = WadBuilder().marker("MAP01").lump("THINGS", thingsLump(things)).build();
    const std::vector<Stored> files = {{"large.wad", large}, {"small.wad", mapsWad()}, {"large2.wad", large}};
    MemoryFileSystem fs;
    for (const Stored& file : files) fs.addFile(file.path, *file.bytes);
    ASSERT_EQ(korva::runKorva({"/B", "large.wad", "small.wad", "large2.wad", "/F3004", "/J2"}, fs), 0);
    EXPECT_EQ(fs.liveTemporaries(), 0u);
    const Outcome single = singleRun(korva::runKorva, "large.wad", {"/F3004"}, files);
    ASSERT_GT(single.out.size(), 768u * 1024);
    const std::string batch = fs.standardOutputText();
    EXPECT_EQ(batch.substr(0, single.out.size()), single.out);
    EXPECT_TRUE(batch.ends_with("Files analyzed: 3, failed: 0, maps: 4\r\n"));
    const auto& log = fs.callLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "temporary <temporary>"), log.end());

    MemoryFileSystem full;
    for (const Stored& file : files) full.addFile(file.path, *file.bytes);
    full.limitTemporaries(1000);
    EXPECT_EQ(korva::runKorva({"/B", "large.wad", "small.wad", "/F3004", "/J1"}, full), ENOSPC);
    EXPECT_TRUE(full.standardOutputText().ends_with("Runtime error 028 at 0002:0007.\r\n"));
    EXPECT_EQ(full.liveTemporaries(), 0u);
}

// On a terminal the progress line stands on standard error, erased before
// each message and at the end; elsewhere standard error has the messages
// alone.
TEST(BatchProgress, TheLineIsErasedBeforeEachMessageAndAtTheEnd) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        MemoryFileSystem fs;
        fs.addFile("a.wad", mapsWad());
        fs.addFile("b.wad", mapsWad());
        fs.setStandardErrorTerminal(terminal, 60);
        EXPECT_EQ(korva::runKorva({"/B", "a.wad", "missing.wad", "b.wad", "/Ojson", "/J1"}, fs), 2);
        const std::string err = fs.standardErrorText();
        if (!terminal) {
            EXPECT_EQ(err, "File missing.wad not found.\r\n");
            continue;
        }
        EXPECT_TRUE(startsWith(err, "\r[1/3]  33%  ")) << testing::PrintToString(err);
        EXPECT_NE(err.find(" left  missing.wad\r"), std::string::npos) << testing::PrintToString(err);
        const size_t message = err.find("File missing.wad not found.\r\n");
        ASSERT_NE(message, std::string::npos) << err;
        // Erased: blanks over the line, back at its start.
        EXPECT_EQ(err[message - 1], '\r');
        EXPECT_EQ(err.substr(0, message).find_last_not_of(' ', message - 2), err.rfind('\r', message - 2));
        EXPECT_EQ(err.back(), '\r');
        const size_t erased = err.rfind('\r', err.size() - 2);
        EXPECT_EQ(err.find_first_not_of(' ', erased + 1), err.size() - 1) << testing::PrintToString(err);
    }
}

}  // namespace
