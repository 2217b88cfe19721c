/*
 * Finds a map's secret sectors and gives each a point that lies inside it where its lines allow.
 * Under zdoom the test for a UDMF map depends on its namespace, so the choice waits for the first
 * call of wantsLines, widen or finish; the namespace and every sector must be in by then. Each
 * line then widens the box and edge list of the secret sectors it touches, and finish turns these
 * into points.
 */
#include "rules/SecretSectors.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace secrets {

int32_t centreOf(double min, double max) { return wad::truncatedToInt32((min + max) / 2.0); }

SectorBounds::SectorBounds(const std::vector<SecretSector>& secrets, uint32_t sectorCount) {
    // -1 marks a sector without a box, so widen can drop its lines after one lookup.
    boxOfSector_.assign(sectorCount, -1);
    boxes_.resize(secrets.size());
    for (size_t i = 0; i < secrets.size(); ++i)
        if (secrets[i].sector < sectorCount) boxOfSector_[secrets[i].sector] = static_cast<int32_t>(i);
}

void SectorBounds::widen(uint32_t sector, const wad::MapLine& line, bool bounds) {
    if (sector >= boxOfSector_.size() || boxOfSector_[sector] < 0) return;
    Box& box = boxes_[static_cast<size_t>(boxOfSector_[sector])];
    // The first line seeds the box, so that its starting corners don't count as part of the
    // sector.
    if (!box.used) {
        box.used = true;
        box.minX = box.maxX = line.x1;
        box.minY = box.maxY = line.y1;
    }
    box.minX = std::min({box.minX, line.x1, line.x2});
    box.maxX = std::max({box.maxX, line.x1, line.x2});
    box.minY = std::min({box.minY, line.y1, line.y2});
    box.maxY = std::max({box.maxY, line.y1, line.y2});
    box.edges.push_back({line.x1, line.y1, line.x2, line.y2, bounds});
}

void SectorBounds::setCentres(std::vector<SecretSector>& secrets) const {
    for (size_t i = 0; i < secrets.size() && i < boxes_.size(); ++i) {
        // A sector listed twice has its box at its last entry.
        const Box* box = nullptr;
        if (secrets[i].sector < boxOfSector_.size() && boxOfSector_[secrets[i].sector] >= 0)
            box = &boxes_[static_cast<size_t>(boxOfSector_[secrets[i].sector])];
        // No line touched this sector, so it is left without a point.
        if (box == nullptr || !box->used) {
            secrets[i].x.reset();
            secrets[i].y.reset();
            continue;
        }
        const auto [x, y] = pointInside(box->edges, centreOf(box->minX, box->maxX), centreOf(box->minY, box->maxY));
        secrets[i].x = x;
        secrets[i].y = y;
    }
}

namespace {

// Where the bounding lines cross the horizontal line at y, in order of x,
// an even number of them: the spans inside run from each even one to the
// next.
void crossingsAt(std::span<const SectorEdge> edges, double y, std::vector<double>& crossings) {
    crossings.clear();
    for (const SectorEdge& e : edges) {
        if (!e.bounds || !((e.y1 <= y && y < e.y2) || (e.y2 <= y && y < e.y1))) continue;
        const double x = e.x1 + (y - e.y1) * (e.x2 - e.x1) / (e.y2 - e.y1);
        if (std::isfinite(x)) crossings.push_back(x);
    }
    std::sort(crossings.begin(), crossings.end());
    // An outline that isn't closed can leave an odd count; the rightmost crossing goes, so that
    // callers can read pairs.
    if (crossings.size() % 2 != 0) crossings.pop_back();
}

// The middle of the widest span (the first of equal widths); there is one.
int32_t widestMiddle(const std::vector<double>& crossings) {
    size_t widest = 0;
    for (size_t i = 2; i < crossings.size(); i += 2)
        if (crossings[i + 1] - crossings[i] > crossings[widest + 1] - crossings[widest]) widest = i;
    return centreOf(crossings[widest], crossings[widest + 1]);
}

}  // namespace

// Tries the given centre, then the widest span on its row, then the nearest band of rows that has
// a span, and falls back to the centre itself.
std::pair<int32_t, int32_t> pointInside(std::span<const SectorEdge> edges, int32_t cx, int32_t cy) {
    std::vector<double> crossings;
    crossingsAt(edges, cy, crossings);
    if (!crossings.empty()) {
        for (size_t i = 0; i < crossings.size(); i += 2)
            if (crossings[i] <= cx && cx <= crossings[i + 1]) return {cx, cy};
        // The row meets the sector but the centre is outside: with crossings 0, 32, 96, 128 and cx
        // 64, both spans are 32 wide, so the first wins and x is 16.
        return {widestMiddle(crossings), cy};
    }
    // The bands between the sector's distinct vertex y values.
    std::vector<double> ys;
    for (const SectorEdge& e : edges)
        for (const double y : {e.y1, e.y2})
            if (std::isfinite(y)) ys.push_back(y);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    if (ys.size() < 2) return {cx, cy};
    // The bounding lines across each band: one with fewer than two has no
    // span, unless its middle rounds onto one of its ends.
    std::vector<int32_t> across(ys.size(), 0);
    const auto band = [&](double y) {
        return static_cast<size_t>(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin());
    };
    for (const SectorEdge& e : edges) {
        if (!e.bounds || !std::isfinite(e.y1) || !std::isfinite(e.y2) || e.y1 == e.y2) continue;
        // Marks where a line starts and stops, so the running sum below counts the lines across
        // each band. With ys 0, 64, 128, a line from 0 to 128 adds 1 at index 0 and takes it off
        // at 2, covering bands 0 and 1.
        ++across[band(std::min(e.y1, e.y2))];
        --across[band(std::max(e.y1, e.y2))];
    }
    struct Band {
        double distance, middle;
        size_t index;
    };
    std::vector<Band> bands;
    int32_t lines = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        lines += across[i];
        const double middle = (ys[i] + ys[i + 1]) / 2.0;
        if (lines >= 2 || middle <= ys[i] || middle >= ys[i + 1]) bands.push_back({std::abs(middle - cy), middle, i});
    }
    // Nearest to cy first, and the lower middle on a tie, so the search can stop at the first band
    // with a span.
    std::sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.middle < b.middle;
    });
    for (const Band& band : bands) {
        crossingsAt(edges, band.middle, crossings);
        if (!crossings.empty()) return {widestMiddle(crossings), centreOf(ys[band.index], ys[band.index + 1])};
    }
    return {cx, cy};
}

// handed_ is set from known_, so known_ must be declared before it in the class.
SecretFinder::SecretFinder(Rule rule, wad::MapFormat format, SectorSeen stream)
    : rule_(rule),
      format_(format),
      stream_(std::move(stream)),
      known_(format != wad::MapFormat::Udmf || rule != Rule::Zdoom),
      handed_(known_),
      test_(secretTest(rule, format)) {}

void SecretFinder::textmapNamespace(const wad::UdmfText& text) { ns_ = namespaceOf(text); }

// Decides first, as found_ isn't filled in for a put-off map until then.
bool SecretFinder::wantsLines() {
    decide();
    return found_ > 0;
}

// Does its work once at most; later calls return at once, so a namespace set afterwards changes
// nothing.
void SecretFinder::decide() {
    if (known_) return;
    const SecretTest test = secretTest(rule_, format_, ns_);
    for (size_t s = 0; s < specials_.size(); ++s)
        if (test(static_cast<uint32_t>(specials_[s])))
            secrets_.push_back({static_cast<uint32_t>(s), specials_[s], {}, {}});
    found_ = static_cast<uint32_t>(secrets_.size());
    specials_ = {};
    known_ = true;
    handed_ = false;
}

// Returns whether the line touches a secret sector. A side that is negative or beyond the sector
// count is passed over.
bool SecretFinder::widen(const wad::MapLine& line) {
    if (!bounds_) {
        // The boxes, made at the first line, once every sector is read.
        decide();
        secret_.assign(sectors_, false);
        for (const SecretSector& s : secrets_)
            if (s.sector < sectors_) secret_[s.sector] = true;
        bounds_.emplace(secrets_, sectors_);
    }
    bool secret = false;
    // A line with both sides in one sector is kept for it once, and bounds it not.
    const bool bounds = line.front != line.back;
    for (const int64_t sector : {line.front, bounds ? line.back : int64_t{-1}}) {
        if (sector < 0 || static_cast<uint64_t>(sector) >= secret_.size()) continue;
        const auto s = static_cast<uint32_t>(sector);
        bounds_->widen(s, line, bounds);
        secret = secret || secret_[s];
    }
    return secret;
}

// Decides here too, for a map that had no lines. The list is moved out, so this is to be called
// once.
std::vector<SecretSector> SecretFinder::finish() {
    decide();
    if (bounds_) bounds_->setCentres(secrets_);
    // Streams just the secrets that decide picked, since handed_ starts true when the test was
    // known from the start.
    if (stream_ && !handed_)
        for (const SecretSector& secret : secrets_) stream_(secret.sector, secret.special);
    return std::move(secrets_);
}

}  // namespace secrets
