/*
 * Turns a TEXTMAP lump into flat arrays of sector specials, vertices, linedefs and sidedef
 * sectors, then answers from them which sectors are secret. The UDMF parser drives Reader, which
 * gathers one block's values and turns them into a record when the block closes. Records refer to
 * each other by index and may come in any order in the text, so indexes are resolved only after
 * the whole read.
 */
#include "rules/TextmapMap.h"

#include <string_view>

#include "platform/Ascii.h"

namespace secrets {

namespace {

// The place of a key in its list is the index that value() receives, and so its slot in values_:
// for a linedef, sidefront is slot 2.
constexpr std::string_view kSectorKeys[] = {"special"};
constexpr std::string_view kVertexKeys[] = {"x", "y"};
constexpr std::string_view kLinedefKeys[] = {"v1", "v2", "sidefront", "sideback"};
constexpr std::string_view kSidedefKeys[] = {"sector"};
// Must stay in the order of kSchema, since endBlock casts the schema's block index to this enum.
enum Block : size_t { SectorBlock, VertexBlock, LinedefBlock, SidedefBlock };
constexpr wad::UdmfBlockKeys kSchema[] = {
    {"sector", kSectorKeys}, {"vertex", kVertexKeys}, {"linedef", kLinedefKeys}, {"sidedef", kSidedefKeys}};

class Reader final : public wad::UdmfHandler {
public:
    Reader(TextmapSectors& map, bool keepSpecials, const SectorSeen& seen)
        : map_(map), keepSpecials_(keepSpecials), seen_(seen) {}

    // Without the reset, a key left out of this block would take the value of the block before it.
    void beginBlock(size_t) override { values_.fill(std::nullopt); }

    void value(size_t, size_t key, const wad::UdmfValue& value) override { values_[key] = value; }

    void endBlock(size_t block) override {
        switch (static_cast<Block>(block)) {
            case SectorBlock: {
                const int32_t special = integerOr(values_[0], 0);
                if (keepSpecials_) map_.specials.push_back(special);
                // Called before the count goes up, so the first sector block is number 0.
                if (seen_) seen_(map_.sectors, special);
                ++map_.sectors;
                break;
            }
            case VertexBlock: {
                TextmapSectors::Vertex vertex;
                const auto x = coordinate(values_[0]), y = coordinate(values_[1]);
                if (x && y) vertex = {true, *x, *y};
                // An unusable vertex is still stored, because linedefs name vertices by position
                // and a gap would shift every later one.
                map_.vertices.push_back(vertex);
                break;
            }
            case LinedefBlock: {
                const auto v1 = integer(values_[0]), v2 = integer(values_[1]), front = integer(values_[2]);
                // The block counts as a linedef either way; an unusable one
                // is kept with v1 -1, which no vertex has.
                const auto back = values_[3] ? integer(values_[3]) : std::optional<int32_t>(-1);
                if (v1 && v2 && front) map_.linedefs.push_back({*v1, *v2, *front, back ? *back : -1});
                break;
            }
            case SidedefBlock: map_.sidedefSectors.push_back(integerOr(values_[0], -1)); break;
        }
    }

    void globalValue(std::string_view key, const wad::UdmfValue& value, const wad::UdmfText& text) override {
        // The last namespace that is a string counts; any other is no namespace.
        if (!isNamespaceKey(key) || value.kind != wad::UdmfValue::Kind::String) return;
        map_.ns = text.longer ? UdmfNamespace::Other : namespaceNamed(text.text);
    }

private:
    // Empty for an absent key and for a value of another kind, so a float such as 1.0 is refused
    // as an index.
    static std::optional<int32_t> integer(const std::optional<wad::UdmfValue>& value) {
        if (!value || value->kind != wad::UdmfValue::Kind::Integer) return std::nullopt;
        return value->integer;
    }
    static int32_t integerOr(const std::optional<wad::UdmfValue>& value, int32_t otherwise) {
        return integer(value).value_or(otherwise);
    }
    // Takes both number kinds, so x = 64 and x = 64.0 give the same coordinate.
    static std::optional<double> coordinate(const std::optional<wad::UdmfValue>& value) {
        if (!value) return std::nullopt;
        if (value->kind == wad::UdmfValue::Kind::Integer) return static_cast<double>(value->integer);
        if (value->kind == wad::UdmfValue::Kind::Float) return value->real;
        return std::nullopt;
    }

    TextmapSectors& map_;
    bool keepSpecials_;
    const SectorSeen& seen_;
    std::array<std::optional<wad::UdmfValue>, 4> values_{};
};

}  // namespace

TextmapSectors readTextmapSectors(wad::WadFile& file, const wad::DirectoryEntry& entry, bool keepSpecials,
                                  bool geometry, const SectorSeen& seen) {
    TextmapSectors map;
    Reader reader(map, keepSpecials, seen);
    // Without geometry the schema is cut to its first row, which therefore has to be the sector
    // block.
    map.result = wad::readUdmf(file, entry, geometry ? std::span(kSchema) : std::span(kSchema).first(1), reader);
    return map;
}

// Needs a map read with keepSpecials; without it specials is empty and so is the result. The test
// is made here because the namespace is final only once the text is read.
std::vector<SecretSector> textmapSecrets(const TextmapSectors& map, Rule rule) {
    const SecretTest test = secretTest(rule, wad::MapFormat::Udmf, map.ns);
    std::vector<SecretSector> secrets;
    for (size_t s = 0; s < map.specials.size(); ++s)
        if (test(static_cast<uint32_t>(map.specials[s])))
            secrets.push_back({static_cast<uint32_t>(s), map.specials[s], {}, {}});
    return secrets;
}

void findTextmapCentres(const TextmapSectors& map, std::vector<SecretSector>& secrets) {
    SectorBounds bounds(secrets, map.sectors);
    forEachTextmapLine(map, [&](const MapLine& line) {
        for (const int64_t sector : {line.front, line.back})
            if (sector >= 0) bounds.widen(static_cast<uint32_t>(sector), line.x1, line.y1, line.x2, line.y2);
    });
    bounds.setCentres(secrets);
}

}  // namespace secrets
