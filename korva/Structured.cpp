#include "korva/Structured.h"

#include <cmath>
#include <utility>
#include <vector>

#include "frame/JsonWriter.h"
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
    JsonDocument(wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things)
        : StructuredDocument(out, settings, things), json_(out) {}

    void fileNote(const wad::RunFile&, const wad::FileNote& note) override {
        if (note.kind == wad::FileNote::Kind::Skipped)
            skipped_.skipped(std::string(note.name), std::string(note.reason));
        else if (note.kind == wad::FileNote::Kind::Damaged)
            skipped_.damaged(std::string(note.name));
    }

    void beginMap(const wad::RunFile& file, const wad::MapHead& map) override {
        start(file);
        json_.beginObject();
        json_.key("map");
        json_.string(map.name);
        if (!map.entry.empty()) {
            json_.key("entry");
            json_.string(map.entry);
        }
        json_.key("format");
        json_.string(wad::formatName(map.format));
        json_.key("found");
        json_.beginArray();
    }

    void found(uint32_t index, int32_t x, int32_t y) override {
        json_.beginObject();
        json_.member("index", static_cast<int32_t>(index));
        json_.member("x", x);
        json_.member("y", y);
        json_.endObject();
    }

    void endMap(const wad::RunFile&, const wad::MapValue<MapFigures>& map) override {
        json_.endArray();
        json_.member("records", map.records);
        if (!map.valid()) {
            json_.key("error");
            json_.string(map.error);
        }
        json_.key("skills");
        json_.beginArray();
        for (const SkillFigures& figures : map.figures.skills) writeSkill(figures);
        json_.endArray();
        json_.endObject();
    }

    void endFile(const wad::RunFile& file) override {
        start(file);
        json_.endArray();
        if (file.archive) skipped_.writeJson(json_);
        json_.endObject();
    }

private:
    void start(const wad::RunFile& file) {
        if (started_) return;
        started_ = true;
        const AnalyzerSettings& s = settings_;
        json_.beginObject();
        json_.key("wad");
        json_.string(file.shownName());
        json_.key("file");
        json_.string(file.argument);
        if (file.archive) {
            json_.key("archive");
            json_.boolean(true);
        }
        json_.member("lumps", file.lumps);
        json_.key("options");
        json_.beginObject();
        json_.key("netgame");
        json_.boolean(s.netgameThings);
        json_.key("monsterAmmo");
        json_.boolean(s.ammoFromMonsters);
        json_.key("startupHealthAmmo");
        json_.boolean(s.startupHealthAmmo);
        json_.member("painElementalSouls", static_cast<int32_t>(s.painElementalSouls));
        json_.key("rule");
        json_.string(secrets::ruleName(s.rule));
        json_.endObject();
        json_.key("maps");
        json_.beginLinedArray();
    }

    void writeSkill(const SkillFigures& figures) {
        json_.beginObject();
        json_.member("skill", static_cast<int32_t>(figures.skill));
        for (const Figure& figure : kFigures) {
            json_.member(figure.json, figures.totals.*figure.value);
            if (figure.value == &MapTotals::monsterCount) {
                for (const Tally& tally : kTallies) {
                    json_.member(tally.name, figures.*tally.value);
                }
            }
        }
        for (const Ratio& ratio : kRatios) {
            json_.key(ratio.json);
            // The digits the text report prints; null where it prints "infinite".
            const double value = figures.totals.*ratio.value;
            if (std::isinf(value))
                json_.null();
            else
                json_.numberText(formatRatio(value));
        }
        json_.key("counts");
        json_.beginObject();
        for (size_t kind = 0; kind < kThingKindCount; ++kind)
            json_.member(things_.kind(kind).name,
                         shownCount(figures.counts, figures.totals, static_cast<ThingKind>(kind)));
        json_.endObject();
        json_.endObject();
    }

    wad::JsonWriter json_;
    wad::SkippedEntries skipped_;
    bool started_ = false;
};

class CsvDocument final : public StructuredDocument {
public:
    using StructuredDocument::StructuredDocument;

    void beginMap(const wad::RunFile& file, const wad::MapHead&) override { start(file); }

    // A PK3's rows name the entry after the map; skipped entries have none,
    // nor have the things found (the table has no place for them).
    void endMap(const wad::RunFile& file, const wad::MapValue<MapFigures>& map) override {
        std::string prefix = csvField(file.shownName());
        prefix += ',';
        prefix += csvField(map.head.name);
        if (file.archive) {
            prefix += ',';
            prefix += csvField(map.head.entry);
        }
        prefix += ',';
        prefix += wad::formatName(map.head.format);
        if (!map.valid()) {
            writeInvalid(prefix, map.error);
            return;
        }
        const int32_t records = map.records;
        for (const SkillFigures& figures : map.figures.skills) {
            out_.write(prefix);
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

    void endFile(const wad::RunFile& file) override { start(file); }

private:
    void writeInvalid(const std::string& prefix, std::string_view error) {
        out_.write(prefix);
        // records, skill, the figures, the ratios and the counts stay empty.
        out_.write(
            std::string(2 + std::size(kFigures) + std::size(kRatios) + std::size(kTallies) + kThingKindCount, ','));
        out_.write(",");
        out_.line(csvField(error));
    }

    void start(const wad::RunFile& file) {
        if (started_) return;
        started_ = true;
        out_.write(file.archive ? "wad,map,entry,format,records,skill" : "wad,map,format,records,skill");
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
        for (const KindMeaning& row : things_.kinds()) {
            out_.write(",");
            out_.write(row.name);
        }
        out_.line(",error");
    }

    bool started_ = false;
};

}  // namespace

std::unique_ptr<KorvaDocument> makeJsonDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                const ThingTable& things) {
    return std::make_unique<JsonDocument>(out, settings, things);
}

std::unique_ptr<KorvaDocument> makeCsvDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                               const ThingTable& things) {
    return std::make_unique<CsvDocument>(out, settings, things);
}

}  // namespace korva
