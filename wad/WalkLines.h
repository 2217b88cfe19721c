// The lines that both programs write for the walk's events in their text
// output, the same in each: the file's header lines, map markers and the
// message for a file that is not a WAD file.
#pragma once

#include <cstdint>
#include <string_view>

#include "ReportOutput.h"

namespace wad {

// "File NAME is not a valid WAD file."
void writeNotWadLine(ReportOutput& out, std::string_view name);
// "WAD file used: NAME"
void writeWadFileLine(ReportOutput& out, std::string_view name);
// "Number of lumps: N" and an empty line.
void writeLumpCountLines(ReportOutput& out, int32_t lumpCount);
// "Found map: NAME"
void writeFoundMapLine(ReportOutput& out, std::string_view map);

}  // namespace wad
