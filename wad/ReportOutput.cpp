/*
 * Gathers text in fixed buffers and sends it, with CR LF line ends, to standard output or to a
 * report file. Each destination is a Sink with its own buffer, and current_ picks the one that
 * write and endLine fill. Before a report Sink is closed, current_ goes back to the console, so it
 * is not left pointing at a destroyed object. Destroying a Sink writes nothing out, so a run has
 * to end with finish or failureStop.
 */
#include "ReportOutput.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace wad {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}  // namespace

// One destination with its pending text, held in a fixed buffer.
class ReportOutput::Sink {
public:
    Sink(OutputFile& file, std::unique_ptr<OutputFile> owned, bool reportFile)
        : file_(&file),
          owned_(std::move(owned)),
          reportFile_(reportFile),
          lineByLine_(file.isTerminal()),
          buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

    void append(std::string_view text) {
        // With 65,530 bytes held, a 10-byte text exceeds the 6 free, so the buffer is flushed
        // first. Text larger than the whole buffer is written directly, after that flush, which
        // keeps the order.
        if (text.size() > kBufferSize - size_) {
            flush();
            if (text.size() > kBufferSize) {
                writeOut(text.data(), text.size());
                return;
            }
        }
        std::memcpy(buffer_.get() + size_, text.data(), text.size());
        size_ += text.size();
    }

    void endLine() {
        append("\r\n");
        if (lineByLine_) flush();
    }

    void flush() {
        const size_t size = size_;
        // Zeroed before the write, so that a flush that throws is not repeated with the same bytes
        // by a later one.
        size_ = 0;
        writeOut(buffer_.get(), size);
    }

    // Flushes and closes; the file is released even when the flush fails.
    void close() {
        try {
            flush();
        } catch (...) {
            // An error from this close is dropped in favour of the write failure being rethrown.
            release();
            throw;
        }
        if (const int error = release(); error != 0) throw RuntimeError(error, Site::ReportClose);
    }

    // Gives 0 for standard output, which is not owned, and on a second call. Afterwards file_ must
    // not be used for an owned file.
    int release() {
        if (!owned_) return 0;
        const int error = owned_->close();
        owned_.reset();
        return error;
    }

private:
    // Writes all of the text; what a failed write held is lost.
    void writeOut(const char* text, size_t size) {
        size_t done = 0;
        while (done < size) {
            const long long put = file_->write(reinterpret_cast<const uint8_t*>(text) + done, size - done);
            // Zero counts as failure, or the loop would never end. On the console -28 becomes
            // error 28, and 0 becomes EIO.
            if (put <= 0) {
                if (reportFile_) throw RuntimeError(kErrorReportWrite, Site::ReportWrite);
                throw RuntimeError(put < 0 ? static_cast<int>(-put) : EIO, Site::ConsoleWrite);
            }
            done += static_cast<size_t>(put);
        }
    }

    OutputFile* file_;
    std::unique_ptr<OutputFile> owned_;
    bool reportFile_;
    bool lineByLine_;
    std::unique_ptr<char[]> buffer_;
    size_t size_ = 0;
};

ReportOutput::ReportOutput(FileSystem& fileSystem)
    : fileSystem_(fileSystem),
      console_(std::make_unique<Sink>(fileSystem.standardOutput(), nullptr, false)),
      current_(console_.get()) {}

ReportOutput::~ReportOutput() = default;

void ReportOutput::write(std::string_view text) { current_->append(text); }

void ReportOutput::write(int32_t value) {
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    current_->append(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

void ReportOutput::endLine() { current_->endLine(); }

void ReportOutput::consoleLine(std::string_view text) {
    console_->append(text);
    console_->endLine();
}

void ReportOutput::redirect(const std::string& path) {
    current_ = console_.get();
    if (report_) {
        // Moved out first, so report_ is already null if close throws and failureStop will not
        // close it again.
        auto earlier = std::move(report_);
        earlier->close();
    }
    // Whatever standard output holds is written before the stream moves on.
    console_->flush();
    if (path.empty()) return;
    std::unique_ptr<OutputFile> file;
    if (const int error = fileSystem_.createOutput(path, file); error != 0)
        throw RuntimeError(error, Site::ReportCreate);
    OutputFile& target = *file;
    report_ = std::make_unique<Sink>(target, std::move(file), true);
    current_ = report_.get();
}

void ReportOutput::finish() {
    current_ = console_.get();
    if (report_) {
        auto report = std::move(report_);
        report->close();
    }
    console_->flush();
}

int ReportOutput::failureStop(const RuntimeError& error) noexcept {
    current_ = console_.get();
    if (report_) {
        auto report = std::move(report_);
        try {
            report->close();
        } catch (...) {
            // The first failure is the one reported.
        }
    }
    try {
        consoleLine(failureLine(error));
        console_->flush();
    } catch (...) {
        // Standard output itself has failed; the exit status still tells.
    }
    return error.errorNumber();
}

}  // namespace wad
