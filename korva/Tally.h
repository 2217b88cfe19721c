// A map's things: the skill and multiplayer filter, and the count of things
// per kind of the run's thing table for each skill level a document asks
// for, in one pass over the THINGS records or the TEXTMAP through the map
// reader (map/MapReader.h), whatever the map's format.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "container/WadFile.h"
#include "korva/Settings.h"
#include "korva/Statistics.h"
#include "map/MapModel.h"
#include "map/MapReader.h"
#include "rules/ThingTable.h"

namespace korva {

// korva's places of failure: a THINGS, SECTORS, LINEDEFS, SIDEDEFS or
// VERTEXES record cut by the end of the file (the last three for the atlas).
inline constexpr wad::MapSites kMapSites{wad::programSite(0x0003, 0x0001), wad::programSite(0x0003, 0x0002),
                                         wad::programSite(0x0003, 0x0003), wad::programSite(0x0003, 0x0004),
                                         wad::programSite(0x0003, 0x0005)};

// Skill levels as a mask: bit 0 is skill 1 ... bit 4 is skill 5.
inline constexpr uint8_t kSkillsUltraViolence = 0x18;  // skills 4 and 5
inline constexpr uint8_t skillBit(int skill) { return static_cast<uint8_t>(1u << (skill - 1)); }

// Which things count: those present on a skill of the mask (every thing,
// whatever its skills, for the empty mask, /S), and, unless netgame (/N),
// only those of single-player games.
struct ThingFilter {
    uint8_t skills = kSkillsUltraViolence;
    bool netgame = false;
};

// The filter of the text report: /L's level, UV/NM by default, every skill
// with /S; /N.
ThingFilter reportFilter(const AnalyzerSettings& settings);

// Whether the filter counts a binary thing with these flags, as the
// format's flag decoder reads them (map/ThingFlags.h): one on a skill of
// the filter, and unless netgame one of single-player games.  In DOOM and
// Hexen format, skills 1 and 2 share a flag bit, and so do 4 and 5.
bool countsBinaryThing(wad::MapFormat format, ThingFilter filter, uint16_t flags);

// The skill levels a document shows: the report's one (reportFilter), or
// each of the five.
enum class SkillSet { Report, EverySkill };

// The counts and totals of one skill level (the report's: settings.skillLevel).
struct SkillFigures {
    int skill = 0;
    ThingCounts counts;  // left uninitialised: a tally writes every count
    MapTotals totals;
    // As the rule counts them: the kills and items, and the secrets (secret
    // sectors, and under zdoom secret things); 0 unless tallied.
    int32_t kills = 0, items = 0, secrets = 0;
};

// The tally's view of a thing table, made once per run: the column that
// counts each type (its kind; then, beyond the kinds, the column of no
// kind, which is thrown away, and one column per role for the types that
// count only in the tallies), and what each column counts as.  The record
// loops index it straight.
class ThingColumns {
public:
    explicit ThingColumns(const ThingTable& table);
    // The same with each type's role as given (by type, 0 to 65535), as a
    // patched engine table counts it (rules/Dehacked.h); the kinds stay
    // the table's.
    ThingColumns(const ThingTable& table, std::span<const TallyRole> roleByType);
    ThingColumns(const ThingColumns&) = delete;
    ThingColumns& operator=(const ThingColumns&) = delete;

    const ThingTable& table() const { return table_; }
    // By type, 0 to 65535.
    const uint8_t* byType() const { return byType_.data(); }
    // Types above 65535 (UDMF has 32-bit types) have no kind.
    uint8_t column(uint32_t type) const { return type < byType_.size() ? byType_[type] : kNoKind; }
    TallyRole role(size_t column) const { return roles_[column]; }

    // Every column, and those that count anything.
    static constexpr size_t kColumns = 64;
    static constexpr size_t kUsedColumns = kNoKind + kTallyRoles;

private:
    const ThingTable& table_;
    std::vector<uint8_t> byType_;
    std::array<TallyRole, kColumns> roles_{};
};
static_assert(ThingColumns::kUsedColumns <= ThingColumns::kColumns);

// Receives the things of the searched type, in record order.
class FoundThings {
public:
    virtual ~FoundThings() = default;
    virtual void found(uint32_t index, int32_t x, int32_t y) = 0;
};

struct MapTally {
    bool valid = true;                   // false for a TEXTMAP that is not valid UDMF
    uint32_t line = 0;                   // of an invalid text
    int32_t records = 0;                 // the records, or the thing blocks closed
    std::array<SkillFigures, 5> skills;  // the first skillCount of them
    size_t skillCount = 0;

    std::span<const SkillFigures> figures() const { return std::span(skills).first(skillCount); }
};

// Reads the map's THINGS records or TEXTMAP once, counting its things by
// the columns' table: reports the things of
// settings.findItemType (when it is 0 or more) and counts the things of
// each skill level of the set, with their totals.  Binary records are the
// lump's size divided by the record size.  With tallies, also the kills,
// items and secrets under settings.rule; for a binary map the secret
// sectors come from the first SECTORS lump of its run (none: 0).
MapTally tallyMap(wad::WadFile& file, const wad::MapDescription& map, const AnalyzerSettings& settings, SkillSet set,
                  bool tallies, FoundThings& found, const ThingColumns& columns);

}  // namespace korva
