// How both programs tell a failure: the failure line that the exit status
// matches, a short reason that a person reads, and the closing of a
// structured document that names both.  A site's reason comes from a table
// of rows, the library's here and each program's for its own sites; a site
// of no row still gets a reason of its kind.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/JsonWriter.h"
#include "frame/ReportOutput.h"
#include "platform/Failure.h"

namespace wad {

// The reason of a site's failures: cutShort for the file that ends before
// what is read (error 100), failed for any other error, followed by ": "
// and the system's text for the error number where systemText holds.
// 101 (a report file that could not be written) is a failure of its own.
struct SiteReason {
    Site site;
    std::string_view cutShort;
    std::string_view failed;
    bool systemText = true;
};

// The reason of a failure, for a person, without a final period: "the
// directory runs past the end of the file", "the file could not be read:
// Input/output error".  The program's own rows are searched first, then
// the library's.
std::string failureReason(const RuntimeError& error, std::span<const SiteReason> own);

// A program as its failures name it: "korva: ...", with its own sites.
struct ProgramFailures {
    std::string_view program;
    std::span<const SiteReason> reasons;
};

// A failure as a document writes it.
struct FailureText {
    int status = 0;
    std::string message;  // the failure line, without its line end
    std::string reason;

    // "Runtime error 100 at 0001:0005. The directory runs past the end of
    // the file.": the failure line, and the reason as a sentence.
    std::string sentence() const;
};

FailureText failureText(const RuntimeError& error, std::span<const SiteReason> own);

// "korva: MYMAP.WAD: the directory runs past the end of the file.", or
// without a file (a failure of the run itself) "korva: REASON.".
std::string reasonLine(const ProgramFailures& program, std::string_view file, const RuntimeError& error);

// Tells a failure of the file named file in the output (empty for one of
// the run itself): the failure line where the form has it (a text on the
// stream of out, as the text's last line; a structured document, which
// keeps the stream to itself, on standard error), then the reason line on
// standard error.  A failure of these writes is not told: the first is.
void tellFailure(ReportOutput& out, const ProgramFailures& program, const RuntimeError& error, std::string_view file,
                 bool structured) noexcept;

// "error":{"status":100,"message":"...","reason":"..."} as a member of the
// object being written, with "map" after them while a map was being read.
void writeJsonFailure(JsonWriter& json, const FailureText& failure, std::string_view map);

// A failure that cut a file of the run short, with the file's name as the
// output shows it.
class FileFailure : public RuntimeError {
public:
    FileFailure(const RuntimeError& error, std::string file) noexcept : RuntimeError(error), file_(std::move(file)) {}
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

}  // namespace wad
