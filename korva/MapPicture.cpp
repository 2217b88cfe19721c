#include "korva/MapPicture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "korva/Tally.h"
#include "map/MapReader.h"

namespace korva {

namespace {

// Widens the picture's bounds by a point.
void widen(MapPicture& picture, double x, double y, bool& any) {
    if (!any) {
        any = true;
        picture.minX = picture.maxX = x;
        picture.minY = picture.maxY = y;
        return;
    }
    picture.minX = std::min(picture.minX, x);
    picture.maxX = std::max(picture.maxX, x);
    picture.minY = std::min(picture.minY, y);
    picture.maxY = std::max(picture.maxY, y);
}

// Sorts the lines into their kinds, with the secret sectors under the rule
// and their centres as talmorix /W finds them.
class PictureReader final : public wad::MapSink {
public:
    PictureReader(MapPicture& picture, secrets::Rule rule, wad::MapFormat format)
        : picture_(picture), secrets_(rule, format) {}

    void sectors(uint32_t first, std::span<const int32_t> specials) override { secrets_.sectors(first, specials); }
    void textmapNamespace(const wad::UdmfText& text) override { secrets_.textmapNamespace(text); }

    void line(const wad::MapLine& line) override {
        const bool secret = secrets_.widen(line);  // as talmorix /W widens the boxes
        // A UDMF coordinate too large for a double is no place to draw.
        if (!std::isfinite(line.x1) || !std::isfinite(line.y1) || !std::isfinite(line.x2) || !std::isfinite(line.y2))
            return;
        const LineKind kind = secret ? LineKind::Secret : line.twoSided ? LineKind::TwoSided : LineKind::OneSided;
        picture_.lines[static_cast<size_t>(kind)].push_back({line.x1, line.y1, line.x2, line.y2});
        widen(picture_, line.x1, line.y1, any_);
        widen(picture_, line.x2, line.y2, any_);
        picture_.drawable = true;
    }

    // The centres are set; the bounds of the marks widen the picture's.
    void finish(wad::WadFile& file, const wad::MapDescription& map, const MarkedTypes& things) {
        picture_.secrets = secrets_.finish();
        if (!picture_.drawable) return;
        forEachThingMark(file, map, things, [&](const ThingMark& mark) { widen(picture_, mark.x, mark.y, any_); });
    }

private:
    MapPicture& picture_;
    secrets::SecretFinder secrets_;
    bool any_ = false;
};

// The things marked, as marks.
class MarkReader final : public wad::MapSink {
public:
    MarkReader(const MarkedTypes& things, const std::function<void(const ThingMark&)>& mark)
        : things_(things), mark_(mark) {}

    void thing(const wad::MapThing& thing) override {
        if (thing.type < 0) return;
        const auto type = static_cast<uint32_t>(thing.type);
        const uint8_t kind = things_.table.kindOf(type);
        if (kind != kNoKind || (type < things_.patchedKills.size() && things_.patchedKills[type] != 0))
            mark_({thing.index, kind, type, thing.x, thing.y, thing.flags.skills, thing.flags.multiplayerOnly});
    }

private:
    const MarkedTypes& things_;
    const std::function<void(const ThingMark&)>& mark_;
};

}  // namespace

void forEachThingMark(wad::WadFile& file, const wad::MapDescription& map, const MarkedTypes& things,
                      const std::function<void(const ThingMark&)>& mark) {
    MarkReader marks(things, mark);
    wad::MapParts parts;
    parts.things = true;
    parts.positions = true;
    wad::readMap(file, map, parts, kMapSites, marks);
}

std::vector<SectorLabel> sectorLabels(const std::vector<secrets::SecretSector>& secrets, double height) {
    std::vector<SectorLabel> labels;
    // The labels by square of the label height, so that a label is tested
    // against its neighbours only; and where the last label from each
    // point went, so that the labels of one point stack in a single pass.
    std::map<std::pair<int64_t, int64_t>, std::vector<size_t>> squares;
    std::map<std::pair<double, double>, double> lastFrom;
    const auto square = [&](double v) { return static_cast<int64_t>(std::floor(v / height)); };
    for (const secrets::SecretSector& secret : secrets) {
        if (!secret.x || !secret.y) continue;
        const std::pair<double, double> point{static_cast<double>(*secret.x), -static_cast<double>(*secret.y)};
        SectorLabel label{secret.sector, point.first, point.second};
        if (const auto last = lastFrom.find(point); last != lastFrom.end()) label.y = last->second + height;
        const auto tooClose = [&] {
            const int64_t sx = square(label.x), sy = square(label.y);
            for (int64_t i = sx - 1; i <= sx + 1; ++i)
                for (int64_t j = sy - 1; j <= sy + 1; ++j) {
                    const auto found = squares.find({i, j});
                    if (found == squares.end()) continue;
                    for (const size_t earlier : found->second) {
                        const double dx = label.x - labels[earlier].x, dy = label.y - labels[earlier].y;
                        if (dx * dx + dy * dy < height * height) return true;
                    }
                }
            return false;
        };
        while (tooClose()) label.y += height;
        lastFrom[point] = label.y;
        squares[{square(label.x), square(label.y)}].push_back(labels.size());
        labels.push_back(label);
    }
    return labels;
}

MapPicture readMapPicture(wad::WadFile& file, const wad::MapDescription& map, secrets::Rule rule,
                          const MarkedTypes& things) {
    MapPicture picture;
    PictureReader reader(picture, rule, map.format);
    wad::MapParts parts;
    parts.sectors = true;
    parts.lines = true;
    // A TEXTMAP that is not valid UDMF gives no picture.
    if (!wad::readMap(file, map, parts, kMapSites, reader).text.valid) return {};
    reader.finish(file, map, things);
    return picture;
}

}  // namespace korva
