// The progress line of a batch on a terminal that records what it is
// sent, with a clock the test moves: what the line says, how often it is
// drawn, how it is erased, and that nothing reaches a file or a pipe.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "frame/ProgressLine.h"

namespace {

using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

// What a redraw sends: the line over "\r".
std::string redrawn(const std::string& line) {
    std::string sent(1, '\r');
    return sent.append(line);
}

class FakeTerminal final : public wad::OutputFile {
public:
    explicit FakeTerminal(bool terminal = true, unsigned columns = 0) : terminal_(terminal), columns_(columns) {}
    long long write(const uint8_t* source, size_t n) override {
        ++writes;
        if (failing) return -EIO;
        // A terminal may take a part of a write.
        const size_t taken = n > 7 ? n / 2 : n;
        sent.append(reinterpret_cast<const char*>(source), taken);
        return static_cast<long long>(taken);
    }
    int close() override { return 0; }
    bool isTerminal() const override { return terminal_; }
    unsigned columns() const override { return columns_; }

    // What was sent since the last look.
    std::string take() { return std::exchange(sent, {}); }

    std::string sent;
    size_t writes = 0;
    bool failing = false;

private:
    bool terminal_;
    unsigned columns_;
};

// A clock that stands still until the test moves it.
struct TestClock {
    Instant now{};
    wad::ProgressLine::Clock clock() {
        return [this] { return now; };
    }
};

struct LineCase {
    size_t files;
    size_t done;
    std::chrono::milliseconds elapsed;
    std::string current;
    std::string line;
};

class ProgressTextTest : public testing::TestWithParam<LineCase> {};

TEST_P(ProgressTextTest, SaysHowFarAndHowLong) {
    FakeTerminal terminal;
    TestClock time;
    wad::ProgressLine progress(terminal, GetParam().files, time.clock());
    time.now += GetParam().elapsed;
    progress.update(GetParam().done, GetParam().current);
    EXPECT_EQ(terminal.take(), redrawn(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(Lines, ProgressTextTest,
                         testing::Values(
                             // 508 ms for 812 files: 19,188 more take 12 seconds.
                             LineCase{20000, 812, 508ms, "maps/foo.wad", "[  812/20000]  4%  0:12 left  maps/foo.wad"},
                             LineCase{20000, 0, 0ms, "first.wad", "[    0/20000]  0%  -:-- left  first.wad"},
                             LineCase{3, 1, 1000ms, "b.wad", "[1/3]  33%  0:02 left  b.wad"},
                             LineCase{3, 3, 900ms, "", "[3/3]  100%  0:00 left  "},
                             // Rounded to the nearest second, minutes past ten, an hour and more.
                             LineCase{2, 1, 1499ms, "x", "[1/2]  50%  0:01 left  x"},
                             LineCase{2, 1, 1500ms, "x", "[1/2]  50%  0:02 left  x"},
                             LineCase{10, 1, 84000ms, "x", "[ 1/10]  10%  12:36 left  x"},
                             LineCase{10, 5, 3600000ms, "x", "[ 5/10]  50%  1:00:00 left  x"},
                             LineCase{100, 1, 400000ms, "x", "[  1/100]  1%  11:00:00 left  x"},
                             // A control character in a name would move the cursor.
                             LineCase{2, 0, 0ms, "a\nb\x1b[2J\x7f.wad", "[0/2]  0%  -:-- left  a?b?[2J?.wad"},
                             // Cut to 79 columns when the terminal's width is unknown, a
                             // character of UTF-8 counting once and never split.
                             LineCase{2, 0, 0ms, std::string(100, 'w'),
                                      "[0/2]  0%  -:-- left  " + std::string(79 - 22, 'w')},
                             LineCase{2, 0, 0ms, std::string(56, 'w') + "\xc3\xa9\xc3\xa9",
                                      "[0/2]  0%  -:-- left  " + std::string(56, 'w') + "\xc3\xa9"}));

TEST(ProgressLine, NothingWhenStandardErrorIsNoTerminal) {
    FakeTerminal pipe(false);
    TestClock time;
    {
        wad::ProgressLine progress(pipe, 3, time.clock());
        for (size_t done = 0; done < 3; ++done) {
            time.now += 1s;
            progress.update(done, "a.wad");
        }
        progress.erase();
    }
    EXPECT_EQ(pipe.writes, 0u);
}

TEST(ProgressLine, NothingForOneFile) {
    FakeTerminal terminal;
    {
        wad::ProgressLine progress(terminal, 1);
        progress.update(0, "only.wad");
    }
    EXPECT_EQ(terminal.writes, 0u);
}

TEST(ProgressLine, DrawnAtMostTenTimesASecond) {
    FakeTerminal terminal;
    TestClock time;
    wad::ProgressLine progress(terminal, 100, time.clock());
    progress.update(0, "a.wad");
    EXPECT_FALSE(terminal.take().empty());
    time.now += 99ms;
    progress.update(1, "b.wad");
    EXPECT_EQ(terminal.take(), "");
    time.now += 1ms;
    progress.update(2, "c.wad");
    EXPECT_EQ(terminal.take(), "\r[  2/100]  2%  0:05 left  c.wad");
    // A second of updates, one a millisecond: ten lines.
    size_t lines = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        time.now += 1ms;
        progress.update(3, "d.wad");
        lines += !terminal.take().empty();
    }
    EXPECT_EQ(lines, 10u);
}

TEST(ProgressLine, AShorterLineCoversTheLongerOne) {
    FakeTerminal terminal;
    TestClock time;
    wad::ProgressLine progress(terminal, 10, time.clock());
    progress.update(0, "a-long-name.wad");
    const size_t longer = terminal.take().size() - 1;
    time.now += 1s;
    progress.update(1, "b.wad");
    const std::string line = "[ 1/10]  10%  0:09 left  b.wad";
    EXPECT_EQ(terminal.take(), redrawn(line + std::string(longer - line.size(), ' ')));
}

TEST(ProgressLine, ErasedBySpacesAndShownAgainAtTheNextUpdate) {
    FakeTerminal terminal;
    TestClock time;
    wad::ProgressLine progress(terminal, 10, time.clock());
    progress.erase();
    EXPECT_EQ(terminal.writes, 0u);
    progress.update(0, "a.wad");
    const std::string line = "[ 0/10]  0%  -:-- left  a.wad";
    EXPECT_EQ(terminal.take(), redrawn(line));
    progress.erase();
    EXPECT_EQ(terminal.take(), redrawn(std::string(line.size(), ' ')) + "\r");
    progress.erase();
    EXPECT_EQ(terminal.take(), "");
    // Within the tenth of a second: the line comes back at once.
    progress.update(0, "a.wad");
    EXPECT_EQ(terminal.take(), redrawn(line));
}

TEST(ProgressLine, ErasedAtTheEnd) {
    FakeTerminal terminal;
    TestClock time;
    {
        wad::ProgressLine progress(terminal, 10, time.clock());
        progress.update(0, "a.wad");
        terminal.take();
    }
    EXPECT_EQ(terminal.take(), redrawn(std::string(29, ' ')) + "\r");
}

TEST(ProgressLine, CutToTheTerminalsWidth) {
    FakeTerminal terminal(true, 30);
    TestClock time;
    wad::ProgressLine progress(terminal, 10, time.clock());
    progress.update(0, "maps/a-long-name.wad");
    EXPECT_EQ(terminal.take(), "\r[ 0/10]  0%  -:-- left  maps/");
}

TEST(ProgressLine, AFailedWriteEndsTheLine) {
    FakeTerminal terminal;
    TestClock time;
    wad::ProgressLine progress(terminal, 10, time.clock());
    terminal.failing = true;
    progress.update(0, "a.wad");
    const size_t writes = terminal.writes;
    EXPECT_EQ(writes, 1u);
    terminal.failing = false;
    time.now += 1s;
    progress.update(1, "b.wad");
    progress.erase();
    EXPECT_EQ(terminal.writes, writes);
}

}  // namespace
