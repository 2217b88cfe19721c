#include "korva/MapPicture.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "korva/Tally.h"
#include "map/MapRecords.h"
#include "map/udmf/Udmf.h"
#include "rules/TextmapMap.h"

namespace korva {

namespace {

// The records the tally has read already keep its sites; the geometry has
// sites of its own.
constexpr wad::Site kThingsRecord = wad::programSite(0x0003, 0x0001);
constexpr wad::Site kSectorsRecord = wad::programSite(0x0003, 0x0002);
constexpr secrets::GeometrySites kGeometrySites{wad::programSite(0x0003, 0x0003), wad::programSite(0x0003, 0x0004),
                                                wad::programSite(0x0003, 0x0005)};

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

// Sorts the lines into their kinds and gathers the secret sectors' bounds.
class LineSorter {
public:
    LineSorter(MapPicture& picture, uint32_t sectorCount)
        : picture_(picture), bounds_(picture.secrets, sectorCount), secret_(sectorCount, false) {
        for (const secrets::SecretSector& s : picture.secrets)
            if (s.sector < sectorCount) secret_[s.sector] = true;
    }

    void line(const secrets::MapLine& line) {
        bool secret = false;
        for (const int64_t sector : {line.front, line.back}) {
            if (sector < 0 || static_cast<uint64_t>(sector) >= secret_.size()) continue;
            const auto s = static_cast<uint32_t>(sector);
            bounds_.widen(s, line.x1, line.y1, line.x2, line.y2);  // as talmorix /W widens them
            secret = secret || secret_[s];
        }
        // A UDMF coordinate too large for a double is no place to draw.
        if (!std::isfinite(line.x1) || !std::isfinite(line.y1) || !std::isfinite(line.x2) || !std::isfinite(line.y2))
            return;
        const LineKind kind = secret ? LineKind::Secret : line.twoSided ? LineKind::TwoSided : LineKind::OneSided;
        picture_.lines[static_cast<size_t>(kind)].push_back({line.x1, line.y1, line.x2, line.y2});
        widen(picture_, line.x1, line.y1, any_);
        widen(picture_, line.x2, line.y2, any_);
        picture_.drawable = true;
    }

    // The bounds of the marks widen the picture's; the centres are set.
    void finish(wad::WadFile& file, const wad::MapDescription& map, const ThingTable& things) {
        bounds_.setCentres(picture_.secrets);
        if (!picture_.drawable) return;
        forEachThingMark(file, map, things, [&](const ThingMark& mark) { widen(picture_, mark.x, mark.y, any_); });
    }

private:
    MapPicture& picture_;
    secrets::SectorBounds bounds_;
    std::vector<bool> secret_;
    bool any_ = false;
};

// The skills of a binary thing's flags: bit 1 is skills 1 and 2, bit 2
// skill 3, bit 4 skills 4 and 5.
uint8_t binarySkills(uint16_t flags) {
    return static_cast<uint8_t>(((flags & kFlagEasy) ? 0b00011 : 0) | ((flags & kFlagMedium) ? 0b00100 : 0) |
                                ((flags & kFlagUltraViolence) ? 0b11000 : 0));
}

void binaryMarks(wad::WadFile& file, const wad::MapDescription& map, const ThingTable& things,
                 const std::function<void(const ThingMark&)>& mark) {
    const wad::MapRecordLayouts& layouts = wad::recordLayouts(map.format);
    const bool hexen = map.format == wad::MapFormat::Hexen;
    uint32_t index = 0;
    secrets::forEachRecord(file, map.entry, layouts.things.size, kThingsRecord, [&](const uint8_t* r) {
        const wad::ThingRecord thing = wad::decodeThing(layouts.things, r);
        const uint8_t kind = things.kindOf(thing.type);
        if (kind != kNoKind) {
            const bool multiplayerOnly =
                hexen ? (thing.flags & kHexenFlagSingle) == 0 : (thing.flags & kFlagNetgameOnly) != 0;
            mark({index, kind, thing.x, thing.y, binarySkills(thing.flags), multiplayerOnly});
        }
        ++index;
    });
}

void readBinary(wad::WadFile& file, const wad::MapDescription& map, secrets::Rule rule, const ThingTable& things,
                MapPicture& picture) {
    uint32_t sectorCount = 0;
    if (const wad::DirectoryEntry* sectors = map.run.find(wad::MapLump::Sectors)) {
        const int32_t records = secrets::scanSectors(file, *sectors, map.format, secrets::secretTest(rule, map.format),
                                                     kSectorsRecord, [&](uint32_t sector, uint16_t special) {
                                                         picture.secrets.push_back({sector, special, {}, {}});
                                                     });
        sectorCount = static_cast<uint32_t>(std::max(records, 0));
    }

    LineSorter sorter(picture, sectorCount);
    secrets::forEachBinaryLine(file, map.run, map.format, kGeometrySites,
                               [&](const secrets::MapLine& line) { sorter.line(line); });
    sorter.finish(file, map, things);
}

// The thing blocks of a TEXTMAP: the marks of the counted kinds.
constexpr std::string_view kThingKeys[] = {"type",   "skill1", "skill2", "skill3", "skill4",
                                           "skill5", "single", "x",      "y"};
enum ThingKey : size_t { KeyType, KeySkill1, KeySingle = KeySkill1 + 5, KeyX, KeyY };
constexpr wad::UdmfBlockKeys kThingBlock[] = {{"thing", kThingKeys}};

class TextmapMarks final : public wad::UdmfHandler {
public:
    TextmapMarks(const ThingTable& things, const std::function<void(const ThingMark&)>& mark)
        : things_(things), mark_(mark) {}

    void beginBlock(size_t) override { thing_ = {}, type_ = 0, single_ = false; }

    void value(size_t, size_t key, const wad::UdmfValue& value) override {
        const bool isTrue = value.kind == wad::UdmfValue::Kind::Boolean && value.boolean;
        if (key == KeyType) {
            type_ = value.kind == wad::UdmfValue::Kind::Integer ? value.integer : 0;
        } else if (key - KeySkill1 < 5) {
            const auto bit = static_cast<uint8_t>(1u << (key - KeySkill1));
            thing_.skills = static_cast<uint8_t>(isTrue ? thing_.skills | bit : thing_.skills & ~bit);
        } else if (key == KeySingle) {
            single_ = isTrue;
        } else if (key == KeyX) {
            thing_.x = thingCoordinate(value);
        } else {
            thing_.y = thingCoordinate(value);
        }
    }

    void endBlock(size_t) override {
        thing_.index = count_++;
        thing_.kind = type_ < 0 ? kNoKind : things_.kindOf(static_cast<uint32_t>(type_));
        thing_.multiplayerOnly = !single_;
        if (thing_.kind != kNoKind) mark_(thing_);
    }

private:
    const ThingTable& things_;
    const std::function<void(const ThingMark&)>& mark_;
    ThingMark thing_;
    int32_t type_ = 0;
    bool single_ = false;
    uint32_t count_ = 0;
};

void readTextmap(wad::WadFile& file, const wad::MapDescription& map, secrets::Rule rule, const ThingTable& things,
                 MapPicture& picture) {
    const secrets::TextmapSectors text = secrets::readTextmapSectors(file, map.entry, true, true, nullptr);
    if (!text.result.valid) return;
    picture.secrets = secrets::textmapSecrets(text, rule);

    LineSorter sorter(picture, text.sectors);
    secrets::forEachTextmapLine(text, [&](const secrets::MapLine& line) { sorter.line(line); });
    sorter.finish(file, map, things);
}

}  // namespace

void forEachThingMark(wad::WadFile& file, const wad::MapDescription& map, const ThingTable& things,
                      const std::function<void(const ThingMark&)>& mark) {
    if (map.format != wad::MapFormat::Udmf) {
        binaryMarks(file, map, things, mark);
        return;
    }
    TextmapMarks marks(things, mark);
    wad::readUdmf(file, map.entry, kThingBlock, marks);
}

MapPicture readMapPicture(wad::WadFile& file, const wad::MapDescription& map, secrets::Rule rule,
                          const ThingTable& things) {
    MapPicture picture;
    if (map.format == wad::MapFormat::Udmf)
        readTextmap(file, map, rule, things, picture);
    else
        readBinary(file, map, rule, things, picture);
    return picture;
}

}  // namespace korva
