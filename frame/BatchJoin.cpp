#include "frame/BatchJoin.h"

#include <algorithm>
#include <utility>

#include "frame/TextEscape.h"
#include "platform/Ascii.h"

namespace wad {

namespace {

// The entry of a file that wrote no document: {"KEY":"path","error":{...}}.
std::string errorEntry(std::string_view fileKey, const BatchPart& part) {
    std::string entry = "{\"";
    entry.append(fileKey).append("\":\"").append(jsonEscaped(part.path)).append("\",\"error\":{\"status\":");
    entry.append(std::to_string(part.status)).append(",\"message\":\"").append(jsonEscaped(part.message));
    entry.append("\",\"reason\":\"").append(jsonEscaped(part.reason)).append("\"}}");
    return entry;
}

class TextJoiner final : public BatchJoiner {
public:
    explicit TextJoiner(ReportOutput& out) : out_(out) {}
    void file(BatchPart& part) override { part.copyTo(out_); }
    void end(const BatchSummary& summary) override { out_.line(batchSummaryLine(summary)); }

private:
    ReportOutput& out_;
};

// The documents as the elements of a lined array.
class JsonJoiner final : public BatchJoiner {
public:
    JsonJoiner(ReportOutput& out, std::string_view fileKey) : out_(out), fileKey_(fileKey) {}
    void begin() override { out_.write("{\"files\":["); }
    void file(BatchPart& part) override {
        if (part.empty() && !part.failed) return;
        out_.write(elements_++ > 0 ? ",\r\n" : "\r\n");
        if (part.empty()) {
            out_.write(errorEntry(fileKey_, part));
            return;
        }
        // The document's lines as they are, its last line end left to what follows.
        bool first = true;
        part.forEachLine([&](std::string_view line) {
            if (!first) out_.write("\r\n");
            first = false;
            out_.write(line);
        });
    }
    void end(const BatchSummary& summary) override {
        out_.write("\r\n],\"summary\":{\"files\":");
        out_.write(std::to_string(summary.files));
        out_.write(",\"failed\":");
        out_.write(std::to_string(summary.failed));
        out_.write(",\"maps\":");
        out_.write(std::to_string(summary.maps));
        out_.line("}}");
    }

private:
    ReportOutput& out_;
    std::string fileKey_;
    size_t elements_ = 0;
};

// Each document on a line: JSON puts no line end inside a string, so the
// lines of a document joined are the document.
class JsonLinesJoiner final : public BatchJoiner {
public:
    JsonLinesJoiner(ReportOutput& out, std::string_view fileKey) : out_(out), fileKey_(fileKey) {}
    void file(BatchPart& part) override {
        if (part.empty()) {
            if (part.failed) out_.line(errorEntry(fileKey_, part));
            return;
        }
        part.forEachLine([&](std::string_view line) { out_.write(line); });
        out_.endLine();
    }
    void end(const BatchSummary&) override {}

private:
    ReportOutput& out_;
    std::string fileKey_;
};

// The header without its third column (the entry), as a WAD's table has it.
std::string withoutThirdColumn(std::string_view header) {
    const size_t second = header.find(',', header.find(',') + 1);
    const size_t third = header.find(',', second + 1);
    return std::string(header.substr(0, second)).append(header.substr(third));
}

class CsvJoiner final : public BatchJoiner {
public:
    CsvJoiner(ReportOutput& out, std::string archiveHeader)
        : out_(out),
          archiveHeader_(std::move(archiveHeader)),
          wadHeader_(withoutThirdColumn(archiveHeader_)),
          columns_(static_cast<size_t>(std::count(archiveHeader_.begin(), archiveHeader_.end(), ',')) + 1) {}

    void begin() override { out_.line("file," + archiveHeader_); }

    void file(BatchPart& part) override {
        const std::string fileField = csvField(part.path);
        if (part.empty()) {
            // The path, the columns of the table left empty, the message as the error.
            if (part.failed) out_.line(fileField + std::string(columns_, ',') + csvField(part.message));
            return;
        }
        bool header = true;     // the part's first line, its header if it is one
        bool entry = false;     // the rows name the entry (a PK3's table)
        bool quoted = false;    // inside a quoted field, which may go on past a line end
        bool recordEnd = true;  // the last line ended a record
        size_t commas = 0;      // outside quotes, in the record so far
        part.forEachLine([&](std::string_view line) {
            if (header) {
                header = false;
                entry = line == archiveHeader_;
                if (entry || line == wadHeader_) return;
            }
            if (recordEnd) {
                out_.write(fileField);
                out_.write(",");
                commas = 0;
            }
            // A WAD's rows gain the empty entry after the map, their second field.
            size_t insertAt = std::string_view::npos;
            for (size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '"')
                    quoted = !quoted;
                else if (line[i] == ',' && !quoted && ++commas == 2 && !entry)
                    insertAt = i;
            }
            if (insertAt == std::string_view::npos) {
                out_.line(line);
            } else {
                out_.write(line.substr(0, insertAt));
                out_.write(",");
                out_.line(line.substr(insertAt));
            }
            recordEnd = !quoted;
        });
    }
    void end(const BatchSummary&) override {}

private:
    ReportOutput& out_;
    std::string archiveHeader_;
    std::string wadHeader_;
    size_t columns_;
};

}  // namespace

std::vector<std::string> BatchJoiner::fileSwitches(size_t, const std::string&, std::vector<std::string> switches) {
    std::erase_if(switches,
                  [](const std::string& s) { return s.size() >= 2 && s[0] == '/' && asciiUpper(s[1]) == 'R'; });
    return switches;
}

std::string batchSummaryLine(const BatchSummary& summary) {
    return "Files analyzed: " + std::to_string(summary.files) + ", failed: " + std::to_string(summary.failed) +
           ", maps: " + std::to_string(summary.maps);
}

std::unique_ptr<BatchJoiner> textJoiner(ReportOutput& out) { return std::make_unique<TextJoiner>(out); }

std::unique_ptr<BatchJoiner> jsonJoiner(ReportOutput& out, std::string_view fileKey) {
    return std::make_unique<JsonJoiner>(out, fileKey);
}

std::unique_ptr<BatchJoiner> jsonLinesJoiner(ReportOutput& out, std::string_view fileKey) {
    return std::make_unique<JsonLinesJoiner>(out, fileKey);
}

std::unique_ptr<BatchJoiner> csvJoiner(ReportOutput& out, std::string archiveHeader) {
    return std::make_unique<CsvJoiner>(out, std::move(archiveHeader));
}

}  // namespace wad
