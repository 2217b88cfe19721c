/*
 * Puts each message together from fixed text and the caller's value, piece by piece in reading
 * order, keeping no state between calls.
 */
#include "WalkLines.h"

namespace wad {

void writeNotWadLine(ReportOutput& out, std::string_view name) {
    out.write("File ");
    out.write(name);
    out.line(" is not a valid WAD file.");
}

void writeWadFileLine(ReportOutput& out, std::string_view name) {
    out.write("WAD file used: ");
    out.line(name);
}

void writeLumpCountLines(ReportOutput& out, int32_t lumpCount) {
    out.write("Number of lumps: ");
    out.write(lumpCount);
    out.endLine();
    // The call above only ends the count's line; this second one makes the empty line.
    out.endLine();
}

void writeFoundMapLine(ReportOutput& out, std::string_view map) {
    out.write("Found map: ");
    out.line(map);
}

}  // namespace wad
