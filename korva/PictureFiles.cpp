/*
 * Writes one drawing per map, each to its own file. beginMap makes the folder ahead of the first
 * map; endMap then either puts a message on the error output or redirects the report output to the
 * map's path, draws, and redirects it back. The folder flag and the names already used last as
 * long as the object, so one object has to serve all the files of a run.
 */
#include "korva/PictureFiles.h"

#include <string>
#include <string_view>

#include "korva/MapDrawing.h"
#include "korva/Settings.h"

namespace korva {

namespace {

class PictureFiles final : public StructuredDocument {
public:
    PictureFiles(wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things)
        : StructuredDocument(out, settings, things) {}

    // Only the picture and its marks: the figures are not shown.
    MapNeeds needs() const override { return {SkillSet::Report, false, true}; }

    void beginMap(const wad::RunFile&, const wad::MapHead&) override {
        if (made_) return;
        out_.makeFolder(settings_.folder);
        made_ = true;
    }

    // A map without a picture has its message on standard error.
    void endMap(const wad::RunFile&, const wad::MapValue<MapFigures>& map) override {
        if (!map.valid()) {
            out_.errorLine(map.error);
            return;
        }
        if (map.figures.picture == nullptr || !map.figures.picture->drawable) {
            out_.errorLine(
                joined(map.head.name, ": no picture: the map has no usable LINEDEFS, SIDEDEFS and VERTEXES."));
            return;
        }
        // Redirecting comes after both checks, so a map without a picture takes no name from
        // names_ and starts no file.
        out_.redirect(pathOf(map.head.name));
        DrawingOptions options;
        // A skill level of 0 draws skill 4; the /L switch itself stores only 1 to 5.
        options.skill = settings_.skillLevel == 0 ? 4 : settings_.skillLevel;
        options.netgameThings = settings_.netgameThings;
        writePictureFile(out_, shownName(map.head), *map.figures.picture, map.figures.marks, options);
        out_.redirect("");
    }

    void endFile(const wad::RunFile&) override {}

private:
    // The folder, then the map's plain name (a leading "." as "_"), unique
    // in the run, and ".svg".
    std::string pathOf(std::string_view name) {
        // The test for an empty name must come first, since front() needs a character. An empty
        // name becomes "_", and ".A" becomes "_A".
        std::string plain = plainName(name);
        if (plain.empty())
            plain.push_back('_');
        else if (plain.front() == '.')
            plain.front() = '_';
        // The name is made unique before the folder and ".svg" are added. Each call takes a name
        // from names_, so call this once per map.
        return inFolder(settings_.folder, names_.next(std::move(plain)) + ".svg");
    }

    bool made_ = false;
    UniqueNames names_;
};

}  // namespace

std::unique_ptr<KorvaDocument> makePictureFiles(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                const ThingTable& things) {
    return std::make_unique<PictureFiles>(out, settings, things);
}

}  // namespace korva
