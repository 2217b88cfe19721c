#include "rules/SecretSectors.h"

#include <algorithm>
#include <cmath>

namespace secrets {

int32_t centreOf(double min, double max) {
    const double centre = std::trunc((min + max) / 2.0);
    if (centre >= 2147483647.0) return INT32_MAX;
    if (centre <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(centre);
}

SectorBounds::SectorBounds(const std::vector<SecretSector>& secrets, uint32_t sectorCount) {
    boxOfSector_.assign(sectorCount, -1);
    boxes_.resize(secrets.size());
    for (size_t i = 0; i < secrets.size(); ++i)
        if (secrets[i].sector < sectorCount) boxOfSector_[secrets[i].sector] = static_cast<int32_t>(i);
}

void SectorBounds::widen(uint32_t sector, double x1, double y1, double x2, double y2) {
    if (sector >= boxOfSector_.size() || boxOfSector_[sector] < 0) return;
    Box& box = boxes_[static_cast<size_t>(boxOfSector_[sector])];
    if (!box.used) {
        box.used = true;
        box.minX = box.maxX = x1;
        box.minY = box.maxY = y1;
    }
    box.minX = std::min({box.minX, x1, x2});
    box.maxX = std::max({box.maxX, x1, x2});
    box.minY = std::min({box.minY, y1, y2});
    box.maxY = std::max({box.maxY, y1, y2});
}

void SectorBounds::setCentres(std::vector<SecretSector>& secrets) const {
    for (size_t i = 0; i < secrets.size() && i < boxes_.size(); ++i) {
        // A sector listed twice has its box at its last entry.
        const Box* box = nullptr;
        if (secrets[i].sector < boxOfSector_.size() && boxOfSector_[secrets[i].sector] >= 0)
            box = &boxes_[static_cast<size_t>(boxOfSector_[secrets[i].sector])];
        if (box == nullptr || !box->used) {
            secrets[i].x.reset();
            secrets[i].y.reset();
            continue;
        }
        secrets[i].x = centreOf(box->minX, box->maxX);
        secrets[i].y = centreOf(box->minY, box->maxY);
    }
}

void findBinaryCentres(wad::WadFile& file, const wad::MapRun& run, wad::MapFormat format, uint32_t sectorCount,
                       const GeometrySites& sites, std::vector<SecretSector>& secrets) {
    if (secrets.empty()) return;
    SectorBounds bounds(secrets, sectorCount);
    const bool read = forEachBinaryLine(file, run, format, sites, [&](const MapLine& line) {
        for (const int64_t sector : {line.front, line.back})
            if (sector >= 0) bounds.widen(static_cast<uint32_t>(sector), line.x1, line.y1, line.x2, line.y2);
    });
    if (read) bounds.setCentres(secrets);
}

}  // namespace secrets
