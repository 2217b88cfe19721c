// The atlas of a batch, run as a process over real folders: index.html and
// a page per file, each page the page of a single run of its file, the
// names unique and kept inside the folder whatever the files are called, a
// failed file between good ones, the svg subfolders, for one worker and
// for four.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testkit/Process.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;
namespace fs = std::filesystem;

namespace {

// A square room of 64 units with an imp, a trooper on skills 1-2 and a
// player start, under the marker name.
void addRoom(WadBuilder& b, const std::string& name) {
    b.marker(name)
        .lump("THINGS", thingsLump({{10, 10, 0, 3001, 4}, {20, 20, 0, 3004, 1}, {40, 40, 0, 1, 7}}))
        .lump("LINEDEFS", linedefsLump({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}}))
        .lump("SIDEDEFS", sidedefsLump({0}))
        .lump("VERTEXES", vertexesLump({{0, 0}, {64, 0}, {64, 64}, {0, 64}}))
        .lump("SECTORS", sectorsLump({9}));
}

Bytes rooms(const std::vector<std::string>& names) {
    WadBuilder b;
    for (const std::string& name : names) addRoom(b, name);
    return b.build();
}

// MAP01 whole, then a MAP02 whose THINGS run past the end of the file.
Bytes cutShort() {
    WadBuilder b;
    addRoom(b, "MAP01");
    b.marker("MAP02").lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}})).size(100000);
    return b.build();
}

Bytes mod() { return ZipBuilder().entry("maps/map07.wad", rooms({"MAP07"})).build(); }

// Every file under the folder, by its path inside it, with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = readWholeFile(entry.path());
    return files;
}

// The pages that index.html links to, in its order.
std::vector<std::string> links(const std::string& index) {
    std::vector<std::string> pages;
    const std::regex link("<a href=\"([^\"]*)\">");
    for (std::sregex_iterator it(index.begin(), index.end(), link), end; it != end; ++it) pages.push_back((*it)[1]);
    return pages;
}

size_t rowsOf(const std::string& index, const std::string& start) {
    size_t rows = 0;
    for (const std::string& line : splitLines(index)) rows += line.rfind(start, 0) == 0 ? 1 : 0;
    return rows;
}

// The files of the batch, in argument order: two of one name in two
// folders, one whose name differs from theirs only in case, a PK3, a file
// cut short between good ones, names with spaces, quotes and markup.
struct BatchFile {
    std::string path;  // in the folder of the test
    Bytes bytes;
    std::string page;  // its page's name
};

std::vector<BatchFile> batchFiles() {
    // A name of characters a page name may not hold; under wine without
    // those that a Windows name may not hold either.
    const BatchFile odd = testingWindowsBuild()
                              ? BatchFile{"my (odd) map's.wad", rooms({"MAP01"}), "my__odd__map_s"}
                              : BatchFile{"my \"<odd>\" map's.wad", rooms({"MAP01"}), "my___odd___map_s"};
    return {
        {"a/doom2.wad", rooms({"MAP01", "MAP02"}), "doom2"},
        {"b/doom2.wad", rooms({"MAP03"}), "doom2-2"},
        {"cut.wad", cutShort(), "cut"},
        {"c/DOOM2.wad", rooms({"E1M1"}), "DOOM2-3"},
        {"mod.pk3", mod(), "mod"},
        odd,
        {"index.wad", rooms({"MAP05"}), "index-2"},
    };
}

class BatchAtlas : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        for (const char* folder : {"a", "b", "c"}) fs::create_directory(work_ / folder);
        for (const BatchFile& file : files_) work_.write(file.path, file.bytes);
    }

    ProcessResult batch(const std::string& form, const std::string& folder) const {
        std::vector<std::string> arguments{"/B"};
        for (const BatchFile& file : files_) arguments.push_back(file.path);
        arguments.insert(arguments.end(), {form, "/R" + folder, GetParam()});
        return runExecutable(korvaExecutable(), arguments, work_.path());
    }
    ProcessResult single(const BatchFile& file, const std::string& form, const std::string& target) const {
        return runExecutable(korvaExecutable(), {file.path, form, "/R" + target}, work_.path());
    }

    TempFolder work_;
    const std::vector<BatchFile> files_ = batchFiles();
};

TEST_P(BatchAtlas, EachPageIsTheSingleRunsPageAndTheIndexLinksThemAll) {
    const ProcessResult r = batch("/Ohtml", "atlas");
    EXPECT_NE(r.status, 0) << "a file of the batch fails";
    const std::map<std::string, std::string> written = filesUnder(work_ / "atlas");
    ASSERT_EQ(written.count("index.html"), 1u) << r.err;
    const std::string& index = written.at("index.html");

    std::set<std::string> expected{"index.html"};
    for (const BatchFile& file : files_) {
        SCOPED_TRACE(file.path);
        const std::string page = file.page + ".html";
        expected.insert(page);
        ASSERT_EQ(written.count(page), 1u);
        // The page is the one a single run writes, cut short with its
        // file where the file is.
        const ProcessResult alone = single(file, "/Ohtml", "alone.html");
        EXPECT_EQ(written.at(page), readWholeFile(work_ / "alone.html"));
        EXPECT_EQ(alone.status == 0, file.path != "cut.wad");
    }
    // Nothing else is written, and every link leads to a page written, in
    // the order of the files.
    std::set<std::string> names;
    for (const auto& [name, text] : written) names.insert(name);
    EXPECT_EQ(names, expected);
    std::vector<std::string> pages;
    for (const BatchFile& file : files_) pages.push_back(file.page + ".html");
    EXPECT_EQ(links(index), pages);

    // A row per file, the one cut short marked as failed, with its failure.
    EXPECT_EQ(rowsOf(index, "<tr><td"), files_.size() - 1);
    EXPECT_EQ(rowsOf(index, "<tr class=\"failed\">"), 1u);
    EXPECT_NE(index.find("<tr class=\"failed\"><td class=\"text\"><a href=\"cut.html\">cut.wad</a></td>"),
              std::string::npos);
    EXPECT_NE(index.find("Runtime error 100"), std::string::npos);
    EXPECT_NE(index.find(testingWindowsBuild() ? ">my (odd) map&#39;s.wad</a>"
                                               : ">my &quot;&lt;odd&gt;&quot; map&#39;s.wad</a>"),
              std::string::npos);
    // Two maps, each with its secret sector, the trooper on skills 1-2 and
    // the imp on 4-5: the figures of the index are the totals of the page.
    EXPECT_NE(index.find("<a href=\"doom2.html\">a/doom2.wad</a></td><td>2</td><td>2</td><td>0</td><td>2</td>"
                         "<td>0</td><td>0</td><td>2</td><td>2</td><td>0</td><td>2</td></tr>"),
              std::string::npos);
    EXPECT_NE(index.find("<tfoot><tr><th>Total: 7 files, 1 failed</th><td>7</td><td>7</td>"), std::string::npos);
}

TEST_P(BatchAtlas, EachSubfolderHoldsTheSingleRunsPictures) {
    batch("/Osvg", "pictures");
    const std::map<std::string, std::string> written = filesUnder(work_ / "pictures");
    std::map<std::string, std::string> expected;
    for (const BatchFile& file : files_) {
        const fs::path alone = work_ / ("alone-" + file.page);
        single(file, "/Osvg", alone.string());
        for (const auto& [name, text] : filesUnder(alone)) expected[file.page + "/" + name] = text;
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(Workers, BatchAtlas, ::testing::Values("/J1", "/J4"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("J") + (info.param + 2);
                         });

// Names from outside the folder stay in it: the page of ../x.wad is x.html.
TEST(BatchAtlasNames, AFileOutsideTheFolderHasItsPageInside) {
    TempFolder top;
    fs::create_directory(top / "work");
    top.write("x.wad", rooms({"MAP01"}));
    const ProcessResult r = runExecutable(korvaExecutable(), {"/B", "../x.wad", "/Ohtml", "/Ratlas"}, top / "work");
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> names;
    for (const auto& [name, text] : filesUnder(top.path())) names.insert(name);
    names.erase("work/.stdout");
    names.erase("work/.stderr");
    EXPECT_EQ(names, (std::set<std::string>{"x.wad", "work/atlas/index.html", "work/atlas/x.html"}));
}

// An index.html that is a file of the batch is never overwritten.
TEST(BatchAtlasNames, AnIndexThatIsAFileOfTheBatchIsRefused) {
    TempFolder work;
    fs::create_directory(work / "atlas");
    const Bytes wad = rooms({"MAP01"});
    work.write("atlas/index.html", wad);
    const ProcessResult r =
        runExecutable(korvaExecutable(), {"/B", "atlas/index.html", "/Ohtml", "/Ratlas"}, work.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "File atlas/index.html is the WAD file and is not overwritten.\r\n");
    const std::map<std::string, std::string> written = filesUnder(work / "atlas");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.at("index.html"), std::string(wad.begin(), wad.end()));
}

struct RefusedCase {
    const char* title;
    std::vector<std::string> switches;
    int status;  // 0: any but 0
    std::string err;
};

class BatchAtlasRefused : public ::testing::TestWithParam<RefusedCase> {};

// Without a folder the batch writes nothing; a file named as the folder is
// not a folder, and is left as it is.
TEST_P(BatchAtlasRefused, NothingIsWritten) {
    TempFolder work;
    work.write("m.wad", rooms({"MAP01"}));
    work.write("taken", {'x'});
    std::vector<std::string> arguments{"/B", "m.wad"};
    arguments.insert(arguments.end(), GetParam().switches.begin(), GetParam().switches.end());
    const ProcessResult r = runExecutable(korvaExecutable(), arguments, work.path());
    if (GetParam().status != 0) {
        EXPECT_EQ(r.status, GetParam().status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, GetParam().err);
    } else {
        EXPECT_NE(r.status, 0);
    }
    std::set<std::string> names;
    for (const auto& [name, text] : filesUnder(work.path())) names.insert(name);
    names.erase(".stdout");
    names.erase(".stderr");
    EXPECT_EQ(names, (std::set<std::string>{"m.wad", "taken"}));
    EXPECT_EQ(readWholeFile(work / "taken"), "x");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BatchAtlasRefused,
    ::testing::Values(RefusedCase{"no_folder", {"/Ohtml"}, 1, "The atlas of a batch needs /R with a folder.\r\n"},
                      RefusedCase{
                          "standard_output", {"/Ohtml", "/R"}, 1, "The atlas of a batch needs /R with a folder.\r\n"},
                      RefusedCase{"a_file", {"/Ohtml", "/Rtaken"}, 0, ""},
                      RefusedCase{"a_file_for_pictures", {"/Osvg", "/Rtaken"}, 0, ""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.title); });

}  // namespace
