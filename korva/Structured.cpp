#include "korva/Structured.h"

#include <cmath>
#include <utility>
#include <vector>

#include "frame/JsonWriter.h"
#include "frame/MapTitles.h"
#include "frame/WalkLines.h"
#include "korva/FailureReasons.h"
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
    JsonDocument(wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things, bool compact)
        : StructuredDocument(out, settings, things), json_(out, compact) {}

    void fileNote(const wad::RunFile&, const wad::FileNote& note) override {
        if (held_.note(note)) return;
        if (note.kind == wad::FileNote::Kind::Skipped)
            skipped_.skipped(std::string(note.name), std::string(note.reason));
        else if (note.kind == wad::FileNote::Kind::Damaged)
            skipped_.damaged(std::string(note.name));
    }

    // A map is held as it is read, so that a failure leaves it out: a map
    // outside a PK3 is written once it is read, one of a PK3 entry once
    // the entry ends.
    void beginMap(const wad::RunFile& file, const wad::MapHead& map) override {
        start(file);
        HeldMap held{
            std::string(map.name), wad::titleCopy(map.title), std::string(map.entry), map.format, {}, 0, {}, {}};
        if (map.entry.empty()) {
            single_ = std::move(held);
            reading_ = &single_;
        } else {
            held_.map(map.entry, std::move(held));
            reading_ = &held_.last();
        }
    }

    void found(uint32_t index, int32_t x, int32_t y) override {
        if (reading_ != nullptr) reading_->found.push_back({index, x, y});
    }

    void endMap(const wad::RunFile&, const wad::MapValue<MapFigures>& map) override {
        HeldMap& held = *reading_;
        reading_ = nullptr;
        held.complete = true;
        held.records = map.records;
        held.error = map.error;
        held.skills.assign(map.figures.skills.begin(), map.figures.skills.end());
        if (held.entry.empty()) writeHeld(held, false);
    }

    void endWalk(const wad::RunFile&, int) override {
        if (reading_ != nullptr) mapRead_ = reading_->name;
        reading_ = nullptr;
        held_.end();
    }

    // The maps read whole stay, and the document ends with the failure.
    void fileFailed(const wad::RunFile& file, const wad::RuntimeError& error) override {
        start(file);
        const wad::FailureText failure = failureText(error);
        skipped_.endJsonDocument(json_, file.archive, &failure, mapRead_);
    }

    void patchesApplied(std::span<const AppliedPatch> patches) override {
        patches_.assign(patches.begin(), patches.end());
    }
    void namesRead(const wad::RunFile&, const wad::MapNames& names) override {
        nameSources_ = wad::documentSources(names, settings_.mapFilter);
    }

    void endFile(const wad::RunFile& file) override {
        start(file);
        skipped_.endJsonDocument(json_, file.archive);
    }

private:
    struct Found {
        uint32_t index;
        int32_t x, y;
    };
    // A map as it is read, until it is written: at its end, or at the end
    // of its PK3 entry.
    struct HeldMap {
        std::string name;
        wad::MapTitle title;
        std::string entry;
        wad::MapFormat format = wad::MapFormat::Doom;
        std::vector<Found> found;
        int32_t records = 0;
        std::string error;
        std::vector<SkillFigures> skills;
        bool complete = false;  // its endMap came: a failure cuts the map being read short
    };

    // Writes a held map; a damaged one keeps its figures and gains the
    // error.  The map being read when a failure came is left out.
    void writeHeld(const HeldMap& map, bool damaged) {
        if (!map.complete) return;
        writeHead(map.name, &map.title, map.entry, map.format);
        for (const Found& thing : map.found) writeFound(thing);
        writeTail(map.records, damaged ? wad::kDamagedData : std::string_view(map.error), map.skills);
    }

    void writeHead(std::string_view name, const wad::MapTitle* title, std::string_view entry, wad::MapFormat format) {
        json_.beginObject();
        json_.key("map");
        json_.string(name);
        wad::writeTitleMembers(json_, title, true);
        if (!entry.empty()) {
            json_.key("entry");
            json_.string(entry);
        }
        json_.key("format");
        json_.string(wad::formatName(format));
        json_.key("found");
        json_.beginArray();
    }

    void writeFound(const Found& thing) {
        json_.beginObject();
        json_.member("index", static_cast<int32_t>(thing.index));
        json_.member("x", thing.x);
        json_.member("y", thing.y);
        json_.endObject();
    }

    // A map's error: an invalid TEXTMAP's message (with no skills), or the
    // damage of its entry's data.
    void writeTail(int32_t records, std::string_view error, std::span<const SkillFigures> skills) {
        json_.endArray();
        json_.member("records", records);
        if (!error.empty()) {
            json_.key("error");
            json_.string(error);
        }
        json_.key("skills");
        json_.beginArray();
        for (const SkillFigures& figures : skills) writeSkill(figures);
        json_.endArray();
        json_.endObject();
    }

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
        wad::writeSourceList(json_, "patches", patches_);
        wad::writeSourceList(json_, "nameSources", nameSources_);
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
    wad::EntryMaps<HeldMap> held_{[this](const HeldMap& held, bool damaged) { writeHeld(held, damaged); }};
    HeldMap single_;              // the map being read outside a PK3
    HeldMap* reading_ = nullptr;  // the map being read: single_, or the last of held_
    std::string mapRead_;         // the map that a failure cut short
    bool started_ = false;
    std::vector<AppliedPatch> patches_;
    std::vector<wad::NameSource> nameSources_;
};

class CsvDocument final : public StructuredDocument {
public:
    using StructuredDocument::StructuredDocument;

    void beginMap(const wad::RunFile& file, const wad::MapHead& map) override {
        start(file);
        mapRead_ = map.name;
    }

    // A PK3's rows name the entry after the map; skipped entries have none,
    // nor have the things found (the table has no place for them).  The
    // rows of a PK3 entry's maps are held until the entry ends: those of a
    // damaged entry carry the damage as their error.
    void endMap(const wad::RunFile& file, const wad::MapValue<MapFigures>& map) override {
        std::string prefix = csvField(file.shownName());
        prefix += ',';
        prefix += csvField(map.head.name);
        prefix += wad::titleFields(map.head.title, true);
        if (file.archive) {
            prefix += ',';
            prefix += csvField(map.head.entry);
        }
        prefix += ',';
        prefix += wad::formatName(map.head.format);
        mapRead_.clear();
        held_.map(map.head.entry, HeldMap{std::move(prefix),
                                          map.records,
                                          std::string(map.error),
                                          {map.figures.skills.begin(), map.figures.skills.end()}});
    }

    void fileNote(const wad::RunFile&, const wad::FileNote& note) override { held_.note(note); }
    void endWalk(const wad::RunFile&, int) override { held_.end(); }
    void endFile(const wad::RunFile& file) override { start(file); }

    // The last row: the file, the map being read (if any) and the failure.
    void fileFailed(const wad::RunFile& file, const wad::RuntimeError& error) override {
        start(file);
        writeInvalid(joined(csvField(file.shownName()), ",", csvField(mapRead_), file.archive ? ",,,," : ",,,"),
                     failureText(error).sentence());
    }

private:
    struct HeldMap {
        std::string prefix;  // wad, map, title, par, entry and format
        int32_t records;
        std::string error;
        std::vector<SkillFigures> skills;
    };

    void writeHeld(const HeldMap& map, bool damaged) {
        if (!map.error.empty()) {
            writeInvalid(map.prefix, damaged ? wad::kDamagedData : std::string_view(map.error));
            return;
        }
        writeRows(map, damaged ? csvField(wad::kDamagedData) : std::string());
    }

    void writeRows(const HeldMap& map, const std::string& error) {
        for (const SkillFigures& figures : map.skills) {
            out_.write(map.prefix);
            out_.write(",");
            out_.write(map.records);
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
            out_.write(",");
            out_.line(error);
        }
    }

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
        out_.line(csvHeader(things_, file.archive));
    }

    wad::EntryMaps<HeldMap> held_{[this](const HeldMap& held, bool damaged) { writeHeld(held, damaged); }};
    std::string mapRead_;  // the map being read
    bool started_ = false;
};

}  // namespace

std::string csvHeader(const ThingTable& things, bool archive) {
    std::string header =
        archive ? "wad,map,title,par,entry,format,records,skill" : "wad,map,title,par,format,records,skill";
    for (const Figure& figure : kFigures) header.append(",").append(figure.csv);
    for (const Ratio& ratio : kRatios) header.append(",").append(ratio.csv);
    for (const Tally& tally : kTallies) header.append(",").append(tally.name);
    for (const KindMeaning& row : things.kinds()) header.append(",").append(row.name);
    return header + ",error";
}

std::unique_ptr<KorvaDocument> makeJsonDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                const ThingTable& things) {
    return std::make_unique<JsonDocument>(out, settings, things, false);
}

std::unique_ptr<KorvaDocument> makeJsonLinesDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                     const ThingTable& things) {
    return std::make_unique<JsonDocument>(out, settings, things, true);
}

std::unique_ptr<KorvaDocument> makeCsvDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                               const ThingTable& things) {
    return std::make_unique<CsvDocument>(out, settings, things);
}

}  // namespace korva
