/*
 * Turns a RuntimeError into words by looking its site up in rows of reasons, a program's own first
 * and then the library's. failureReason makes the choice. failureText pairs its phrase with the
 * failure line for a document, and reasonLine puts it behind the program's name for standard
 * error, so one error reads alike in both. tellFailure sends the two lines out, while
 * writeJsonFailure writes a FailureText that is already made.
 */
#include "frame/Failures.h"

#include "container/zip/ZipArchive.h"
#include "platform/Ascii.h"

namespace wad {

namespace {

// The library's sites: the file and its directory, the output, the
// program, a TEXTMAP and a PK3's zip structures.
constexpr SiteReason kLibraryReasons[] = {
    {Site::WadOpen, "", "the file could not be opened"},
    {Site::WadIdentification, "the file ends before its identification", "the file could not be read"},
    {Site::WadLumpCount, "the file ends inside its header", "the header could not be read"},
    {Site::WadDirectoryOffset, "the file ends inside its header", "the header could not be read"},
    {Site::WadDirectoryEntry, "the directory runs past the end of the file", "the directory could not be read"},
    {Site::WadClose, "", "the file could not be closed"},
    {Site::WadResourceData, "a lump found by name runs past the end of the file",
     "a lump found by name could not be read"},
    {Site::WadNameSource, "a lump that names the maps runs past the end of the file",
     "a lump that names the maps could not be read"},
    {Site::ConsoleWrite, "", "standard output could not be written"},
    {Site::ReportCreate, "", "the report file could not be created"},
    {Site::ReportWrite, "", "the report file could not be written"},
    {Site::ReportClose, "", "the report file could not be closed"},
    {Site::ErrorWrite, "", "standard error could not be written"},
    {Site::FolderCreate, "", "the folder could not be made"},
    {Site::PartSpill, "", "a temporary file of the batch could not be written or read back"},
    {Site::OutOfMemory, "", "memory ran out", false},
    {Site::TextmapRead, "a TEXTMAP runs past the end of the file", "a TEXTMAP could not be read"},
    {zip::kEndRecord, "the zip archive's end record is missing or damaged", "the zip archive's end could not be read"},
    {zip::kCentralDirectory, "the zip archive's central directory is damaged or runs past the end of the file",
     "the zip archive's central directory could not be read"},
    {zip::kLocalHeader, "an entry's local header is missing or does not match the central directory",
     "an entry's local header could not be read"},
    {zip::kEntryData, "an entry's data runs past the end of the file", "an entry's data could not be read"},
    {zip::kOverlap, "entries of the zip archive share bytes", "an entry's data could not be read"},
};

// The first match wins, so a program's row hides the library's whole row for that site: a phrase
// left empty in it is not filled from the library's. Null means that neither table has the site.
const SiteReason* rowOf(Site site, std::span<const SiteReason> own) {
    for (const std::span<const SiteReason> table : {own, std::span<const SiteReason>(kLibraryReasons)})
        for (const SiteReason& row : table)
            if (row.site == site) return &row;
    return nullptr;
}

}  // namespace

std::string failureReason(const RuntimeError& error, std::span<const SiteReason> own) {
    const SiteReason* row = rowOf(error.site(), own);
    // Tested before the row's failed phrase, since a file that ends early has no system error to
    // quote. An empty cutShort, as in the row of Site::WadOpen, counts like a missing row and
    // gives the general phrase.
    if (error.shortRead())
        return std::string(row != nullptr && !row->cutShort.empty() ? row->cutShort
                                                                    : "the file ends before what was being read");
    // This number decides by itself, whatever the site, so it has to come before the row is used.
    if (error.errorNumber() == kErrorReportWrite) return "the report file could not be written";
    if (row != nullptr && !row->failed.empty()) {
        std::string reason(row->failed);
        // Site::OutOfMemory turns systemText off and stays at "memory ran out".
        if (row->systemText) reason.append(": ").append(systemErrorText(error.errorNumber()));
        return reason;
    }
    // Reached without a row, or with one whose failed is empty.
    return "a file operation failed: " + systemErrorText(error.errorNumber());
}

std::string FailureText::sentence() const {
    std::string text = message;
    // front() below needs at least one character, so an empty reason leaves the message alone.
    if (reason.empty()) return text;
    text += ' ';
    text += asciiUpper(reason.front());
    // With a std::string as first argument, the 1 is a start position, not a length: the first
    // letter is already written in upper case.
    text.append(reason, 1).append(".");
    return text;
}

FailureText failureText(const RuntimeError& error, std::span<const SiteReason> own) {
    char line[kFailureLineSize];
    // failureLine fills line and returns its length before the string is constructed from the two,
    // so the text needs no terminating zero.
    return {error.errorNumber(), std::string(line, failureLine(error, line)), failureReason(error, own)};
}

std::string reasonLine(const ProgramFailures& program, std::string_view file, const RuntimeError& error) {
    std::string line(program.program);
    line += ": ";
    if (!file.empty()) line.append(file).append(": ");
    // failureReason leaves the final period off, so that each caller can end its text in its own
    // way.
    return line.append(failureReason(error, program.reasons)).append(".");
}

void tellFailure(ReportOutput& out, const ProgramFailures& program, const RuntimeError& error, std::string_view file,
                 bool structured) noexcept {
    // Two separate tries, so that a failing output does not keep the reason from standard error.
    // The function is noexcept, and an exception that left it would end the process.
    try {
        out.failureLine(error, structured);
        out.flushConsole();
    } catch (...) {
        // The output itself has failed; the exit status still tells.
    }
    try {
        out.errorLine(reasonLine(program, file, error));
    } catch (...) {
        // Standard error has failed, or memory has run out.
    }
}

void writeJsonFailure(JsonWriter& json, const FailureText& failure, std::string_view map) {
    json.key("error");
    json.beginObject();
    json.member("status", failure.status);
    json.key("message");
    json.string(failure.message);
    json.key("reason");
    json.string(failure.reason);
    // Without a map the member is left out, not written as null.
    if (!map.empty()) {
        json.key("map");
        json.string(map);
    }
    json.endObject();
}

}  // namespace wad
