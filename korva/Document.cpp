/*
 * Ties each form's name to the code that makes its document and joins its batches, so that korva
 * picks a form by looking up a row.
 */
#include "korva/Document.h"

#include "korva/Atlas.h"
#include "korva/PictureFiles.h"
#include "korva/Report.h"
#include "korva/Structured.h"
#include "korva/Tables.h"

namespace korva {

namespace {

// The html and svg rows give no joiner, which sends their batches through folderBatch into the /R
// folder.
constexpr DocumentForm kForms[] = {
    {"text", false, makeTextDocument, false, wad::textJoiner},
    {"json", true, makeJsonDocument, false, [](wad::ReportOutput& out) { return wad::jsonJoiner(out, "file"); }},
    {"csv", true, makeCsvDocument, false,
     [](wad::ReportOutput& out) { return wad::csvJoiner(out, csvHeader(doomThingTable(), true)); }},
    {"wiki", true,
     [](wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things) {
         // MakeDocument is a plain function pointer with no place for a style, so a lambda without
         // captures fixes it.
         return makeTableDocument(out, settings, things, TableStyle::MediaWiki);
     },
     false, [](wad::ReportOutput& out) { return tableJoiner(out, TableStyle::MediaWiki); }},
    {"markdown", true,
     [](wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things) {
         return makeTableDocument(out, settings, things, TableStyle::Markdown);
     },
     false, [](wad::ReportOutput& out) { return tableJoiner(out, TableStyle::Markdown); }},
    {"html", true, makeAtlasDocument},
    {"svg", true, makePictureFiles, true},
};

}  // namespace

std::span<const DocumentForm> documentForms() { return kForms; }

}  // namespace korva
