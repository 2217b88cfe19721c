#include "ReportOutput.h"

#include <cerrno>
#include <charconv>

namespace wad {

namespace {
constexpr size_t kFlushThreshold = 64 * 1024;
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

// One destination with its pending text.
class ReportOutput::Sink {
public:
    Sink(OutputFile& file, std::unique_ptr<OutputFile> owned, bool reportFile)
        : file_(&file), owned_(std::move(owned)), reportFile_(reportFile), lineByLine_(file.isTerminal()) {
        pending_.reserve(kFlushThreshold + 256);
    }

    void append(std::string_view text) {
        pending_.append(text);
        if (pending_.size() >= kFlushThreshold) flush();
    }

    void endLine() {
        pending_.append(kLineEnd);
        if (lineByLine_ || pending_.size() >= kFlushThreshold) flush();
    }

    void flush() {
        size_t done = 0;
        while (done < pending_.size()) {
            const long long put =
                file_->write(reinterpret_cast<const uint8_t*>(pending_.data()) + done, pending_.size() - done);
            if (put <= 0) {
                pending_.clear();
                if (reportFile_) throw RuntimeError(kErrorReportWrite, Site::ReportWrite);
                throw RuntimeError(put < 0 ? static_cast<int>(-put) : EIO, Site::ConsoleWrite);
            }
            done += static_cast<size_t>(put);
        }
        pending_.clear();
    }

    // Flushes and closes; the file is released even when the flush fails.
    void close() {
        try {
            flush();
        } catch (...) {
            release();
            throw;
        }
        if (const int error = release(); error != 0) throw RuntimeError(error, Site::ReportClose);
    }

    int release() {
        if (!owned_) return 0;
        const int error = owned_->close();
        owned_.reset();
        return error;
    }

private:
    OutputFile* file_;
    std::unique_ptr<OutputFile> owned_;
    bool reportFile_;
    bool lineByLine_;
    std::string pending_;
};

ReportOutput::ReportOutput(FileSystem& fileSystem)
    : fileSystem_(fileSystem), console_(std::make_unique<Sink>(fileSystem.standardOutput(), nullptr, false)) {}

ReportOutput::~ReportOutput() = default;

ReportOutput::Sink& ReportOutput::current() { return report_ ? *report_ : *console_; }

void ReportOutput::write(std::string_view text) { current().append(text); }

void ReportOutput::write(int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    current().append(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

void ReportOutput::endLine() { current().endLine(); }

void ReportOutput::consoleLine(std::string_view text) {
    console_->append(text);
    console_->endLine();
}

void ReportOutput::redirect(const std::string& path) {
    if (report_) {
        auto earlier = std::move(report_);
        earlier->close();
    }
    // Whatever standard output holds is written before the stream moves on.
    console_->flush();
    if (path.empty()) return;
    std::unique_ptr<OutputFile> file;
    if (const int error = fileSystem_.createOutput(path, file); error != 0) throw RuntimeError(error, Site::ReportCreate);
    OutputFile& target = *file;
    report_ = std::make_unique<Sink>(target, std::move(file), true);
}

void ReportOutput::finish() {
    if (report_) {
        auto report = std::move(report_);
        report->close();
    }
    console_->flush();
}

int ReportOutput::failureStop(const RuntimeError& error) noexcept {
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
