#include "korva/Document.h"

#include "korva/Atlas.h"
#include "korva/PictureFiles.h"
#include "korva/Report.h"
#include "korva/Structured.h"
#include "korva/Tables.h"

namespace korva {

namespace {

constexpr DocumentForm kForms[] = {
    {"text", false, makeTextDocument},
    {"json", true, makeJsonDocument},
    {"csv", true, makeCsvDocument},
    {"wiki", true,
     [](wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things) {
         return makeTableDocument(out, settings, things, TableStyle::MediaWiki);
     }},
    {"markdown", true,
     [](wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things) {
         return makeTableDocument(out, settings, things, TableStyle::Markdown);
     }},
    {"html", true, makeAtlasDocument},
    {"svg", true, makePictureFiles, true},
    {"jsonl", true, makeJsonLinesDocument},
};

}  // namespace

std::span<const DocumentForm> documentForms() { return kForms; }

}  // namespace korva
