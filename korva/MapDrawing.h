// The drawing of a map, one for the atlas and the picture files: an SVG of
// its lines, its secret sectors with their numbers and a mark for each
// thing (its shape and colour by its class, its size the thing's own
// radius), framed whole, and the legend of the classes with their counts.
// The atlas draws every mark, shown by the page's skill selector; a
// picture file draws the marks of one skill, with its own style, the map's
// name and the legend inside.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "frame/ReportOutput.h"
#include "korva/Document.h"
#include "korva/MapPicture.h"

namespace korva {

struct DrawingOptions {
    int skill = 0;               // 1 to 5: the marks on that skill alone; 0: every mark, by its skills
    bool netgameThings = false;  // the multiplayer-only marks are drawn (with skill) or counted
};

// The name that a map's picture and its heading show: its title when the
// file's sources name it ("MAP01: Entryway"), else its lump name.
inline std::string_view shownName(const wad::MapHead& map) {
    return map.title != nullptr && map.title->name ? std::string_view(*map.title->name) : map.name;
}

// The atlas's style rules of the pictures and of their legends.
void writeAtlasPictureStyle(wad::ReportOutput& out);

// The atlas's picture of a map: every mark, with the classes of its skills
// ("s1" ... "s5") and "net" for a multiplayer-only thing; then the legend,
// its counts shown by the skill selector.
void writeAtlasPicture(wad::ReportOutput& out, std::string_view name, const MapPicture& picture,
                       const MarkReader& marks, bool netgameThings);

// A standalone SVG document of a map on one skill (options.skill), titled
// with name.
void writePictureFile(wad::ReportOutput& out, std::string_view name, const MapPicture& picture, const MarkReader& marks,
                      const DrawingOptions& options);

// A name as an id or a file name: every byte but letters, digits, "-", "_"
// and "." as "_".
std::string plainName(std::string_view name);

// Names made unique in the order they are asked for: a name met before gets
// "~2", "~3" and so on, which no plain name holds.
class UniqueNames {
public:
    std::string next(std::string name) {
        const uint32_t seen = seen_[name]++;
        if (seen > 0) name.append("~").append(std::to_string(seen + 1));
        return name;
    }
    void clear() { seen_.clear(); }

private:
    std::map<std::string, uint32_t> seen_;
};

}  // namespace korva
