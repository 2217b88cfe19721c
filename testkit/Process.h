// Runs a real executable for black-box tests and captures what it writes.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace wadtest {

struct ProcessResult {
    int status = -1;  // the exit status, or -1 when the program did not exit by itself
    long maxResidentKiB = 0;
    std::string out;
    std::string err;
};

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The executables under test: the build's own, or those that the
// environment names (KORVA_TEST_KORVA, KORVA_TEST_TALMORIX), such as the
// Windows build.
inline std::string executableFromEnvironment(const char* variable, const char* built) {
    const char* named = std::getenv(variable);
    return named != nullptr && *named != 0 ? named : built;
}

// A wrapper that runs each executable, such as wine for the Windows build:
// KORVA_TEST_LAUNCHER.  Empty when the executables run by themselves.
inline std::string launcher() {
    const char* named = std::getenv("KORVA_TEST_LAUNCHER");
    return named != nullptr ? named : "";
}

// True when the executables under test are the Windows build.
inline bool testingWindowsBuild() { return !launcher().empty(); }

// Runs program with the arguments in the folder cwd, standard input from
// /dev/null and standard output to stdoutPath (a file in cwd when empty);
// through the wrapper when one is given.
inline ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& cwd, const std::string& stdoutPath = "",
                                const std::string& wrapper = "") {
    const std::filesystem::path outFile = cwd / ".stdout";
    const std::filesystem::path errFile = cwd / ".stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        const std::string target = stdoutPath.empty() ? outFile.string() : stdoutPath;
        const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        if (!wrapper.empty()) argv.push_back(const_cast<char*>(wrapper.c_str()));
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProcessResult result;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.maxResidentKiB = usage.ru_maxrss;
    if (stdoutPath.empty()) result.out = readWholeFile(outFile);
    result.err = readWholeFile(errFile);
    return result;
}

// Runs one of the executables under test, through the launcher when one is set.
inline ProcessResult runExecutable(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& cwd, const std::string& stdoutPath = "") {
    return runProcess(program, arguments, cwd, stdoutPath, launcher());
}

inline std::string korvaExecutable() { return executableFromEnvironment("KORVA_TEST_KORVA", KORVA_EXE); }
inline std::string talmorixExecutable() { return executableFromEnvironment("KORVA_TEST_TALMORIX", TALMORIX_EXE); }

// A fresh empty folder, removed with its contents at the end of the test.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/korva-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path path_;
};

}  // namespace wadtest
