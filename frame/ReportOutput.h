// The text stream that messages and reports go to.  It starts as standard
// output and can be re-pointed to a report file.  Every write is checked:
// a failed write to a report file is error 101, a failed write to standard
// output carries the system's error number.
//
// Console text is handed to the system before every system call on the WAD
// or on a report file, and at every exit (flushConsole; the program entry
// and the report-file operations call it), so nothing shown is ever held
// back while the program waits or fails.  Between two such calls the text
// is gathered into large writes.  On a terminal every line goes out at once.
// Report-file text is buffered and written out when the buffer fills and
// when the file is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "frame/LineText.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"

namespace wad {

class ReportOutput {
public:
    // The room that beginLine guarantees.
    static constexpr size_t kMaxLine = 512;
    // The text held for one destination before it is written out.
    static constexpr size_t kBufferSize = 64 * 1024;

    explicit ReportOutput(FileSystem& fileSystem);
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    // Pieces of a line, written one after another with nothing between.
    void write(std::string_view text) {
        Buffer& b = *current_;
        if (text.size() <= kBufferSize - b.size) {
            copyPiece(b.bytes.get() + b.size, text);
            b.size += text.size();
        } else {
            writeLong(text);
        }
    }
    void write(int32_t value) {
        char* p = beginPiece(11);
        current_->size = static_cast<size_t>(putNumber(p, value) - current_->bytes.get());
    }
    // Ends the line with CR LF.
    void endLine() {
        char* p = beginPiece(2);
        commitLine(putLineEnd(p));
    }
    void line(std::string_view text) {
        write(text);
        endLine();
    }

    // A whole line built in place: beginLine makes room for kMaxLine bytes
    // once and returns where the line starts; commitLine takes the end of
    // the line, which the caller has ended with putLineEnd.
    char* beginLine() { return beginPiece(kMaxLine); }
    void commitLine(char* end) {
        current_->size = static_cast<size_t>(end - current_->bytes.get());
        if (current_->lineByLine) flushBuffer(*current_);
    }

    // A whole line on standard output, wherever the report goes.
    void consoleLine(std::string_view text);

    // A whole line on standard error, after the console text written so
    // far; for the messages of a structured document, which keeps standard
    // output to itself.
    void errorLine(std::string_view text);

    // Hands every console byte written so far to the system.
    void flushConsole() { flushBuffer(*console_); }

    // Completes and closes the current report file, if any, then creates or
    // empties the named file and points the stream at it.  An empty path
    // points the stream back at standard output.
    void redirect(const std::string& path);

    // Makes the folder that the reports of a run go into, unless it is
    // there.
    void makeFolder(const std::string& path);

    // Writes out everything pending and closes a report file.
    void finish();

    // The failure line ("Runtime error NNN at SSSS:OOOO."), on a line of
    // its own: on the stream, after ending the line that a text cut short
    // left open, or on standard error.
    void failureLine(const RuntimeError& error, bool toStandardError);

    // After a failure: completes and closes the report file, and points the
    // stream back at standard output.  A failure of its own is not reported:
    // the first one is.
    void closeAfterFailure() noexcept;

private:
    struct Buffer {
        OutputFile* file = nullptr;
        std::unique_ptr<OutputFile> owned;  // a report file; standard output is not owned
        bool reportFile = false;
        bool lineByLine = false;
        std::unique_ptr<char[]> bytes;  // kBufferSize of them
        size_t size = 0;
        char lastWritten = '\n';  // the last byte handed to the system
    };

    char* beginPiece(size_t room) {
        Buffer& b = *current_;
        if (room > kBufferSize - b.size) flushBuffer(b);
        return b.bytes.get() + b.size;
    }
    void writeLong(std::string_view text);
    void flushBuffer(Buffer& buffer);
    void writeOut(Buffer& buffer, const char* text, size_t size);
    void closeReport();
    static std::unique_ptr<Buffer> makeBuffer(OutputFile& file, std::unique_ptr<OutputFile> owned, bool reportFile);

    FileSystem& fileSystem_;
    std::unique_ptr<Buffer> console_;
    std::unique_ptr<Buffer> report_;
    Buffer* current_;  // the report file when there is one, else the console
};

}  // namespace wad
