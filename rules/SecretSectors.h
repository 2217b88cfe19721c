// The secret sectors of a map and where they are: the SECTORS records read
// under a rule, and a point inside each secret sector from the map's
// LINEDEFS, SIDEDEFS and VERTEXES.  Shared by korva (which counts them) and
// talmorix (which lists them).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "container/WadFile.h"
#include "map/MapModel.h"
#include "map/MapReader.h"
#include "map/MapRecords.h"
#include "platform/Failure.h"
#include "rules/Rules.h"

namespace secrets {

// Reads the SECTORS lump in the format's layout (records = size / record
// size; trailing bytes ignored, a size of 0 or less empty) and calls
// onSecret(sector, special) for each secret one, in order.  Returns the
// records.  A record cut by the end of the file fails at the site.
// The record loop of scanSectors, for one layout and one shape of test
// (withTestShape).
template <wad::SectorLayout kLayout, typename IsSecret, typename OnSecret>
void scanSectorRecords(wad::WadFile& file, uint32_t total, IsSecret isSecret, wad::Site site, OnSecret& onSecret) {
    uint32_t index = 0;
    while (index < total) {
        const uint8_t* view = nullptr;
        const size_t run = file.viewRecords(kLayout.size, total - index, view, site);
        // A copy of the view's pointer, which the loop keeps in a register.
        const uint8_t* const records = view;
        for (size_t r = 0; r < run; ++r) {
            const uint16_t special = wad::decodeSectorSpecial(kLayout, records + r * kLayout.size);
            const bool secret = isSecret(special);
            if (secret) onSecret(index + static_cast<uint32_t>(r), special);
        }
        index += static_cast<uint32_t>(run);
    }
}

template <typename OnSecret>
int32_t scanSectors(wad::WadFile& file, const wad::DirectoryEntry& entry, wad::MapFormat format, SecretTest test,
                    wad::Site site, OnSecret&& onSecret) {
    int32_t records = 0;
    wad::withRecordLayouts(format, [&](auto row) {
        constexpr const wad::SectorLayout& kLayout = wad::kMapRecordLayouts[decltype(row)::value].sectors;
        records = entry.size / static_cast<int32_t>(kLayout.size);
        file.seek(entry.filePos);
        const auto total = static_cast<uint32_t>(records < 0 ? 0 : records);
        withTestShape(test, [&](auto isSecret) { scanSectorRecords<kLayout>(file, total, isSecret, site, onSecret); });
    });
    return records;
}

// Sees each secret sector as it is read: its number and its special.
using SectorSeen = std::function<void(uint32_t sector, int32_t special)>;

// A secret sector, with its centre once it is known.
struct SecretSector {
    uint32_t sector = 0;
    int32_t special = 0;
    std::optional<int32_t> x, y;
};

// A line of a secret sector: its ends, and whether it bounds the sector
// (exactly one of its sides faces it).
struct SectorEdge {
    double x1, y1, x2, y2;
    bool bounds;
};

// Where each secret sector is: the centre of the bounding box of both
// vertices of every linedef with a side whose sidedef names the sector,
// truncated toward zero and clamped to 32 bits, moved inside the sector
// where it lies outside (see pointInside).
class SectorBounds {
public:
    // The secret sectors whose bounds are gathered (sector numbers below sectorCount).
    SectorBounds(const std::vector<SecretSector>& secrets, uint32_t sectorCount);
    // A linedef's side faces the sector: both vertices widen its box, and
    // the line is kept; bounds when its other side does not face the sector.
    void widen(uint32_t sector, const wad::MapLine& line, bool bounds);
    // Writes the centres into the secrets; a sector that no line touched keeps none.
    void setCentres(std::vector<SecretSector>& secrets) const;

private:
    struct Box {
        bool used = false;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        std::vector<SectorEdge> edges;
    };
    std::vector<int32_t> boxOfSector_;  // -1 for a sector that is no secret
    std::vector<Box> boxes_;
};

// A point of the sector from the centre (cx, cy) of its box: the centre
// where the horizontal line y = cy crosses the sector's bounding lines so
// that cx lies in a span inside (or on its ends); else the middle of the
// widest span on that line; with no span there, the middle of the widest
// span on the middle line of the band between two consecutive distinct
// vertex y values nearest to cy (the lower of two equally near) that has
// a span; with no span anywhere, the centre.  The crossings are counted
// half-open (y1 <= y < y2 or y2 <= y < y1) and paired in order of x; an
// odd last one is dropped, and so is one that is not a finite number.
std::pair<int32_t, int32_t> pointInside(std::span<const SectorEdge> edges, int32_t cx, int32_t cy);

// The secret sectors of a map under a rule, read through the map reader
// (wad::readMap with the sectors and, for the centres, the lines): each
// sector's special tested as it is read, or, for a TEXTMAP under zdoom,
// whose test depends on the namespace, once the text is read.  The lines
// widen the boxes of the secret sectors they face.
class SecretFinder final : public wad::MapSink {
public:
    // With stream, each secret is handed over as it is read, where the
    // test is known before the end, and not kept; otherwise every secret
    // is handed over at the end, kept.
    SecretFinder(Rule rule, wad::MapFormat format, SectorSeen stream = nullptr);

    void sectors(uint32_t first, std::span<const int32_t> specials) override {
        sectors_ = first + static_cast<uint32_t>(specials.size());
        if (!known_) {
            specials_.insert(specials_.end(), specials.begin(), specials.end());
            return;
        }
        withTestShape(test_, [&](auto isSecret) { take(first, specials, isSecret); });
    }
    void textmapNamespace(const wad::UdmfText& text) override;
    // The lines are read only where there is a secret to place.
    bool wantsLines() override;
    void line(const wad::MapLine& line) override { widen(line); }
    // Widens the boxes of the secret sectors the line faces and keeps the
    // line for them; whether it faces one.
    bool widen(const wad::MapLine& line);
    // The secrets found, with their centres (none where no line faced the
    // sector); handed to the stream first when it was not handed them yet.
    std::vector<SecretSector> finish();

private:
    template <typename Test>
    void take(uint32_t first, std::span<const int32_t> specials, Test test) {
        for (size_t s = 0; s < specials.size(); ++s) {
            if (!test(static_cast<uint32_t>(specials[s]))) continue;
            const uint32_t sector = first + static_cast<uint32_t>(s);
            if (stream_)
                stream_(sector, specials[s]);
            else
                secrets_.push_back({sector, specials[s], {}, {}});
            ++found_;
        }
    }
    // The secrets decided, once every sector is read.
    void decide();

    Rule rule_;
    wad::MapFormat format_;
    SectorSeen stream_;
    bool known_;       // the test is known (before the end, or decided at it)
    bool handed_;      // each secret was handed to the stream as it was read
    SecretTest test_;  // when known
    UdmfNamespace ns_ = UdmfNamespace::None;
    uint32_t sectors_ = 0;
    uint32_t found_ = 0;
    std::vector<int32_t> specials_;  // every sector's, while the test is not known
    std::vector<SecretSector> secrets_;
    std::vector<bool> secret_;  // by sector, once the lines come
    std::optional<SectorBounds> bounds_;
};

// A centre coordinate: (min + max) / 2 in double precision, truncated
// toward zero and clamped to the signed 32-bit range.
int32_t centreOf(double min, double max);

}  // namespace secrets
