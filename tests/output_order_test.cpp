// When console text reaches the system: before every call on the WAD or on
// a report file, and at the end, every console byte already written has
// been handed over, whether standard output is a terminal or not.
#include <gtest/gtest.h>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

struct OrderCase {
    std::string label;
    Program program;
    std::vector<std::string> arguments;
};

// Each call on a file other than standard output, with the size that
// standard output had reached when it was made.
struct OrderRun {
    ProgramRun run;
    std::vector<std::pair<std::string, size_t>> calls;

    // Reads of 16 bytes, so that the WAD is read between the maps.
    OrderRun(const OrderCase& c, bool terminal)
        : run(c.program, c.arguments, {{"t.wad", twoMapWad()}}, {.readChunk = 16, .terminal = terminal}) {
        const MemoryFileSystem& fs = run.fs;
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
    ASSERT_EQ(terminal.run.status, 0);
    ASSERT_EQ(piped.run.status, 0);
    EXPECT_EQ(piped.run.out, terminal.run.out);
    EXPECT_EQ(piped.calls, terminal.calls);
    // The banner is out before the WAD is first opened.
    ASSERT_FALSE(piped.calls.empty());
    EXPECT_EQ(piped.calls.front().first, "open t.wad");
    EXPECT_GT(piped.calls.front().second, 0u);
    // Between two file calls the text is gathered into one write.
    EXPECT_LT(piped.run.fs.standardOutputWrites(), terminal.run.fs.standardOutputWrites());
}

INSTANTIATE_TEST_SUITE_P(Runs, OutputOrderTest,
                         testing::Values(OrderCase{"korva", korva::runKorva, {"t.wad", "/D5", "/F3001"}},
                                         OrderCase{
                                             "korvaReport", korva::runKorva, {"t.wad", "/D5", "/Rr.txt", "/F3001"}},
                                         OrderCase{"talmorix", talmorix::runTalmorix, {"t.wad"}}),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.label; });

TEST(OutputOrder, EachMapIsOutBeforeTheNextReadOfTheWad) {
    const OrderRun run(OrderCase{"", korva::runKorva, {"t.wad", "/D1"}}, false);
    const std::string& out = run.run.out;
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
    const std::vector<std::string> arguments = {"t.wad", "/Rr.txt", "/D1"};
    const ProgramRun baseline(korva::runKorva, arguments, {{"t.wad", twoMapWad()}});
    ASSERT_EQ(baseline.status, 0);
    const std::vector<std::string>& log = baseline.fs.callLog();
    uint64_t lastRead = 0;
    for (uint64_t n = 1; n <= log.size(); ++n)
        if (log[n - 1] == "read t.wad") lastRead = n;
    ASSERT_GT(lastRead, 0u);

    const ProgramRun r(korva::runKorva, arguments, {{"t.wad", twoMapWad()}},
                       {.readChunk = 16, .failingCall = lastRead + 3, .badAlloc = true});
    EXPECT_EQ(r.status, 12);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "Runtime error 012 at 0005:0001.");
    const std::string report = r.fs.text("r.txt");
    EXPECT_TRUE(startsWith(report, "KORVA "));
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

}  // namespace
