// Every file operation of a run fails in turn: each open, read, seek, write
// and close, of the WAD, of a report file and of standard output.  Each run
// must end with one failure line carrying the right number, and keep every
// line written before it.
#include <gtest/gtest.h>

#include <algorithm>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

constexpr int kInjected = EIO;

struct Scenario {
    std::string label;
    Program program;
    std::vector<std::string> arguments;
    bool terminal;
    size_t readChunk = SIZE_MAX;  // at most this many bytes per read of the WAD
};

// The scenario's run over the two-map WAD, with the call (from 1) failing; 0 for none.
ProgramRun scenarioRun(const Scenario& s, uint64_t failingCall, size_t readChunk) {
    return ProgramRun(
        s.program, s.arguments, {{"t.wad", twoMapWad()}},
        {.readChunk = readChunk, .terminal = s.terminal, .failingCall = failingCall, .failError = kInjected});
}

ProgramRun scenarioRun(const Scenario& s, uint64_t failingCall) { return scenarioRun(s, failingCall, s.readChunk); }

std::string reportOf(const ProgramRun& r) { return r.written("report.txt"); }

bool isPrefix(const std::string& part, const std::string& whole) { return whole.compare(0, part.size(), part) == 0; }

class FaultInjectionTest : public testing::TestWithParam<Scenario> {};

TEST_P(FaultInjectionTest, EveryFailingCallEndsWithOneFailureLine) {
    const Scenario& s = GetParam();
    const ProgramRun baseline = scenarioRun(s, 0);
    ASSERT_EQ(baseline.status, 0);
    const std::vector<std::string> log = baseline.fs.callLog();
    const std::string baseOut = baseline.out;
    const std::string baseReport = reportOf(baseline);
    // The existence probe opens and closes the WAD first.
    const auto firstCall = [&](const std::string& what) {
        return static_cast<uint64_t>(std::find(log.begin(), log.end(), what) - log.begin()) + 1;
    };
    const uint64_t probeOpen = firstCall("open t.wad");
    const uint64_t probeClose = firstCall("close t.wad");

    for (uint64_t call = 1; call <= log.size(); ++call) {
        const std::string& what = log[call - 1];
        SCOPED_TRACE("call " + std::to_string(call) + ": " + what);
        const ProgramRun run = scenarioRun(s, call);
        const std::string& out = run.out;
        const std::vector<std::string>& lines = run.lines;

        if (call == probeOpen || call == probeClose) {
            // A failed probe only makes the file not found.
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(lastLine(lines), "File t.wad not found.");
            continue;
        }
        const bool reportWrite = startsWith(what, "write ") && what != "write <stdout>";
        const int expected = reportWrite ? 101 : kInjected;
        EXPECT_EQ(run.status, expected);
        ASSERT_FALSE(lines.empty());
        const std::string number = expected == 101 ? "101" : "005";
        EXPECT_TRUE(startsWith(lines.back(), "Runtime error " + number + " at ")) << lines.back();
        size_t failureLines = 0;
        for (const std::string& line : lines) failureLines += startsWith(line, "Runtime error ");
        EXPECT_EQ(failureLines, 1u);
        // Lines before the failure are the whole run's lines, in order.  A
        // failed write to standard output loses only what that write held.
        const std::string before = out.substr(0, out.size() - lines.back().size() - 2);
        if (what != "write <stdout>") {
            EXPECT_TRUE(isPrefix(before, baseOut)) << before;
        }
        const std::string report = reportOf(run);
        EXPECT_TRUE(isPrefix(report, baseReport));
        if (!reportWrite && !report.empty()) {
            EXPECT_TRUE(report.size() >= 2 && report.compare(report.size() - 2, 2, "\r\n") == 0);
        }
    }
}

const Program kKorva = korva::runKorva;
const Program kTalmorix = talmorix::runTalmorix;

INSTANTIATE_TEST_SUITE_P(
    Runs, FaultInjectionTest,
    testing::Values(Scenario{"korvaConsole", kKorva, {"t.wad", "/D5", "/F3001"}, false},
                    Scenario{"korvaTerminal", kKorva, {"t.wad", "/D5", "/F3001"}, true},
                    Scenario{"korvaReport", kKorva, {"t.wad", "/Rfirst.txt", "/Rreport.txt", "/D5", "/F3001"}, true},
                    Scenario{"talmorixConsole", kTalmorix, {"t.wad"}, false},
                    Scenario{"talmorixTerminal", kTalmorix, {"t.wad"}, true},
                    // Reads of 16 bytes, so that every record and entry has reads of its own.
                    Scenario{"korvaSmallReads", kKorva, {"t.wad", "/Rreport.txt", "/D5", "/F3001"}, false, 16},
                    Scenario{"talmorixSmallReads", kTalmorix, {"t.wad"}, false, 16}),
    [](const testing::TestParamInfo<Scenario>& info) { return info.param.label; });

// The report file holds everything written before a failure of the WAD:
// here the close of the WAD at the end of the walk, after every line.
TEST(FaultInjection, AReportFileIsCompleteUpToAWadFailure) {
    Scenario s{"", kKorva, {"t.wad", "/Rreport.txt", "/D1"}, false};
    // Reads of 16 bytes at most, so that the WAD is read in many calls.
    const ProgramRun baseline = scenarioRun(s, 0, 16);
    const std::vector<std::string> log = baseline.fs.callLog();
    uint64_t lastClose = 0;
    for (uint64_t i = 0; i < log.size(); ++i)
        if (log[i] == "close t.wad") lastClose = i + 1;
    ASSERT_GT(lastClose, 0u);
    const ProgramRun run = scenarioRun(s, lastClose, 16);
    EXPECT_EQ(run.status, kInjected);
    EXPECT_EQ(reportOf(run), reportOf(baseline));
    EXPECT_EQ(lastLine(run.lines), "Runtime error 005 at 0001:0006.");
}

}  // namespace
