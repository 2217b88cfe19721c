#include "rules/SecretSectors.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

SecretFinder::SecretFinder(Rule rule, wad::MapFormat format, SectorSeen stream)
    : rule_(rule),
      format_(format),
      stream_(std::move(stream)),
      known_(format != wad::MapFormat::Udmf || rule != Rule::Zdoom),
      handed_(known_),
      test_(secretTest(rule, format)) {}

void SecretFinder::textmapNamespace(const wad::UdmfText& text) { ns_ = namespaceOf(text); }

bool SecretFinder::wantsLines() {
    decide();
    return found_ > 0;
}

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
    for (const int64_t sector : {line.front, line.back}) {
        if (sector < 0 || static_cast<uint64_t>(sector) >= secret_.size()) continue;
        const auto s = static_cast<uint32_t>(sector);
        bounds_->widen(s, line.x1, line.y1, line.x2, line.y2);
        secret = secret || secret_[s];
    }
    return secret;
}

std::vector<SecretSector> SecretFinder::finish() {
    decide();
    if (bounds_) bounds_->setCentres(secrets_);
    if (stream_ && !handed_)
        for (const SecretSector& secret : secrets_) stream_(secret.sector, secret.special);
    return std::move(secrets_);
}

}  // namespace secrets
