// korva's documents: every form of its output (the text report, a JSON
// document, a CSV table, a wiki or Markdown table, the atlas) is a
// KorvaDocument, a document of the run (frame/RunDocument.h) whose map
// values carry korva's figures, fed the things of the searched type as the
// tally finds them.  A new form is one class behind this interface and one
// row of the table of forms (documentForms).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "frame/OutputForms.h"
#include "frame/ReportOutput.h"
#include "frame/RunDocument.h"
#include "korva/MapPicture.h"
#include "korva/Patches.h"
#include "korva/Settings.h"
#include "korva/Tally.h"
#include "rules/ThingTable.h"

namespace korva {

// Hands over the marks of the map being read, in record order, as often as
// asked: valid while the map is current.
using MarkReader = std::function<void(const std::function<void(const ThingMark&)>& mark)>;

// korva's figures of a map: its skill levels, and for a document that
// draws the map its picture and its marks.
struct MapFigures {
    std::span<const SkillFigures> skills;  // the document's skill levels; none for an invalid TEXTMAP
    const MapPicture* picture = nullptr;   // when asked for, of a valid map
    MarkReader marks;                      // with the picture
};

// What a document needs read of each map: the skill levels, whether they
// carry the kills, items and secrets, and whether the map's picture and
// marks come with its figures.
struct MapNeeds {
    SkillSet skills = SkillSet::Report;
    bool tallies = false;
    bool picture = false;
};

class KorvaDocument : public wad::MapDocument<MapFigures>, public FoundThings {
public:
    virtual MapNeeds needs() const = 0;
    // The patches applied to the file being walked, before its maps (only
    // where patches matter: WalkPlan::findResources).
    virtual void patchesApplied(std::span<const AppliedPatch> /*patches*/) {}
};

// What the documents other than the text report share: the five skill
// levels with their tallies; the walk's notes have no part in them.
class StructuredDocument : public KorvaDocument {
public:
    StructuredDocument(wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things)
        : out_(out), settings_(settings), things_(things) {}

    MapNeeds needs() const override { return {SkillSet::EverySkill, true, false}; }
    void found(uint32_t, int32_t, int32_t) override {}

protected:
    wad::ReportOutput& out_;
    AnalyzerSettings settings_;
    const ThingTable& things_;
};

// Text put together piece by piece (GCC 12 warns, wrongly, of overlapping
// copies in chains of operator+ that start with a literal).
template <typename... Pieces>
std::string joined(const Pieces&... pieces) {
    std::string text;
    (text.append(pieces), ...);
    return text;
}

using MakeDocument = std::unique_ptr<KorvaDocument> (*)(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                        const ThingTable& things);
using DocumentForm = wad::OutputForm<MakeDocument>;

// korva's output forms, the text report first (the default).
std::span<const DocumentForm> documentForms();

}  // namespace korva
