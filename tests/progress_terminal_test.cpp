// The progress line of a real batch: korva /B over three files with its
// standard error on a pseudo-terminal of a known width shows the line,
// cut to that width, and erases it; with standard error on a pipe it
// writes nothing there.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "testkit/Process.h"
#include "testkit/WadBuilder.h"

namespace {

const std::string kKorva = wadtest::korvaExecutable();

// Runs korva in cwd with standard output to /dev/null and standard error to
// the descriptor errors (the child's end of a terminal or a pipe), reading
// what reaches the other end until every writer is gone.
std::string runWithStandardError(const std::filesystem::path& cwd, const std::vector<std::string>& arguments,
                                 int reading, int errors, const char* terminalName, int& status) {
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(reading);
        if (terminalName != nullptr) {
            // A session of its own, whose controlling terminal is the pty.
            ::setsid();
            errors = ::open(terminalName, O_RDWR);
        }
        const int nothing = ::open("/dev/null", O_RDWR);
        if (errors < 0 || nothing < 0 || ::chdir(cwd.c_str()) != 0) _exit(127);
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::dup2(errors, 2);
        std::vector<char*> argv{const_cast<char*>(kKorva.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    if (errors >= 0) ::close(errors);
    std::string text;
    char part[4096];
    for (;;) {
        const ssize_t got = ::read(reading, part, sizeof part);
        if (got > 0) {
            text.append(part, static_cast<size_t>(got));
            continue;
        }
        // A terminal's master end reads EIO once the last writer is gone.
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    ::close(reading);
    int waited = 0;
    ::waitpid(pid, &waited, 0);
    status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    return text;
}

class ProgressTerminal : public testing::Test {
protected:
    void SetUp() override {
        if (wadtest::testingWindowsBuild()) GTEST_SKIP() << "no terminal of this kind under the launcher";
        for (const char* name : {"a-first-map-file-of-the-batch.wad", "b-second-map-file-of-the-batch.wad",
                                 "c-third-map-file-of-the-batch.wad"})
            folder_.write(name, wadtest::oneImpMapWad("MAP01"));
    }
    const std::vector<std::string> arguments_ = {"/B", ".", "/J1"};
    wadtest::TempFolder folder_;
};

TEST_F(ProgressTerminal, ShownOnATerminalAndErased) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const struct winsize size = {24, 40, 0, 0};
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    const std::string terminal = ::ptsname(master);
    int status = -1;
    const std::string text = runWithStandardError(folder_.path(), arguments_, master, -1, terminal.c_str(), status);
    EXPECT_EQ(status, 0);
    // The line after the first file, cut to 39 columns (on a slow machine
    // the next one too), then as many spaces over it.
    const std::regex shown("\r\\[1/3\\]  33%  0:0[0-9] left  \\./b-second-map-f(\r[^\r]{39})?\r {39}\r");
    EXPECT_TRUE(std::regex_match(text, shown)) << testing::PrintToString(text);
}

TEST_F(ProgressTerminal, NothingOnAPipe) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    int status = -1;
    const std::string text =
        runWithStandardError(folder_.path(), arguments_, pipeEnds[0], pipeEnds[1], nullptr, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "");
}

}  // namespace
