#include "korva/Document.h"

#include "frame/WalkLines.h"
#include "korva/Atlas.h"
#include "korva/Report.h"
#include "korva/Structured.h"
#include "korva/Tables.h"

namespace korva {

void StructuredDocument::notWad() { wad::writeNotWadError(out_, head_.wad); }

std::unique_ptr<MapDocument> makeDocument(OutputFormat format, wad::ReportOutput& out, const DocumentHead& head) {
    switch (format) {
        case OutputFormat::Json: return makeJsonDocument(out, head);
        case OutputFormat::Csv: return makeCsvDocument(out, head);
        case OutputFormat::Wiki: return makeTableDocument(out, head, TableStyle::MediaWiki);
        case OutputFormat::Markdown: return makeTableDocument(out, head, TableStyle::Markdown);
        case OutputFormat::Html: return makeAtlasDocument(out, head);
        case OutputFormat::Text: break;
    }
    return makeTextDocument(out, head);
}

}  // namespace korva
