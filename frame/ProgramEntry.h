// The skeleton that both programs run, from the process entry to its exit:
// the banner, the usage and help texts, the probe of the run's files, the
// program's own run, and the one place where a failure is caught.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/BatchJoin.h"
#include "frame/ReportOutput.h"
#include "platform/FileSystem.h"

namespace wad {

// The exit status of a structured document's run whose WAD argument names
// no file, or a file that is not a WAD file; a refused report file is 1.
inline constexpr int kStatusRefused = 1;
inline constexpr int kStatusNotFound = 2;
inline constexpr int kStatusNotWad = 3;

struct RunOutcome;

// The arguments of a run: its files and its switches.  A single run has
// one file, the first argument, and the switches after it.  With /B
// anywhere the run is a batch: every argument is a switch (it starts with
// '/') or an input, and every argument after "--" is an input.
struct RunArguments {
    std::vector<std::string> files;
    std::vector<std::string> switches;
    bool batch = false;
    // Where a single run of a batch keeps what it found out; none otherwise.
    RunOutcome* outcome = nullptr;
};

// The files and switches among the arguments after the program name.
// Under /B, an argument that starts with '/' is a switch, or with paths an
// input when it names an existing file or folder.
RunArguments runArguments(const std::vector<std::string>& arguments, FileSystem* paths = nullptr);

// Whether an argument is /B, either case.
bool isBatchSwitch(const std::string& argument);

// The help lines of the batch's switches, the last of both programs'.
inline constexpr const char* kBatchHelpLine = "/B         - analyze every file and folder named, as one batch";
inline constexpr const char* kWorkersHelpLine = "/Jn        - read n files at once (default = the number of cores)";

struct ProgramDescription {
    std::string banner;
    // Written after the banner and its empty line when there is no argument.
    std::vector<std::string> usage;
    // What --help, -h and /? write after the banner and its empty line: the
    // usage text with every switch.
    std::vector<std::string> help;
    // Whether the banner goes to standard output first; empty means always.
    // It sees every argument, before anything is written.  A run with a
    // WAD argument and no banner writes a structured document, which keeps
    // standard output to itself: its messages go to standard error.
    std::function<bool(const std::vector<std::string>& arguments)> writesBanner;
    // The run once every file of the run has passed the probe.  Returns the
    // exit status.
    std::function<int(const RunArguments& arguments, FileSystem& fileSystem, ReportOutput& out)> body;
    // A batch (/B) over the inputs in arguments.files: the joiner of the
    // form the switches choose, once the batch's report file (/R), if
    // any, has been made.  Null when the batch is refused: the program has
    // said why, and status is the exit status.
    std::function<std::unique_ptr<BatchJoiner>(const RunArguments& arguments, FileSystem& fileSystem, ReportOutput& out,
                                               int& status)>
        batch;
};

// What a single run of one file of a batch gave.
struct SingleRun {
    int status = 0;
    bool notFound = false;                // the probe found no such file
    std::optional<RuntimeError> failure;  // what cut the run short
};

// One file's single run (arguments.files holds it) after its banner: the
// probe of the file, the program's body, and its failure caught and written
// as the program's entry writes it, all over the file system given.
// structured tells whether the messages go to standard error.
SingleRun runSingleFile(const ProgramDescription& program, const RunArguments& arguments, bool structured,
                        FileSystem& fileSystem);

// Runs the program over a file system; returns the exit status: the body's,
// or the error number of a failure.  Every operation on the WAD goes
// through a layer that first hands pending console text to the system.
int runProgram(const ProgramDescription& program, const std::vector<std::string>& arguments, FileSystem& fileSystem);

using ProgramRunner = int (*)(const std::vector<std::string>& arguments, FileSystem& fileSystem);

// The process entry of both programs: the write signals are ignored, and
// the program runs over the platform's files, with the arguments that
// takeArguments gives (platform/Process.h: those after the program name,
// as UTF-8).
int programMain(const std::function<std::vector<std::string>()>& takeArguments, ProgramRunner run);

}  // namespace wad
