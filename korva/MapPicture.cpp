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
    void textmapNamespace(const wad::UdmfText& text) override {
        secrets_.textmapNamespace(text);
        ns_ = secrets::namespaceOf(text);
    }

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

    // The centres are set; the marks widen the picture's bounds and are
    // counted.
    void finish(wad::WadFile& file, const wad::MapDescription& map, const ThingTable& things, secrets::Rule rule,
                std::span<const uint8_t> patched) {
        picture_.secrets = secrets_.finish();
        if (!picture_.drawable) return;
        MarkRules& rules = picture_.markRules;
        rules.friends = secrets::friendsAreNoKills(rule, map.format);
        rules.secretThings = secrets::countsSecretThings(rule);
        rules.countsecret = map.format == wad::MapFormat::Udmf && secrets::honoursCountsecret(rule, ns_);
        rules.patched = patched;
        forEachThingMark(file, map, things, rules, [&](const ThingMark& mark) {
            widen(picture_, mark.x, mark.y, any_);
            picture_.markRadius = std::max(picture_.markRadius, mark.radius);
            const auto c = static_cast<size_t>(mark.mark);
            for (size_t skill = 0; skill < 5; ++skill) {
                if (!(mark.skills & (1u << skill))) continue;
                ++picture_.counts.all[c][skill];
                if (mark.multiplayerOnly) ++picture_.counts.multiplayerOnly[c][skill];
            }
        });
    }

private:
    MapPicture& picture_;
    secrets::SecretFinder secrets_;
    secrets::UdmfNamespace ns_ = secrets::UdmfNamespace::None;
    bool any_ = false;
};

// The class of a kind's mark: a monster's by its spawn health.
MarkClass classOf(const KindMeaning& kind) {
    if (kind.mark == MarkKind::Monster)
        return kind.spawnHealth < 100    ? MarkClass::WeakMonster
               : kind.spawnHealth < 1000 ? MarkClass::Monster
                                         : MarkClass::StrongMonster;
    return static_cast<MarkClass>(static_cast<size_t>(kind.mark) + 2);
}
static_assert(static_cast<size_t>(MarkKind::SecretThing) + 2 == static_cast<size_t>(MarkClass::SecretThing));

// The radius of a patched type's mark: a monster's of the most common size.
constexpr uint16_t kPatchedRadius = 20;

// The things of the table's kinds, the player starts, the types that a
// patch makes kills and the secret things, as marks.
class MarkReader final : public wad::MapSink {
public:
    MarkReader(const ThingTable& things, const MarkRules& rules, const std::function<void(const ThingMark&)>& mark)
        : things_(things), rules_(rules), mark_(mark) {
        for (const DrawnType& row : things.drawnTypes())
            if (row.mark == MarkKind::SecretThing) star_ = &row;
    }

    void thing(const wad::MapThing& thing) override {
        if (thing.type < 0) return;
        const auto type = static_cast<uint32_t>(thing.type);
        const TypeMeaning* meaning = things_.find(type);
        ThingMark mark;
        mark.index = thing.index;
        mark.x = thing.x;
        mark.y = thing.y;
        mark.angle = thing.angle;
        mark.skills = thing.flags.skills;
        mark.multiplayerOnly = thing.flags.multiplayerOnly;
        mark.type = type;
        const uint8_t patched = type < rules_.patched.size() ? rules_.patched[type] : 0;
        const bool friendly = rules_.friends && (thing.flags.friendly || (patched & kPatchedFriend) != 0);
        if (meaning != nullptr && meaning->kind != kNoKind) {
            const KindMeaning& kind = things_.kind(meaning->kind);
            mark.mark = classOf(kind);
            mark.radius = kind.radius;
            mark.friendly = friendly && kind.mark == MarkKind::Monster;
            mark.one = kind.one;
            mark_(mark);
        } else if (const DrawnType* drawn = things_.drawn(type);
                   drawn != nullptr && drawn->mark == MarkKind::PlayerStart) {
            // A player start is there on every skill.
            mark.mark = MarkClass::PlayerStart;
            mark.radius = drawn->radius;
            mark.skills = 0b11111;
            mark.multiplayerOnly = false;
            mark.one = drawn->one;
            mark_(mark);
            return;
        } else if (patched & kPatchedKill) {
            mark.mark = MarkClass::Monster;
            mark.radius = kPatchedRadius;
            mark.friendly = friendly;
            mark_(mark);
        }
        const bool secret = rules_.secretThings && ((meaning != nullptr && meaning->role == TallyRole::Secret) ||
                                                    (rules_.countsecret && thing.flags.countsecret));
        if (!secret || star_ == nullptr) return;
        mark.mark = MarkClass::SecretThing;
        mark.radius = star_->radius;
        mark.friendly = false;
        mark.one = star_->one;
        mark_(mark);
    }

private:
    const ThingTable& things_;
    const DrawnType* star_ = nullptr;  // how a secret thing is drawn
    const MarkRules& rules_;
    const std::function<void(const ThingMark&)>& mark_;
};

}  // namespace

void forEachThingMark(wad::WadFile& file, const wad::MapDescription& map, const ThingTable& things,
                      const MarkRules& rules, const std::function<void(const ThingMark&)>& mark) {
    MarkReader marks(things, rules, mark);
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
                          const ThingTable& things, std::span<const uint8_t> patched) {
    MapPicture picture;
    PictureReader reader(picture, rule, map.format);
    wad::MapParts parts;
    parts.sectors = true;
    parts.lines = true;
    // A TEXTMAP that is not valid UDMF gives no picture.
    if (!wad::readMap(file, map, parts, kMapSites, reader).text.valid) return {};
    reader.finish(file, map, things, rule, patched);
    return picture;
}

}  // namespace korva
