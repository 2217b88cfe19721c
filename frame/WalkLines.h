// The lines that both programs write for the walk's events in their text
// output, the same in each: the file's header lines, map markers and the
// message for a file that is not a WAD file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/Failures.h"
#include "frame/JsonWriter.h"
#include "frame/ReportOutput.h"

namespace wad {

// "File NAME is not a valid WAD file.": on the console, or, from a
// structured document, on standard error.
void writeNotWadLine(ReportOutput& out, std::string_view name);
void writeNotWadError(ReportOutput& out, std::string_view name);
// "WAD file used: NAME"
void writeWadFileLine(ReportOutput& out, std::string_view name);
// "Number of lumps: N" and, when closed, an empty line.
void writeLumpCountLines(ReportOutput& out, int32_t lumpCount, bool closed = true);
// "Found map: NAME"
void writeFoundMapLine(ReportOutput& out, std::string_view map);

// "PK3 file used: NAME", "Number of files: N" and, when closed, an empty line.
void writeArchiveLines(ReportOutput& out, std::string_view name, uint64_t files, bool closed = true);
// "Skipped ENTRY: REASON."
void writeSkippedLine(ReportOutput& out, std::string_view entry, std::string_view reason);
// "The data of ENTRY is damaged."
void writeDamagedLine(ReportOutput& out, std::string_view entry);
// "VERB MAP of NAME..." or, for a map inside a PK3, "VERB MAP of NAME
// (ENTRY)...": the heading of a map in the text output of both programs.
void writeMapHeadingLine(ReportOutput& out, std::string_view verb, std::string_view map, std::string_view name,
                         std::string_view entry);

// The text of a map whose PK3 entry is damaged, in the documents that have
// a place for an error, and the reason of such an entry in their list of
// skipped entries.
inline constexpr std::string_view kDamagedData = "the data is damaged";

// The entries of a PK3 that a JSON document lists as skipped, with why.
class SkippedEntries {
public:
    void skipped(const std::string& entry, const std::string& reason) { entries_.push_back({entry, reason}); }
    void damaged(const std::string& entry) { entries_.push_back({entry, std::string(kDamagedData)}); }
    // "skipped":[{"entry":...,"reason":...},...] as a member of the object
    // being written.
    void writeJson(JsonWriter& json) const;
    // The end of a file's JSON document, after its maps: the array of the
    // maps closed, the skipped list of a PK3, after a failure its error
    // (with the map being read, if any), and the document closed.
    void endJsonDocument(JsonWriter& json, bool archive, const FailureText* failure = nullptr,
                         std::string_view map = {}) const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace wad
