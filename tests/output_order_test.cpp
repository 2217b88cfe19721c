// When console text reaches the system: before every call on the WAD or on
// a report file, and at the end, every console byte already written has
// been handed over, whether standard output is a terminal or not.
#include <gtest/gtest.h>

#include <functional>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

using Program = std::function<int(const std::vector<std::string>&, wad::FileSystem&)>;

struct OrderCase {
    std::string label;
    Program program;
    std::vector<std::string> arguments;
};

// Each call on a file other than standard output, with the size that
// standard output had reached when it was made.
struct OrderRun {
    MemoryFileSystem fs;
    int status = 0;
    std::vector<std::pair<std::string, size_t>> calls;

    OrderRun(const OrderCase& c, bool terminal) {
        fs.addFile("t.wad", twoMapWad());
        // Reads of 16 bytes, so that the WAD is read between the maps.
        fs.limitReadChunk(16);
        fs.setStandardOutputTerminal(terminal);
        status = c.program(c.arguments, fs);
        for (uint64_t n = 1; n <= fs.callLog().size(); ++n) {
            const std::string& what = fs.callLog()[n - 1];
            if (what != "write <stdout>") calls.emplace_back(what, fs.standardOutputSizeAtCall(n));
        }
    }
};

class OutputOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OutputOrderTest, ConsoleTextIsOutBeforeEveryFileCall) {
    // On a terminal each line goes out as it ends: the reference.
    const OrderRun terminal(GetParam(), true);
    const OrderRun piped(GetParam(), false);
    ASSERT_EQ(terminal.status, 0);
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(piped.fs.standardOutputText(), terminal.fs.standardOutputText());
    EXPECT_EQ(piped.calls, terminal.calls);
    // The banner is out before the WAD is first opened.
    ASSERT_FALSE(piped.calls.empty());
    EXPECT_EQ(piped.calls.front().first, "open t.wad");
    EXPECT_GT(piped.calls.front().second, 0u);
    // Between two file calls the text is gathered into one write.
    EXPECT_LT(piped.fs.standardOutputWrites(), terminal.fs.standardOutputWrites());
}

INSTANTIATE_TEST_SUITE_P(Runs, OutputOrderTest,
                         testing::Values(OrderCase{"korva", korva::runKorva, {"t.wad", "/D5", "/F3001"}},
                                         OrderCase{
                                             "korvaReport", korva::runKorva, {"t.wad", "/D5", "/Rr.txt", "/F3001"}},
                                         OrderCase{"talmorix", talmorix::runTalmorix, {"t.wad"}}),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.label; });

TEST(OutputOrder, EachMapIsOutBeforeTheNextReadOfTheWad) {
    const OrderRun run(OrderCase{"", korva::runKorva, {"t.wad", "/D1"}}, false);
    const std::string out = run.fs.standardOutputText();
    const size_t firstReportEnd = out.find("Found map: MAP02");
    ASSERT_NE(firstReportEnd, std::string::npos);
    // The read of the directory entry after MAP01's THINGS finds its report out.
    bool seen = false;
    for (const auto& [what, size] : run.calls)
        if (what == "read t.wad" && size >= firstReportEnd) seen = true;
    EXPECT_TRUE(seen);
}

// Memory that runs out ends like any failure: the report file is complete
// and the failure line names ENOMEM.
TEST(OutputOrder, RunningOutOfMemoryEndsWithTheFailureLine) {
    MemoryFileSystem baseline;
    baseline.addFile("t.wad", twoMapWad());
    ASSERT_EQ(korva::runKorva({"t.wad", "/Rr.txt", "/D1"}, baseline), 0);
    uint64_t lastRead = 0;
    for (uint64_t n = 1; n <= baseline.callLog().size(); ++n)
        if (baseline.callLog()[n - 1] == "read t.wad") lastRead = n;
    ASSERT_GT(lastRead, 0u);

    MemoryFileSystem fs;
    fs.addFile("t.wad", twoMapWad());
    fs.limitReadChunk(16);
    fs.failCallWithBadAlloc(lastRead + 3);
    EXPECT_EQ(korva::runKorva({"t.wad", "/Rr.txt", "/D1"}, fs), 12);
    const std::vector<std::string> lines = splitLines(fs.standardOutputText());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Runtime error 012 at 0005:0001.");
    const std::string report = fs.text("r.txt");
    EXPECT_TRUE(startsWith(report, "KORVA "));
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

}  // namespace
