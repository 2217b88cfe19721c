// korva's structured output: one JSON document (RFC 8259) or one CSV table
// (RFC 4180) for the whole run, with the figures of all five skill levels
// of every analysed lump.  Written as the walk goes, a map at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Document.h"

namespace korva {

std::unique_ptr<MapDocument> makeJsonDocument(wad::ReportOutput& out, const DocumentHead& head);
std::unique_ptr<MapDocument> makeCsvDocument(wad::ReportOutput& out, const DocumentHead& head);

// JSON string contents: " and \ escaped, bytes below 0x20, 0x7F and from
// 0x80 up as \u00XX (each byte read as Latin-1), so the document is ASCII.
std::string jsonEscaped(std::string_view text);

// A CSV field, quoted (quotes doubled) when it holds a comma, a quote, CR or LF.
std::string csvField(std::string_view text);

}  // namespace korva
