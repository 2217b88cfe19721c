// The text stream that messages and reports go to.  It starts as standard
// output and can be re-pointed to a report file.  Every write is checked:
// a failed write to a report file is error 101, a failed write to standard
// output carries its errno.  Text for a terminal goes out line by line;
// anything else is buffered and written out on every exit path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Failure.h"
#include "FileSystem.h"

namespace wad {

class ReportOutput {
public:
    explicit ReportOutput(FileSystem& fileSystem);
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    // Pieces of a line, written one after another with nothing between.
    void write(std::string_view text);
    void write(int32_t value);
    // Ends the line with CR LF.
    void endLine();
    void line(std::string_view text) {
        write(text);
        endLine();
    }

    // A whole line on standard output, wherever the report goes.
    void consoleLine(std::string_view text);

    // Completes and closes the current report file, if any, then creates or
    // empties the named file and points the stream at it.  An empty path
    // points the stream back at standard output.
    void redirect(const std::string& path);

    // Writes out everything pending and closes a report file.
    void finish();

    // The end after a failure: completes and closes the report file, then
    // writes the failure line to standard output.  Later failures are not
    // reported again.  Returns the exit status, the error number.
    int failureStop(const RuntimeError& error) noexcept;

private:
    class Sink;

    FileSystem& fileSystem_;
    std::unique_ptr<Sink> console_;
    std::unique_ptr<Sink> report_;
    Sink* current_;  // the report file when there is one, else the console
};

// Runs a program's body over a fresh ReportOutput, the one place where a
// failure is caught: the output is completed on every path, and the result
// is the body's exit status or the failure's error number.
template <typename Body>
int runWithReportOutput(FileSystem& fileSystem, Body&& body) {
    ReportOutput out(fileSystem);
    try {
        const int status = body(out);
        out.finish();
        return status;
    } catch (const RuntimeError& error) {
        return out.failureStop(error);
    }
}

}  // namespace wad
