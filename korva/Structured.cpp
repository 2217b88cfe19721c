#include "korva/Structured.h"

#include <cmath>
#include <utility>
#include <vector>

#include "frame/WalkLines.h"
#include "korva/Report.h"

namespace korva {

namespace {

// The figures of a skill entry or row, in the order of the CSV columns.
struct Figure {
    std::string_view json;
    std::string_view csv;
    int32_t MapTotals::*value;
};

constexpr Figure kFigures[] = {
    {"monsters", "monsters", &MapTotals::monsterCount},
    {"monsterStrength", "monster_strength", &MapTotals::monsterStrength},
    {"ammoDamage", "ammo_damage", &MapTotals::ammoDamage},
    {"health", "health", &MapTotals::health},
    {"armor", "armor", &MapTotals::armor},
    {"bullets", "bullets", &MapTotals::bullets},
    {"shells", "shells", &MapTotals::shells},
    {"rockets", "rockets", &MapTotals::rockets},
    {"cells", "cells", &MapTotals::cells},
};

struct Ratio {
    std::string_view json;
    std::string_view csv;
    double MapTotals::*value;
};

constexpr Ratio kRatios[] = {
    {"hitpointsPerHealth", "hitpoints_per_health", &MapTotals::healthRatio},
    {"hitpointsPerAmmo", "hitpoints_per_ammo", &MapTotals::ammoRatio},
};

// The kills, items and secrets as the rule counts them: in JSON right
// after the monsters, in CSV after the ratios.
struct Tally {
    std::string_view name;
    int32_t SkillFigures::*value;
};

constexpr Tally kTallies[] = {
    {"kills", &SkillFigures::kills},
    {"items", &SkillFigures::items},
    {"secrets", &SkillFigures::secrets},
};

class JsonDocument final : public StructuredDocument {
public:
    JsonDocument(wad::ReportOutput& out, const DocumentHead& head) : StructuredDocument(out, head) {}

    void lumpCountRead(int32_t lumpCount) override { lumps_ = lumpCount; }
    void archiveOpened(uint64_t) override {
        archive_ = true;
        head_.wad = head_.archive;
    }
    void entrySkipped(const std::string& entry, const std::string& reason) override { skipped_.skipped(entry, reason); }
    void entryDamaged(const std::string& entry) override { skipped_.damaged(entry); }

    void beginMap(const std::string& map, wad::MapFormat format, const std::string& entry) override {
        start();
        out_.write(maps_++ == 0 ? "\r\n{\"map\":\"" : ",\r\n{\"map\":\"");
        out_.write(jsonEscaped(map));
        if (!entry.empty()) {
            out_.write("\",\"entry\":\"");
            out_.write(jsonEscaped(entry));
        }
        out_.write("\",\"format\":\"");
        out_.write(wad::formatName(format));
        out_.write("\",\"found\":[");
        found_ = 0;
    }

    void found(uint32_t index, int32_t x, int32_t y) override {
        out_.write(found_++ == 0 ? "{\"index\":" : ",{\"index\":");
        out_.write(static_cast<int32_t>(index));
        out_.write(",\"x\":");
        out_.write(x);
        out_.write(",\"y\":");
        out_.write(y);
        out_.write("}");
    }

    void endMap(int32_t records, std::span<const SkillFigures> skills) override {
        out_.write("],\"records\":");
        out_.write(records);
        out_.write(",\"skills\":[");
        for (size_t s = 0; s < skills.size(); ++s) {
            if (s > 0) out_.write(",");
            writeSkill(skills[s]);
        }
        out_.write("]}");
    }

    void invalidMap(int32_t records, const std::string& error) override {
        out_.write("],\"records\":");
        out_.write(records);
        out_.write(",\"error\":\"");
        out_.write(jsonEscaped(error));
        out_.write("\",\"skills\":[]}");
    }

    void finish() override {
        start();
        out_.write("\r\n]");
        if (archive_) skipped_.writeJson(out_);
        out_.line("}");
    }

private:
    void start() {
        if (started_) return;
        started_ = true;
        const AnalyzerSettings& s = head_.settings;
        out_.write("{\"wad\":\"");
        out_.write(jsonEscaped(head_.wad));
        out_.write("\",\"file\":\"");
        out_.write(jsonEscaped(head_.file));
        out_.write(archive_ ? "\",\"archive\":true,\"lumps\":" : "\",\"lumps\":");
        out_.write(lumps_);
        out_.write(",\"options\":{\"netgame\":");
        out_.write(s.netgameThings ? "true" : "false");
        out_.write(",\"monsterAmmo\":");
        out_.write(s.ammoFromMonsters ? "true" : "false");
        out_.write(",\"startupHealthAmmo\":");
        out_.write(s.startupHealthAmmo ? "true" : "false");
        out_.write(",\"painElementalSouls\":");
        out_.write(static_cast<int32_t>(s.painElementalSouls));
        out_.write(",\"rule\":\"");
        out_.write(secrets::ruleName(s.rule));
        out_.write("\"},\"maps\":[");
    }

    void writeSkill(const SkillFigures& figures) {
        out_.write("{\"skill\":");
        out_.write(static_cast<int32_t>(figures.skill));
        for (const Figure& figure : kFigures) {
            out_.write(",\"");
            out_.write(figure.json);
            out_.write("\":");
            out_.write(figures.totals.*figure.value);
            if (figure.value == &MapTotals::monsterCount) {
                for (const Tally& tally : kTallies) {
                    out_.write(",\"");
                    out_.write(tally.name);
                    out_.write("\":");
                    out_.write(figures.*tally.value);
                }
            }
        }
        for (const Ratio& ratio : kRatios) {
            out_.write(",\"");
            out_.write(ratio.json);
            out_.write("\":");
            // The digits the text report prints; null where it prints "infinite".
            const double value = figures.totals.*ratio.value;
            out_.write(std::isinf(value) ? std::string("null") : formatRatio(value));
        }
        out_.write(",\"counts\":{");
        bool first = true;
        for (size_t kind = 0; kind < kThingKindCount; ++kind) {
            out_.write(first ? "\"" : ",\"");
            first = false;
            out_.write(head_.things->kind(kind).name);
            out_.write("\":");
            out_.write(shownCount(figures.counts, figures.totals, static_cast<ThingKind>(kind)));
        }
        out_.write("}}");
    }

    int32_t lumps_ = 0;
    bool archive_ = false;
    wad::SkippedEntries skipped_;
    bool started_ = false;
    size_t maps_ = 0;
    size_t found_ = 0;
};

class CsvDocument final : public StructuredDocument {
public:
    CsvDocument(wad::ReportOutput& out, const DocumentHead& head) : StructuredDocument(out, head) {}

    // A PK3's rows name the entry after the map; skipped entries have none.
    void archiveOpened(uint64_t) override {
        archive_ = true;
        head_.wad = head_.archive;
    }
    void entrySkipped(const std::string&, const std::string&) override {}
    void entryDamaged(const std::string&) override {}

    void beginMap(const std::string& map, wad::MapFormat format, const std::string& entry) override {
        start();
        prefix_ = csvField(head_.wad);
        prefix_ += ',';
        prefix_ += csvField(map);
        if (archive_) {
            prefix_ += ',';
            prefix_ += csvField(entry);
        }
        prefix_ += ',';
        prefix_ += wad::formatName(format);
    }

    void found(uint32_t, int32_t, int32_t) override {}  // the table has no place for them

    void endMap(int32_t records, std::span<const SkillFigures> skills) override {
        for (const SkillFigures& figures : skills) {
            out_.write(prefix_);
            out_.write(",");
            out_.write(records);
            out_.write(",");
            out_.write(static_cast<int32_t>(figures.skill));
            for (const Figure& figure : kFigures) {
                out_.write(",");
                out_.write(figures.totals.*figure.value);
            }
            for (const Ratio& ratio : kRatios) {
                out_.write(",");
                out_.write(formatRatio(figures.totals.*ratio.value));
            }
            for (const Tally& tally : kTallies) {
                out_.write(",");
                out_.write(figures.*tally.value);
            }
            for (size_t kind = 0; kind < kThingKindCount; ++kind) {
                out_.write(",");
                out_.write(shownCount(figures.counts, figures.totals, static_cast<ThingKind>(kind)));
            }
            out_.line(",");  // an empty error
        }
    }

    void invalidMap(int32_t, const std::string& error) override {
        out_.write(prefix_);
        // records, skill, the figures, the ratios and the counts stay empty.
        out_.write(
            std::string(2 + std::size(kFigures) + std::size(kRatios) + std::size(kTallies) + kThingKindCount, ','));
        out_.write(",");
        out_.line(csvField(error));
    }

    void finish() override { start(); }

private:
    void start() {
        if (started_) return;
        started_ = true;
        out_.write(archive_ ? "wad,map,entry,format,records,skill" : "wad,map,format,records,skill");
        for (const Figure& figure : kFigures) {
            out_.write(",");
            out_.write(figure.csv);
        }
        for (const Ratio& ratio : kRatios) {
            out_.write(",");
            out_.write(ratio.csv);
        }
        for (const Tally& tally : kTallies) {
            out_.write(",");
            out_.write(tally.name);
        }
        for (const KindMeaning& row : head_.things->kinds()) {
            out_.write(",");
            out_.write(row.name);
        }
        out_.line(",error");
    }

    bool archive_ = false;
    bool started_ = false;
    std::string prefix_;
};

}  // namespace

std::unique_ptr<MapDocument> makeJsonDocument(wad::ReportOutput& out, const DocumentHead& head) {
    return std::make_unique<JsonDocument>(out, head);
}

std::unique_ptr<MapDocument> makeCsvDocument(wad::ReportOutput& out, const DocumentHead& head) {
    return std::make_unique<CsvDocument>(out, head);
}

}  // namespace korva
