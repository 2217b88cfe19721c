// The output seam of korva: every form of its output (the text report, a
// JSON document, a CSV table, a wiki table, the atlas) is a MapDocument, fed the walk's events and
// each analysed map's figures as the walk goes.  A new form is one class
// behind this interface and one case of makeDocument.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "frame/ReportOutput.h"
#include "korva/Settings.h"
#include "korva/Tally.h"
#include "map/MapModel.h"

namespace korva {

class MapDocument : public FoundThings {
public:
    // The skill levels that endMap's figures are for, and whether they
    // carry the kills, items and secrets.
    virtual SkillSet skillSet() const = 0;
    virtual bool wantsTallies() const = 0;

    // The walks of the WAD file the document needs (the atlas writes its
    // summary in a first one), each begun with beginWalk(1, 2, ...).
    virtual int walks() const { return 1; }
    virtual void beginWalk(int /*walk*/) {}

    // The walk's events (see wad::WalkEvents).
    virtual void notWad() = 0;
    virtual void wadIdentified() = 0;
    virtual void lumpCountRead(int32_t lumpCount) = 0;
    virtual void mapMarker(const std::string& map) = 0;
    virtual void archiveOpened(uint64_t files) = 0;
    virtual void entrySkipped(const std::string& entry, const std::string& reason) = 0;
    virtual void entryDamaged(const std::string& entry) = 0;

    // A map's entry begins (in a PK3: inside the archive's entry); the
    // things of the searched type follow as found() calls, then endMap or
    // invalidMap.
    virtual void beginMap(const std::string& map, wad::MapFormat format, const std::string& entry) = 0;
    // A document that shows the map itself reads its lumps here, once the
    // things are tallied and before endMap; the others read nothing more.
    virtual void drawMap(wad::WadFile& /*file*/, const wad::MapDescription& /*map*/) {}
    virtual void endMap(int32_t records, std::span<const SkillFigures> skills) = 0;
    // A TEXTMAP that is not valid UDMF: records are the thing blocks closed.
    virtual void invalidMap(int32_t records, const std::string& error) = 0;
    // The end of a walk that read the header.
    virtual void finish() = 0;
};

// What every document starts from: the display name of the WAD file and
// the settings of the run.
struct DocumentHead {
    std::string wad;
    AnalyzerSettings settings;
    std::string file;                    // the WAD argument as typed
    std::string archive;                 // the display name of the file as a PK3
    const ThingTable* things = nullptr;  // what the thing types mean, for the run
};

// What the documents other than the text report share: the five skill
// levels with their tallies, and standard output kept to the document
// alone, so the message for a file that is not a WAD goes to standard
// error; the header's events have no part in them.
class StructuredDocument : public MapDocument {
public:
    StructuredDocument(wad::ReportOutput& out, const DocumentHead& head) : out_(out), head_(head) {}

    SkillSet skillSet() const override { return SkillSet::EverySkill; }
    bool wantsTallies() const override { return true; }
    void notWad() override;
    void wadIdentified() override {}
    void lumpCountRead(int32_t) override {}
    void mapMarker(const std::string&) override {}

protected:
    wad::ReportOutput& out_;
    DocumentHead head_;
};

// Text put together piece by piece (GCC 12 warns, wrongly, of overlapping
// copies in chains of operator+ that start with a literal).
template <typename... Pieces>
std::string joined(const Pieces&... pieces) {
    std::string text;
    (text.append(pieces), ...);
    return text;
}

std::unique_ptr<MapDocument> makeDocument(OutputFormat format, wad::ReportOutput& out, const DocumentHead& head);

}  // namespace korva
