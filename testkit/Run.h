// Runs korva or talmorix in-process over a file system in memory, and keeps
// what the run wrote.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

namespace wadtest {

// The entry of either program: korva::runKorva or talmorix::runTalmorix.
using Program = int (*)(const std::vector<std::string>&, wad::FileSystem&);

// How the file system behaves during the run.
struct RunConditions {
    size_t readChunk = SIZE_MAX;  // at most this many bytes per read, like a pipe
    bool terminal = false;        // standard output is a terminal
    uint64_t failingCall = 0;     // this call (from 1) fails with failError; 0 for none
    int failError = EIO;
    bool badAlloc = false;  // the failing call throws std::bad_alloc instead
};

// A file the file system holds before the run.
struct StoredFile {
    std::string path;
    Bytes bytes;
};

// One run.  The file system stays for what else the run left behind: the
// report files and the log of the calls.
struct ProgramRun {
    MemoryFileSystem fs;
    int status = 0;
    std::string out;                 // standard output
    std::string err;                 // standard error
    std::vector<std::string> lines;  // standard output split at CR LF

    // The program with the arguments, over a file system that holds the files.
    ProgramRun(Program program, const std::vector<std::string>& arguments, const std::vector<StoredFile>& files = {},
               const RunConditions& conditions = {}) {
        for (const StoredFile& file : files) fs.addFile(file.path, file.bytes);
        fs.limitReadChunk(conditions.readChunk);
        fs.setStandardOutputTerminal(conditions.terminal);
        if (conditions.failingCall != 0 && conditions.badAlloc) {
            fs.failCallWithBadAlloc(conditions.failingCall);
        } else if (conditions.failingCall != 0) {
            fs.failCall(conditions.failingCall, conditions.failError);
        }
        status = program(arguments, fs);
        out = fs.standardOutputText();
        err = fs.standardErrorText();
        lines = splitLines(out);
    }

    // The text of a file the run wrote, or "" when it wrote none there.
    std::string written(const std::string& path) const { return fs.hasFile(path) ? fs.text(path) : ""; }
};

// The program with the path, then the switches, as its arguments.
inline ProgramRun run(Program program, const std::string& path, const Bytes& file,
                      const std::vector<std::string>& switches = {}, const RunConditions& conditions = {}) {
    std::vector<std::string> arguments = {path};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return ProgramRun(program, arguments, {{path, file}}, conditions);
}

// Runs of one program over an input file of one name, for the tests of a
// file: const Runner korvaRun{korva::runKorva, "m.wad"}; then
// korvaRun(wad, {"/D1"}) gives the run of "korva m.wad /D1".
struct Runner {
    Program program;
    std::string path;

    ProgramRun operator()(const Bytes& file, const std::vector<std::string>& switches = {},
                          const RunConditions& conditions = {}) const {
        return run(program, path, file, switches, conditions);
    }
};

// talmorix's secret sector lines: those between "Secret sectors:" and the
// empty line after them, of every map.
inline std::vector<std::string> secretLines(const ProgramRun& r) {
    std::vector<std::string> found;
    bool inside = false;
    for (const std::string& line : r.lines) {
        if (line == "Secret sectors:") {
            inside = true;
        } else if (line.empty()) {
            inside = false;
        } else if (inside) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace wadtest
