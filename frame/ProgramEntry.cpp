/*
 * Takes a program from its arguments to its exit status. programMain makes the file system and
 * calls the runner it is given. runProgram makes the output, lets runSkeleton answer help, version
 * and usage, pass on a batch or call the program's body, and then finishes the output.
 * runSingleFile does the same for one file with an output of its own. In both, exceptions end in
 * stopAfterFailure, and FileFailure is caught before RuntimeError, its base, because the file's
 * name would otherwise be lost.
 */
#include "frame/ProgramEntry.h"

#include <new>

#include "frame/Batch.h"
#include "frame/BatchInputs.h"
#include "platform/Process.h"

namespace wad {

namespace {

// The WAD's side of the file layer, with every call preceded by handing the
// console text written so far to the system.
class ConsoleFirstInput final : public InputFile {
public:
    ConsoleFirstInput(std::unique_ptr<InputFile> file, ReportOutput& out) : file_(std::move(file)), out_(out) {}
    long long read(uint8_t* destination, size_t n) override {
        // The flush comes before the call, so that earlier text is already out if the read takes
        // long or fails. If the flush throws, the file is not touched.
        out_.flushConsole();
        return file_->read(destination, n);
    }
    int seek(uint64_t offset) override {
        out_.flushConsole();
        return file_->seek(offset);
    }
    int close() override {
        out_.flushConsole();
        return file_->close();
    }
    int requireSeekable() override {
        out_.flushConsole();
        return file_->requireSeekable();
    }
    int size(uint64_t& bytes) override {
        out_.flushConsole();
        return file_->size(bytes);
    }

private:
    std::unique_ptr<InputFile> file_;
    // A reference, so the output must outlive each input wrapped here.
    ReportOutput& out_;
};

// Gives the same order to the calls of a whole file system. Inputs are wrapped, so their later
// reads and seeks flush too; outputs and temporary files are handed back as they are, and only
// their creation flushes. The standard streams pass through without a flush.
class ConsoleFirstFileSystem final : public FileSystem {
public:
    ConsoleFirstFileSystem(FileSystem& files, ReportOutput& out) : files_(files), out_(out) {}
    int openInput(const std::string& path, std::unique_ptr<InputFile>& file) override {
        out_.flushConsole();
        // Opened into a local first, so that the caller's pointer stays unchanged on an error.
        std::unique_ptr<InputFile> opened;
        const int error = files_.openInput(path, opened);
        if (error == 0) file = std::make_unique<ConsoleFirstInput>(std::move(opened), out_);
        return error;
    }
    int createOutput(const std::string& path, std::unique_ptr<OutputFile>& file) override {
        out_.flushConsole();
        return files_.createOutput(path, file);
    }
    int createFolder(const std::string& path) override {
        out_.flushConsole();
        return files_.createFolder(path);
    }
    bool sameFile(const std::string& first, const std::string& second) override {
        out_.flushConsole();
        return files_.sameFile(first, second);
    }
    int pathKind(const std::string& path, PathKind& kind) override {
        out_.flushConsole();
        return files_.pathKind(path, kind);
    }
    int listFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
        out_.flushConsole();
        return files_.listFolder(path, entries);
    }
    int createTemporary(std::unique_ptr<TemporaryFile>& file) override {
        out_.flushConsole();
        return files_.createTemporary(file);
    }
    OutputFile& standardOutput() override { return files_.standardOutput(); }
    OutputFile& standardError() override { return files_.standardError(); }

private:
    FileSystem& files_;
    ReportOutput& out_;
};

// The files as they are, but with one file opened already: the first open
// of its name is given that file, so the probe of a batch's file that finds
// it is also its open.
class OpenedFirstFileSystem final : public ForwardingFileSystem {
public:
    OpenedFirstFileSystem(FileSystem& files, const std::string& path, std::unique_ptr<InputFile> opened)
        : ForwardingFileSystem(files), path_(path), opened_(std::move(opened)) {}
    int openInput(const std::string& path, std::unique_ptr<InputFile>& file) override {
        // Moving the file out leaves opened_ null, so a second open of the same path goes to the
        // real file system. The paths must be equal as text; another spelling of the same file
        // does not match.
        if (opened_ && path == path_) {
            file = std::move(opened_);
            return 0;
        }
        return files_.openInput(path, file);
    }

private:
    // Refers to the caller's string, which must live as long as this object.
    const std::string& path_;
    std::unique_ptr<InputFile> opened_;
};

bool isHelpRequest(const std::string& argument) { return argument == "--help" || argument == "-h" || argument == "/?"; }

// The probe's message for a file that is not found; returns the run's
// exit status.
int notFound(const std::string& file, bool structured, ReportOutput& out) {
    // A structured form keeps standard output for its document, so the message goes to standard
    // error and the status reports the miss. In a text form the message is part of the output and
    // the status stays 0.
    if (structured) {
        out.errorLine("File " + file + " not found.");
        return kStatusNotFound;
    }
    out.write("File ");
    out.write(file);
    out.line(" not found.");
    return 0;
}

// The run after the courtesy switches: platform is the file system as it
// is, for a batch's workers, files the one that hands the console text to
// the system first.
int runSkeleton(const ProgramDescription& program, const std::vector<std::string>& arguments, FileSystem& platform,
                FileSystem& files, ReportOutput& out) {
    // The courtesy switches count only where no file of that name exists.
    const bool courtesy = !arguments.empty() && (isHelpRequest(arguments[0]) || arguments[0] == "--version") &&
                          !fileExists(files, arguments[0]);
    // The version is the banner alone, without the empty line that follows it elsewhere.
    if (courtesy && arguments[0] == "--version") {
        out.line(program.banner);
        return 0;
    }
    if (!courtesy && !arguments.empty())
        for (const std::string& warning : switchWarnings(program.checkedSwitches, runArguments(arguments).switches))
            out.errorLine(program.name + ": " + warning);
    // A program without a writesBanner function has its banner written. A help request gets it
    // without asking that function.
    if (courtesy || !program.writesBanner || program.writesBanner(arguments)) {
        out.line(program.banner);
        out.endLine();
    }
    if (arguments.empty() || courtesy) {
        for (const std::string& line : courtesy ? program.help : program.usage) out.line(line);
        return 0;
    }
    // Split again, now with the file system: in a batch, an argument such as "/data/a.wad" is an
    // input if that path exists, and a switch otherwise.
    const RunArguments run = runArguments(arguments, &files);
    const bool structured = program.writesBanner && !program.writesBanner(arguments);
    // A batch leaves before the probe below, so its inputs are not checked here.
    if (run.batch) return runBatch(program, run, structured, platform, out);
    // All files are probed before the body starts, so a missing one ends the run before any work
    // is done.
    for (const std::string& file : run.files)
        if (!fileExists(files, file)) return notFound(file, structured, out);
    return program.body(run, files, out);
}

// Writes the failure line straight to standard output, for a failure that
// leaves no ReportOutput to write it.
int bareFailure(FileSystem& fileSystem, const RuntimeError& error) {
    // Two bytes more than a failure line, for CR LF. The buffer is on the stack because this also
    // runs when memory is short.
    char text[kFailureLineSize + 2];
    size_t size = failureLine(error, text);
    text[size++] = '\r';
    text[size++] = '\n';
    fileSystem.standardOutput().write(reinterpret_cast<const uint8_t*>(text), size);
    return error.errorNumber();
}

// The end of a run after a failure of the file named file (empty for one
// of the run itself); returns the exit status.
int stopAfterFailure(const ProgramDescription& program, ReportOutput& out, const RuntimeError& error,
                     std::string_view file, bool structured) {
    out.closeAfterFailure();
    tellFailure(out, {program.name, program.failureReasons}, error, file, structured);
    // The exit status is the error's own number, whether or not the lines above could be written.
    return error.errorNumber();
}

}  // namespace

bool isBatchSwitch(const std::string& argument) {
    // The exact size keeps longer arguments that begin with /B from counting.
    return argument.size() == 2 && argument[0] == '/' && (argument[1] == 'B' || argument[1] == 'b');
}

// Splits the arguments in one of two ways. Without /B, the first is the file, whatever it looks
// like, and the rest are switches. With /B each is judged by itself: "a.wad /B -- /x.wad" gives
// the files a.wad and /x.wad and the switch /B.
RunArguments runArguments(const std::vector<std::string>& arguments, FileSystem* paths) {
    RunArguments run;
    // A /B after "--" would be an input.
    run.batch = std::any_of(arguments.begin(), std::find(arguments.begin(), arguments.end(), "--"), isBatchSwitch);
    if (!run.batch) {
        if (arguments.empty()) return run;
        run.files.push_back(arguments.front());
        run.switches.assign(arguments.begin() + 1, arguments.end());
        return run;
    }
    bool switches = true;
    for (const std::string& argument : arguments) {
        // Only the first "--" is dropped; after it everything is an input, a second "--" included.
        // /B is tested before the paths, so it stays a switch even where a file of that name
        // exists.
        if (switches && argument == "--")
            switches = false;
        else if (switches && isBatchSwitch(argument))
            run.switches.push_back(argument);
        else if (!switches || !argument.starts_with('/') || (paths != nullptr && namesExistingPath(*paths, argument)))
            run.files.push_back(argument);
        else
            run.switches.push_back(argument);
    }
    return run;
}

// Needs at least one entry in arguments.files. The failures caught here are told at once and also
// returned in the result, so the caller can look at them without handling an exception.
SingleRun runSingleFile(const ProgramDescription& program, const RunArguments& arguments, bool structured,
                        FileSystem& fileSystem) {
    SingleRun run;
    // Made before anything can run short, so that the bad_alloc handlers have their error ready.
    const RuntimeError outOfMemory(fileSystem.outOfMemoryError(), Site::OutOfMemory);
    std::unique_ptr<ReportOutput> out;
    try {
        out = std::make_unique<ReportOutput>(fileSystem);
    } catch (const std::bad_alloc&) {
        run.failure = outOfMemory;
        run.status = bareFailure(fileSystem, outOfMemory);
        return run;
    }
    try {
        const std::string& file = arguments.files.front();
        std::unique_ptr<InputFile> opened;
        // The open is also the probe: an empty name or any error of openInput counts as not found.
        // An opened file is handed to the body through OpenedFirstFileSystem, so it is not opened
        // twice.
        if (!file.empty() && fileSystem.openInput(file, opened) == 0) {
            OpenedFirstFileSystem files(fileSystem, file, std::move(opened));
            run.status = program.body(arguments, files, *out);
        } else {
            run.notFound = true;
            run.status = notFound(file, structured, *out);
        }
        // Inside the try, so that a failure while finishing the output is told like one of the
        // body.
        out->finish();
    } catch (const FileFailure& failure) {
        run.failure = failure;
        run.status = stopAfterFailure(program, *out, failure, failure.file(), structured);
    } catch (const RuntimeError& error) {
        run.failure = error;
        run.status = stopAfterFailure(program, *out, error, {}, structured);
    } catch (const std::bad_alloc&) {
        run.failure = outOfMemory;
        run.status = stopAfterFailure(program, *out, outOfMemory, {}, structured);
    }
    return run;
}

int runProgram(const ProgramDescription& program, const std::vector<std::string>& arguments, FileSystem& fileSystem) {
    const RuntimeError outOfMemory(fileSystem.outOfMemoryError(), Site::OutOfMemory);
    std::unique_ptr<ReportOutput> out;
    bool structured = false;
    try {
        out = std::make_unique<ReportOutput>(fileSystem);
        // Settled before the run, because stop needs it for a failure at any later point.
        structured = program.writesBanner && !program.writesBanner(arguments);
    } catch (const std::bad_alloc&) {
        return bareFailure(fileSystem, outOfMemory);
    }
    const auto stop = [&](const RuntimeError& error, std::string_view file) {
        return stopAfterFailure(program, *out, error, file, structured);
    };
    try {
        ConsoleFirstFileSystem files(fileSystem, *out);
        const int status = runSkeleton(program, arguments, fileSystem, files, *out);
        // Comes before the return: if finishing fails, the error's number replaces the status of
        // the run.
        out->finish();
        return status;
    } catch (const FileFailure& failure) {
        return stop(failure, failure.file());
    } catch (const RuntimeError& error) {
        return stop(error, {});
    } catch (const std::bad_alloc&) {
        return stop(outOfMemory, {});
    }
}

int programMain(const std::function<std::vector<std::string>()>& takeArguments, ProgramRunner run) {
    ignoreWriteSignals();
    std::unique_ptr<FileSystem> fileSystem;
    std::vector<std::string> arguments;
    try {
        fileSystem = makePlatformFileSystem();
        // Taken after the file system is made, so that running out of memory here can still be
        // told on standard output.
        arguments = takeArguments();
    } catch (const std::bad_alloc&) {
        // Without a file system there is no stream to write to, and the status alone has to tell.
        if (!fileSystem) return ENOMEM;
        return bareFailure(*fileSystem, RuntimeError(fileSystem->outOfMemoryError(), Site::OutOfMemory));
    }
    // Outside the try: the runner has to turn its own exceptions into a status, as runProgram does
    // for those it catches.
    return run(arguments, *fileSystem);
}

}  // namespace wad
