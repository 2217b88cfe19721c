/*
 * Gathers text in one buffer per destination and writes it out through writeOut, which turns a
 * failed write into a RuntimeError. New text enters the buffer that current_ points to: the
 * console's, or the report's between redirect and closeReport. Console text goes out before report
 * bytes, before a report file is closed and before a folder is made. errorLine bypasses the
 * buffers, after flushing the console's.
 */
#include "frame/ReportOutput.h"

#include <cerrno>
#include <cstring>

namespace wad {

// For a report, file must be the object that owned holds; for standard output owned is null.
std::unique_ptr<ReportOutput::Buffer> ReportOutput::makeBuffer(OutputFile& file, std::unique_ptr<OutputFile> owned,
                                                               bool reportFile) {
    auto buffer = std::make_unique<Buffer>();
    buffer->file = &file;
    buffer->owned = std::move(owned);
    buffer->reportFile = reportFile;
    buffer->lineByLine = file.isTerminal();
    buffer->bytes = std::make_unique_for_overwrite<char[]>(kBufferSize);
    return buffer;
}

ReportOutput::ReportOutput(FileSystem& fileSystem)
    : fileSystem_(fileSystem),
      console_(makeBuffer(fileSystem.standardOutput(), nullptr, false)),
      current_(console_.get()) {}

ReportOutput::~ReportOutput() = default;

// Called when the text exceeds the room left. With 60000 bytes held and 10000 new ones, the 60000
// are written and the 10000 held; text larger than the whole buffer is written directly.
void ReportOutput::writeLong(std::string_view text) {
    Buffer& b = *current_;
    flushBuffer(b);
    if (text.size() <= kBufferSize) {
        std::memcpy(b.bytes.get(), text.data(), text.size());
        b.size = text.size();
    } else {
        // The direct write bypasses flushBuffer, and the flush above does nothing for an empty
        // buffer, so the console is flushed here.
        if (b.reportFile) flushConsole();
        writeOut(b, text.data(), text.size());
    }
}

void ReportOutput::flushBuffer(Buffer& buffer) {
    const size_t size = buffer.size;
    if (size == 0) return;
    // What a failed write held is lost; the buffer is empty either way.
    buffer.size = 0;
    // This calls flushBuffer again, but only one level deep: the console's buffer is not a report
    // file.
    if (buffer.reportFile) flushConsole();
    writeOut(buffer, buffer.bytes.get(), size);
}

void ReportOutput::writeOut(Buffer& buffer, const char* text, size_t size) {
    if (size == 0) return;
    // failureLine reads this when the buffer is empty, to tell whether a line is open.
    buffer.lastWritten = text[size - 1];
    size_t done = 0;
    while (done < size) {
        const long long put = buffer.file->write(reinterpret_cast<const uint8_t*>(text) + done, size - done);
        // A negative result is a negated error number. Zero counts as a failure too, since the
        // loop would otherwise never end.
        if (put <= 0) {
            if (buffer.reportFile) throw RuntimeError(kErrorReportWrite, Site::ReportWrite);
            throw RuntimeError(put < 0 ? static_cast<int>(-put) : EIO, Site::ConsoleWrite);
        }
        done += static_cast<size_t>(put);
    }
}

void ReportOutput::consoleLine(std::string_view text) {
    Buffer* const saved = current_;
    current_ = console_.get();
    // line writes to current_, so the earlier target must come back on both paths, or later report
    // text would go to the console.
    try {
        line(text);
    } catch (...) {
        current_ = saved;
        throw;
    }
    current_ = saved;
}

void ReportOutput::errorLine(std::string_view text) {
    flushConsole();
    // The line in one write, built without allocating where it is short,
    // so that it serves also when memory has run out.
    char shortLine[kMaxLine + 2];
    std::string longLine;
    std::string_view whole;
    if (text.size() <= kMaxLine) {
        std::memcpy(shortLine, text.data(), text.size());
        std::memcpy(shortLine + text.size(), "\r\n", 2);
        whole = std::string_view(shortLine, text.size() + 2);
    } else {
        longLine.assign(text).append("\r\n");
        whole = longLine;
    }
    OutputFile& error = fileSystem_.standardError();
    for (size_t done = 0; done < whole.size();) {
        const long long n = error.write(reinterpret_cast<const uint8_t*>(whole.data()) + done, whole.size() - done);
        if (n < 0) throw RuntimeError(static_cast<int>(-n), Site::ErrorWrite);
        if (n == 0) throw RuntimeError(EIO, Site::ErrorWrite);
        done += static_cast<size_t>(n);
    }
}

// Flushes and closes the report file; it is released even when the flush fails.
void ReportOutput::closeReport() {
    // Moved first, so that current_ never points at the report buffer released below, whichever
    // way this ends.
    current_ = console_.get();
    if (!report_) return;
    const std::unique_ptr<Buffer> report = std::move(report_);
    try {
        flushBuffer(*report);
    } catch (...) {
        // The result of this close is dropped: the flush failure is the one thrown.
        report->owned->close();
        throw;
    }
    flushConsole();
    if (const int error = report->owned->close(); error != 0) throw RuntimeError(error, Site::ReportClose);
}

void ReportOutput::redirect(const std::string& path) {
    closeReport();
    // Whatever standard output holds is written before the stream moves on.
    flushConsole();
    if (path.empty()) return;
    std::unique_ptr<OutputFile> file;
    // On failure the stream is already back on the console, through closeReport.
    if (const int error = fileSystem_.createOutput(path, file); error != 0)
        throw RuntimeError(error, Site::ReportCreate);
    // Taken before the move below; the reference stays good because only the ownership moves, not
    // the object.
    OutputFile& target = *file;
    report_ = makeBuffer(target, std::move(file), true);
    current_ = report_.get();
}

void ReportOutput::makeFolder(const std::string& path) {
    flushConsole();
    if (const int error = fileSystem_.createFolder(path); error != 0) throw RuntimeError(error, Site::FolderCreate);
}

void ReportOutput::finish() {
    closeReport();
    // Needed when there is no report, as closeReport then returns without flushing.
    flushConsole();
}

void ReportOutput::failureLine(const RuntimeError& error, bool toStandardError) {
    char text[kFailureLineSize];
    const std::string_view line(text, wad::failureLine(error, text));
    if (toStandardError) {
        errorLine(line);
        return;
    }
    // A document cut short by the failure leaves its line open.
    const Buffer& b = *current_;
    // The last byte is the newest one held, or the last one written when nothing is held. It
    // starts as a line feed, so an unused stream gets no empty line first.
    if ((b.size > 0 ? b.bytes[b.size - 1] : b.lastWritten) != '\n') endLine();
    this->line(line);
}

// Everything is caught because an exception leaving a noexcept function would end the process.
void ReportOutput::closeAfterFailure() noexcept {
    try {
        closeReport();
    } catch (...) {
        // The first failure is the one reported.
    }
    current_ = console_.get();
}

}  // namespace wad
