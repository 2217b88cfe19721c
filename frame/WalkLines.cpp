/*
 * Words the text lines for files, archives and maps, and writes the tail of a JSON document. Each
 * text line is put together from pieces on the ReportOutput and then ended. Skipped and damaged
 * entries have to be recorded before endJsonDocument is called, since it lists what is held at
 * that moment.
 */
#include "frame/WalkLines.h"

#include <string>

namespace wad {

void writeNotWadLine(ReportOutput& out, std::string_view name) {
    out.write("File ");
    out.write(name);
    out.line(" is not a valid WAD file.");
}

void writeNotWadError(ReportOutput& out, std::string_view name) {
    std::string text = "File ";
    text.append(name).append(" is not a valid WAD file.");
    out.errorLine(text);
}

void writeWadFileLine(ReportOutput& out, std::string_view name) {
    out.write("WAD file used: ");
    out.line(name);
}

void writeLumpCountLines(ReportOutput& out, int32_t lumpCount, bool closed) {
    out.write("Number of lumps: ");
    out.write(lumpCount);
    out.endLine();
    if (closed) out.endLine();
}

void writeFoundMapLine(ReportOutput& out, std::string_view map) {
    out.write("Found map: ");
    out.line(map);
}

void writeArchiveLines(ReportOutput& out, std::string_view name, uint64_t files, bool closed) {
    out.write("PK3 file used: ");
    out.line(name);
    out.line("Number of files: " + std::to_string(files));
    if (closed) out.endLine();
}

void writeSkippedLine(ReportOutput& out, std::string_view entry, std::string_view reason) {
    out.write("Skipped ");
    out.write(entry);
    out.write(": ");
    out.write(reason);
    // The full stop is added here, so reason comes without one.
    out.line(".");
}

void writeDamagedLine(ReportOutput& out, std::string_view entry) {
    out.write("The data of ");
    out.write(entry);
    out.line(" is damaged.");
}

void writeMapHeadingLine(ReportOutput& out, std::string_view verb, std::string_view map, std::string_view name,
                         std::string_view entry) {
    // Nothing is written between verb and map, so verb has to bring its own trailing space.
    out.write(verb);
    out.write(map);
    out.write(" of ");
    out.write(name);
    if (!entry.empty()) {
        out.write(" (");
        out.write(entry);
        out.write(")");
    }
    out.line("...");
}

// With no entries this still writes an empty array. The list is not cleared, so a second call
// writes the same entries again.
void SkippedEntries::writeJson(JsonWriter& json) const {
    json.key("skipped");
    json.beginArray();
    for (const auto& [entry, reason] : entries_) {
        json.beginObject();
        json.key("entry");
        json.string(entry);
        json.key("reason");
        json.string(reason);
        json.endObject();
    }
    json.endArray();
}

void SkippedEntries::endJsonDocument(JsonWriter& json, bool archive, const FailureText* failure,
                                     std::string_view map) const {
    // Expects the array of maps to be the innermost thing open, directly inside the document's
    // object. It must be closed first, because the keys that follow are members of that object.
    // Without archive, recorded entries are left out.
    json.endArray();
    if (archive) writeJson(json);
    if (failure != nullptr) writeJsonFailure(json, *failure, map);
    json.endObject();
}

}  // namespace wad
