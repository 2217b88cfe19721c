// The joining of a batch (/B): each file of the batch is a single run of
// that file, written into its own part, and a form's joiner writes the
// parts into the batch's one output, in the order of the arguments:
//
//   fileSwitches(0) fileSwitches(1) ...   (as the files are handed out)
//   begin  file(part 0)  file(part 1) ...  end(summary)
//
// A form brings its own joiner (a row of its program's table of forms):
// the text's parts one after another, the JSON documents as the elements
// of one document, the CSV tables as one table, and so on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/ReportOutput.h"

namespace wad {

// What one file's single run gave: its status, whether it failed, the maps
// it analysed, and what it wrote on standard output (read back with
// copyTo or forEachLine).  A file that failed before its document began
// (not found, not a WAD file) wrote nothing there: its message and reason
// say what failed, for the forms that give such a file an entry of its
// own.
class BatchPart {
public:
    virtual ~BatchPart() = default;

    std::string path;  // as given, or as found under a folder
    size_t index = 0;  // in the batch, from 0
    int status = 0;    // the single run's exit status
    bool failed = false;
    size_t maps = 0;
    std::string message;  // the line that says what failed ("File x not found.")
    std::string reason;   // why, for a script

    // Whether the run wrote nothing on standard output.
    virtual bool empty() const = 0;
    // Everything the run wrote on standard output, as it is.
    virtual void copyTo(ReportOutput& out) = 0;
    // Each line of it, without its CR LF; a last line without one too.
    virtual void forEachLine(const std::function<void(std::string_view line)>& line) = 0;
};

struct BatchSummary {
    size_t files = 0;   // every file of the batch
    size_t failed = 0;  // those that failed
    size_t maps = 0;    // the maps analysed, in every file
};

class BatchJoiner {
public:
    virtual ~BatchJoiner() = default;

    // The switches of the single run of the batch's file `index` (path):
    // by default those of the batch, without /R, since the batch's report
    // file is the one of the whole batch.  Called once per file, in order,
    // from whichever thread hands the file out, one call at a time.
    virtual std::vector<std::string> fileSwitches(size_t index, const std::string& path,
                                                  std::vector<std::string> switches);
    virtual void begin() {}
    virtual void file(BatchPart& part) = 0;
    virtual void end(const BatchSummary& summary) = 0;
};

// A form's joiner, writing into out (the batch's report file, or standard
// output).
using MakeJoiner = std::unique_ptr<BatchJoiner> (*)(ReportOutput& out);

// "Files analyzed: 812, failed: 3, maps: 9530"
std::string batchSummaryLine(const BatchSummary& summary);

// The text: the parts one after another, as each single run wrote them
// after its banner and empty line, then the summary line.
std::unique_ptr<BatchJoiner> textJoiner(ReportOutput& out);

// One JSON document, {"files":[...],"summary":{...}}: each element the
// document of a file's single run, as it is, and for a file that wrote none
// {"KEY":"path","error":{"status":2,"message":"...","reason":"..."}},
// where KEY names the file as the program's documents do.
std::unique_ptr<BatchJoiner> jsonJoiner(ReportOutput& out, std::string_view fileKey);

// JSON Lines: each file's document on a line of its own (a document of
// several lines is put on one), a file that wrote none as the JSON
// joiner's entry.
std::unique_ptr<BatchJoiner> jsonLinesJoiner(ReportOutput& out, std::string_view fileKey);

// One CSV table: the header of a PK3's table (archiveHeader, which names
// the entry as its third column) after a first column "file", and every
// file's rows with the path first, a WAD's with an empty entry.  A file
// that wrote no table has a row of the path and its message as the error,
// the last column.
std::unique_ptr<BatchJoiner> csvJoiner(ReportOutput& out, std::string archiveHeader);

}  // namespace wad
