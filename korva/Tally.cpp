#include "korva/Tally.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "map/MapReader.h"
#include "map/MapRecords.h"
#include "map/ThingFlags.h"
#include "rules/Rules.h"
#include "rules/SecretSectors.h"

namespace korva {

namespace {

// The column of the types that count only in the tallies, by role.
constexpr uint8_t roleColumn(TallyRole role) { return static_cast<uint8_t>(kNoKind + static_cast<size_t>(role)); }

// Things are counted by kind and by the class of their flags, which holds
// all that a filter examines; each filter's counts are then the sums over
// the classes that it lets through.  So the record loop has no branch on
// the filter, and one pass serves every skill level.
//
// A binary thing's class: its three skill groups' bits (skills 1 and 2,
// skill 3, skills 4 and 5), as bit 3 whether it exists only in multiplayer
// games and as bit 4 whether it is friendly, as the format's flag decoder
// (map/ThingFlags.h) reads them.  A UDMF thing's class: its five skills
// and, as bit 5, whether it is in single-player games.
// The friend bit is kept only where the tallies need it: without it, the
// classes are half as many, and so is the work of clearing and adding them.
constexpr size_t kBinaryClasses = 16;
constexpr size_t kBinaryClassesWithFriends = 32;
constexpr uint32_t kMultiplayerClass = 8, kFriendClass = 16;
constexpr size_t kTextmapClasses = 64;
constexpr size_t kSingleClass = 32;
// Things without a kind land on kNoKind, which is thrown away.
constexpr size_t kKindCounters = ThingColumns::kColumns;

// Counters wrap modulo 2^32; a lump of fewer than 256 or 65,536 records is
// counted in 8-bit or 16-bit counters, which are cleared and added up the
// faster.
template <size_t kClasses, typename Counter = uint32_t>
using ClassCounts = std::array<std::array<Counter, kKindCounters>, kClasses>;

// Whether the filter counts a thing on these skills: one on a skill of the
// filter (any skill for the empty one), and, unless netgame, one of
// single-player games.  The filters are one skill, UV/NM or every skill.
bool admits(ThingFilter filter, uint8_t skills, bool multiplayerOnly) {
    return (filter.skills == 0 || (skills & filter.skills) != 0) && (filter.netgame || !multiplayerOnly);
}

bool admitsBinaryClass(ThingFilter filter, size_t flagClass) {
    const auto skills =
        static_cast<uint8_t>(((flagClass & 1) ? wad::kEasySkills : 0) | ((flagClass & 2) ? wad::kMediumSkills : 0) |
                             ((flagClass & 4) ? wad::kHardSkills : 0));
    return admits(filter, skills, (flagClass & kMultiplayerClass) != 0);
}

bool admitsTextmapClass(ThingFilter filter, size_t flagClass) {
    return admits(filter, static_cast<uint8_t>(flagClass & 0x1F), (flagClass & kSingleClass) == 0);
}

// The classes that a filter lets through, as a mask: bit c for class c.
template <size_t kClasses, typename Admits>
uint64_t admittedClasses(Admits admits) {
    uint64_t mask = 0;
    for (size_t c = 0; c < kClasses; ++c)
        if (admits(c)) mask |= uint64_t{1} << c;
    return mask;
}

// The columns summed over the classes of a mask.
using ColumnSums = std::array<uint32_t, kKindCounters>;

constexpr size_t kUsedColumns = ThingColumns::kUsedColumns;

template <size_t kClasses, typename Counter>
ColumnSums sumClasses(const ClassCounts<kClasses, Counter>& counters, uint64_t admitted) {
    static_assert(kClasses <= 64);
    if constexpr (kClasses < 64) admitted &= (uint64_t{1} << kClasses) - 1;  // the classes the counts have
    ColumnSums sums{};
    for (; admitted != 0; admitted &= admitted - 1) {
        const auto& row = counters[static_cast<size_t>(__builtin_ctzll(admitted))];
        for (size_t k = 0; k < kUsedColumns; ++k) sums[k] += row[k];
    }
    return sums;
}

void setCounts(const ColumnSums& sums, ThingCounts& counts) {
    for (size_t k = 0; k < kThingKindCount; ++k) counts[k] = static_cast<int32_t>(sums[k]);
}

// The sum of the columns of a role.
uint32_t roleSum(const ColumnSums& sums, const ThingColumns& columns, TallyRole role) {
    uint32_t total = 0;
    for (size_t k = 0; k < kUsedColumns; ++k)
        if (columns.role(k) == role) total += sums[k];
    return total;
}

// The kills of the columns under the rule.
uint32_t killSum(const ColumnSums& sums, const ThingColumns& columns, secrets::Rule rule) {
    uint32_t total = 0;
    for (size_t k = 0; k < kUsedColumns; ++k)
        if (isKill(columns.role(k), rule)) total += sums[k];
    return total;
}

// The type as the find test compares it: signed 16-bit.
template <wad::ThingLayout kLayout>
inline int32_t typeAt(const uint8_t* r) {
    return wad::asSigned16(wad::readLe16(r + kLayout.type));
}

template <wad::ThingLayout kLayout>
inline void reportAt(FoundThings& found, uint32_t index, const uint8_t* record) {
    const wad::ThingRecord thing = wad::decodeThing(kLayout, record);
    found.found(index, thing.x, thing.y);
}

// How the record loop classes a thing by its flags.  Two classifiers, for
// one kernel: the classes of every skill level (the documents), or, for
// the one filter of the text report, whether the filter excludes the
// thing; each with the friend bit beside it where the tallies need it.

// The class in a few instructions: the flag bits moved into place.  The
// documents' figures of each skill are tested against the text report's,
// which come from FilterClasses, and both against the flag decoder.
template <wad::BinaryFlagBits kBits, uint32_t kTo>
constexpr uint32_t friendClass(uint32_t flags) {
    // 128 unless 256 (DOOM), 0x2000 (Hexen), at kTo.
    if constexpr (kBits.friendMask != 0)
        return wad::moveBit<kBits.friendly, kTo>(flags) & ~wad::moveBit<kBits.friendMask, kTo>(flags);
    else
        return wad::moveBit<kBits.friendly, kTo>(flags);
}

template <wad::BinaryFlagBits kBits, bool kFriends>
struct FlagClasses {
    static constexpr size_t kClasses = kFriends ? kBinaryClassesWithFriends : kBinaryClasses;
    size_t operator()(uint32_t flags) const {
        const uint32_t multiplayer = kBits.multiplayerWhenSet ? flags : ~flags;
        uint32_t flagClass = wad::moveBit<kBits.easy, 1>(flags) | wad::moveBit<kBits.medium, 2>(flags) |
                             wad::moveBit<kBits.hard, 4>(flags) |
                             wad::moveBit<kBits.multiplayer, kMultiplayerClass>(multiplayer);
        if constexpr (kFriends) flagClass |= friendClass<kBits, kFriendClass>(flags);
        return flagClass;
    }
};

// Class 0: counted; class 1: excluded; plus 2 for a friend.
template <wad::BinaryFlagBits kBits, bool kFriends>
struct FilterClasses {
    static constexpr size_t kClasses = kFriends ? 4 : 2;
    uint32_t mask, wanted;
    size_t operator()(uint32_t flags) const {
        size_t flagClass = static_cast<size_t>((flags & mask) != wanted);
        if constexpr (kFriends) flagClass |= friendClass<kBits, 2>(flags);
        return flagClass;
    }
};

// The filter's mask and wanted bits: the flag of each skill group on a
// skill of the filter (the report's filters ask for one group or none),
// and, unless netgame, the multiplayer bit's single-player value.
template <typename Classes, wad::BinaryFlagBits kBits>
Classes filterClasses(ThingFilter filter) {
    uint32_t skills = 0;
    if (filter.skills & wad::kEasySkills) skills |= kBits.easy;
    if (filter.skills & wad::kMediumSkills) skills |= kBits.medium;
    if (filter.skills & wad::kHardSkills) skills |= kBits.hard;
    const uint32_t multiplayer = filter.netgame ? 0 : kBits.multiplayer;
    return {skills | multiplayer, skills | (kBits.multiplayerWhenSet ? 0 : multiplayer)};
}

template <wad::ThingLayout kLayout, typename Classes, typename Counter>
inline void countAt(ClassCounts<Classes::kClasses, Counter>& counters, const uint8_t* record, Classes classes,
                    const uint8_t* columnByType) {
    const uint32_t type = wad::readLe16(record + kLayout.type);
    const uint32_t flags = wad::readLe16(record + kLayout.flags);
    ++counters[classes(flags)][columnByType[type]];
}

// The binary records, read in runs of whole records straight out of the
// file's buffer.  A long lump is counted into kSets counter sets in turn,
// so that records of the same kind in a row do not wait on each other's
// increment; the sets are then added into the first.
template <wad::ThingLayout kLayout, bool kFind, size_t kSets, typename Classes, typename Counter>
void countRecords(wad::WadFile& file, uint32_t total, int32_t findItemType, FoundThings& found, Classes classes,
                  const uint8_t* columnByType, ClassCounts<Classes::kClasses, Counter>* counters) {
    uint32_t index = 0;
    while (index < total) {
        const uint8_t* view = nullptr;
        const size_t run = file.viewRecords(kLayout.size, total - index, view, kMapSites.things);
        // A copy of the view's pointer, which the loop keeps in a register.
        const uint8_t* record = view;
        size_t r = 0;
        for (; r + kSets <= run; r += kSets, record += kSets * kLayout.size) {
            if constexpr (kFind) {
                // One test for the records of a round; a match reports them in order.
                int any = 0;
                for (size_t k = 0; k < kSets; ++k)
                    any |= static_cast<int>(typeAt<kLayout>(record + k * kLayout.size) == findItemType);
                if (any) {
                    for (size_t k = 0; k < kSets; ++k)
                        if (typeAt<kLayout>(record + k * kLayout.size) == findItemType)
                            reportAt<kLayout>(found, index + static_cast<uint32_t>(r + k), record + k * kLayout.size);
                }
            }
            for (size_t k = 0; k < kSets; ++k)
                countAt<kLayout>(counters[k], record + k * kLayout.size, classes, columnByType);
        }
        for (; r < run; ++r, record += kLayout.size) {
            if constexpr (kFind) {
                if (typeAt<kLayout>(record) == findItemType)
                    reportAt<kLayout>(found, index + static_cast<uint32_t>(r), record);
            }
            countAt<kLayout>(counters[0], record, classes, columnByType);
        }
        index += static_cast<uint32_t>(run);
    }
    for (size_t set = 1; set < kSets; ++set)
        for (size_t c = 0; c < Classes::kClasses; ++c)
            for (size_t k = 0; k < kKindCounters; ++k) counters[0][c][k] += counters[set][c][k];
}

// Lumps shorter than this are counted into one set of 16-bit counters:
// clearing and adding four sets of words would cost more than they save.
constexpr uint32_t kInterleavedRecords = 65536;

// Counts the lump's records by class into counts, and hands the counts of
// each class to sum.
template <wad::ThingLayout kLayout, typename Classes, typename Sum>
[[gnu::noinline]] void countLayout(wad::WadFile& file, uint32_t total, int32_t findItemType, FoundThings& found,
                                   Classes classes, const uint8_t* columnByType, Sum sum) {
    constexpr size_t kClasses = Classes::kClasses;
    // The find test is made only when a type is searched for; the choice is
    // fixed for the lump, so it is made once, outside the record loop.
    const bool find = findItemType >= 0;
    const auto countInOneSet = [&](auto& counts) {
        if (find)
            countRecords<kLayout, true, 1>(file, total, findItemType, found, classes, columnByType, &counts);
        else
            countRecords<kLayout, false, 1>(file, total, findItemType, found, classes, columnByType, &counts);
        sum(counts);
    };
    if (total < 256) {
        ClassCounts<kClasses, uint8_t> counts{};
        countInOneSet(counts);
        return;
    }
    if (total < kInterleavedRecords) {
        ClassCounts<kClasses, uint16_t> counts{};
        countInOneSet(counts);
        return;
    }
    ClassCounts<kClasses> sets[4] = {};
    if (find)
        countRecords<kLayout, true, 4>(file, total, findItemType, found, classes, columnByType, sets);
    else
        countRecords<kLayout, false, 4>(file, total, findItemType, found, classes, columnByType, sets);
    sum(sets[0]);
}

// A UDMF thing's part in the tallies, beside its class: its role and its
// friend, nocount and countsecret keys, as a code of its own.  The
// namespace that decides what nocount and countsecret mean is known only
// at the end of the text, so every combination is counted.
constexpr size_t kFeatureBits = 3;
constexpr size_t kFeatures = kTallyRoles << kFeatureBits;
constexpr size_t kFriendFeature = 4, kNocountFeature = 2, kCountsecretFeature = 1;
using FeatureCounts = std::array<std::array<uint32_t, kFeatures>, kTextmapClasses>;

// The secret tests a sector may meet under the rules, counted in turn, for
// the test that the rule, the format and a TEXTMAP's namespace pick at the
// end.
constexpr secrets::SecretTest kSectorTests[] = {secrets::kDoomSecrets, secrets::kBoomSecrets,
                                                secrets::kZdoomDoomSecrets, secrets::kZdoomSecrets};

// A TEXTMAP's things, counted as each block closes (and reported when of
// the searched type), and any map's sectors, counted by secret test; the
// namespace.
class TallySink final : public wad::MapSink {
public:
    TallySink(int32_t findItemType, FoundThings& found, const ThingColumns& columns)
        : findItemType_(findItemType), found_(found), columns_(columns) {}

    void thing(const wad::MapThing& thing) override {
        if (findItemType_ >= 0 && thing.type == findItemType_) found_.found(thing.index, thing.x, thing.y);
        const wad::ThingFlags& flags = thing.flags;
        const size_t flagClass = flags.skills | (flags.multiplayerOnly ? 0 : kSingleClass);
        const size_t feature = (flags.friendly ? kFriendFeature : 0) | (flags.nocount ? kNocountFeature : 0) |
                               (flags.countsecret ? kCountsecretFeature : 0);
        const auto type = static_cast<uint32_t>(thing.type);
        const uint8_t column = type < 65536 ? byType_[type] : kNoKind;
        made();
        ++counts_->things[flagClass][column];
        ++counts_->features[flagClass][static_cast<size_t>(columns_.role(column)) << kFeatureBits | feature];
    }

    void sectors(uint32_t, std::span<const int32_t> specials) override {
        for (size_t t = 0; t < std::size(kSectorTests); ++t) {
            uint32_t matches = 0;
            for (const int32_t special : specials) matches += kSectorTests[t].count(static_cast<uint32_t>(special));
            sectorMatches_[t] += matches;
        }
    }

    void textmapNamespace(const wad::UdmfText& text) override { ns_ = secrets::namespaceOf(text); }

    const ClassCounts<kTextmapClasses>& counts() {
        made();
        return counts_->things;
    }
    const FeatureCounts& features() {
        made();
        return counts_->features;
    }
    secrets::UdmfNamespace space() const { return ns_; }

    // The secrets that the test finds in the sectors.
    uint32_t secretSectors(secrets::SecretTest test) const {
        for (size_t t = 0; t < std::size(kSectorTests); ++t)
            if (kSectorTests[t] == test) return sectorMatches_[t];
        return 0;
    }

private:
    // The counts of a TEXTMAP's things, made at its first thing: binary
    // records are counted apart, and a map of one thing is common.
    void made() {
        if (!counts_) counts_ = std::make_unique<TextmapCounts>();
    }

    int32_t findItemType_;
    FoundThings& found_;
    const ThingColumns& columns_;
    const uint8_t* byType_ = columns_.byType();
    struct TextmapCounts {
        ClassCounts<kTextmapClasses> things{};
        FeatureCounts features{};
    };
    std::unique_ptr<TextmapCounts> counts_;
    std::array<uint32_t, std::size(kSectorTests)> sectorMatches_{};
    secrets::UdmfNamespace ns_ = secrets::UdmfNamespace::None;
};

// The kills, items and secret things of one skill level of a TEXTMAP.
struct Tallies {
    uint32_t kills = 0, items = 0, secretThings = 0;
};

Tallies textmapTallies(const FeatureCounts& features, uint64_t admitted, secrets::Rule rule,
                       secrets::UdmfNamespace ns) {
    std::array<uint32_t, kFeatures> sums{};
    for (; admitted != 0; admitted &= admitted - 1) {
        const auto& row = features[static_cast<size_t>(__builtin_ctzll(admitted))];
        for (size_t f = 0; f < kFeatures; ++f) sums[f] += row[f];
    }
    const bool friends = secrets::friendsAreNoKills(rule, wad::MapFormat::Udmf);
    const bool nocount = secrets::honoursNocount(rule, ns);
    const bool countsecret = secrets::honoursCountsecret(rule, ns);
    const bool secretThings = secrets::countsSecretThings(rule);
    Tallies tallies;
    for (size_t f = 0; f < kFeatures; ++f) {
        const auto role = static_cast<TallyRole>(f >> kFeatureBits);
        const bool uncounted = nocount && (f & kNocountFeature);
        if (isKill(role, rule) && !uncounted && !(friends && (f & kFriendFeature))) tallies.kills += sums[f];
        if (role == TallyRole::Item && !uncounted) tallies.items += sums[f];
        if (secretThings && (role == TallyRole::Secret || (countsecret && (f & kCountsecretFeature))))
            tallies.secretThings += sums[f];
    }
    return tallies;
}

// The same for binary records, from the class counts: the friends are
// those of the friend classes.
template <size_t kClasses, typename Counter>
Tallies binaryTallies(const ClassCounts<kClasses, Counter>& counts, uint64_t admitted, uint64_t friendClasses,
                      const ColumnSums& all, const ThingColumns& columns, secrets::Rule rule, wad::MapFormat format) {
    Tallies tallies;
    tallies.kills = killSum(all, columns, rule);
    if (friendClasses != 0 && secrets::friendsAreNoKills(rule, format)) {
        const ColumnSums friends = sumClasses(counts, admitted & friendClasses);
        tallies.kills -= killSum(friends, columns, rule);
    }
    tallies.items = roleSum(all, columns, TallyRole::Item);
    if (secrets::countsSecretThings(rule)) tallies.secretThings = roleSum(all, columns, TallyRole::Secret);
    return tallies;
}

// The filter and the doubling of each skill level of the set.
struct SkillRequest {
    int skill;
    ThingFilter filter;
    bool doubleAmmo;
};

size_t skillRequests(const AnalyzerSettings& settings, SkillSet set, std::array<SkillRequest, 5>& requests) {
    if (set == SkillSet::Report) {
        // Skills 1 and 5 give twice the ammunition; /S counts no one skill.
        const bool doubled = !settings.allSkills && (settings.skillLevel == 1 || settings.skillLevel == 5);
        requests[0] = {settings.skillLevel, reportFilter(settings), doubled};
        return 1;
    }
    for (int s = 1; s <= 5; ++s) requests[s - 1] = {s, {skillBit(s), settings.netgameThings}, s == 1 || s == 5};
    return 5;
}

}  // namespace

ThingColumns::ThingColumns(const ThingTable& table) : table_(table), byType_(65536, kNoKind) {
    for (const TypeMeaning& meaning : table.types()) {
        const uint8_t column = meaning.kind != kNoKind ? meaning.kind : roleColumn(meaning.role);
        byType_[meaning.type] = column;
        roles_[column] = meaning.role;
    }
    roles_[kNoKind] = TallyRole::None;
}

ThingColumns::ThingColumns(const ThingTable& table, std::span<const TallyRole> roleByType)
    : table_(table), byType_(65536, kNoKind) {
    // The types of no kind, by role; then a kind's column takes its type's
    // role: each kind of the DOOM table has one type.
    for (size_t type = 0; type < byType_.size(); ++type) byType_[type] = roleColumn(roleByType[type]);
    for (size_t role = 0; role < kTallyRoles; ++role)
        roles_[roleColumn(static_cast<TallyRole>(role))] = static_cast<TallyRole>(role);
    for (const TypeMeaning& meaning : table.types()) {
        byType_[meaning.type] = meaning.kind != kNoKind ? meaning.kind : roleColumn(roleByType[meaning.type]);
        if (meaning.kind != kNoKind) roles_[meaning.kind] = roleByType[meaning.type];
    }
}

ThingFilter reportFilter(const AnalyzerSettings& settings) {
    uint8_t skills = kSkillsUltraViolence;
    if (settings.allSkills)
        skills = 0;
    else if (settings.skillLevel != 0)
        skills = skillBit(settings.skillLevel);
    return {skills, settings.netgameThings};
}

bool countsBinaryThing(wad::MapFormat format, ThingFilter filter, uint16_t flags) {
    const wad::ThingFlags decoded = wad::decodeBinaryFlags(wad::recordLayouts(format).thingFlags, flags);
    return admits(filter, decoded.skills, decoded.multiplayerOnly);
}

MapTally tallyMap(wad::WadFile& file, const wad::MapDescription& map, const AnalyzerSettings& settings, SkillSet set,
                  bool tallies, FoundThings& found, const ThingColumns& columns) {
    std::array<SkillRequest, 5> requests{};
    MapTally tally;
    tally.skillCount = skillRequests(settings, set, requests);
    const auto figures = std::span(tally.skills).first(tally.skillCount);
    const secrets::Rule rule = settings.rule;
    std::array<Tallies, 5> counted{};
    const bool friends = tallies && secrets::friendsAreNoKills(rule, map.format);
    // The binary records: the classes each skill level admits, and those of the friends.
    std::array<uint64_t, 5> admitted{};
    uint64_t friendClasses = 0;
    bool recordsCounted = false;
    const auto binaryThings = [&](auto row, const wad::DirectoryEntry& entry) {
        recordsCounted = true;
        constexpr const wad::MapRecordLayouts& kLayouts = wad::kMapRecordLayouts[decltype(row)::value];
        constexpr wad::BinaryFlagBits kBits = kLayouts.thingFlags;
        file.seek(entry.filePos);
        const int32_t records = entry.size / static_cast<int32_t>(kLayouts.things.size);
        const auto total = static_cast<uint32_t>(std::max(records, 0));
        const auto sum = [&](const auto& counts) {
            for (size_t s = 0; s < figures.size(); ++s) {
                const ColumnSums all = sumClasses(counts, admitted[s]);
                setCounts(all, figures[s].counts);
                if (tallies)
                    counted[s] = binaryTallies(counts, admitted[s], friendClasses, all, columns, rule, map.format);
            }
        };
        const auto count = [&](auto classes) {
            countLayout<kLayouts.things>(file, total, settings.findItemType, found, classes, columns.byType(), sum);
        };
        if (figures.size() == 1) {
            // The text report's one filter: counted or not, and the friends.
            admitted[0] = friends ? 0b0101u : 0b01u;
            friendClasses = friends ? 0b1100u : 0u;
            if (friends)
                count(filterClasses<FilterClasses<kBits, true>, kBits>(requests[0].filter));
            else
                count(filterClasses<FilterClasses<kBits, false>, kBits>(requests[0].filter));
            return records;
        }
        for (size_t s = 0; s < figures.size(); ++s) {
            const ThingFilter filter = requests[s].filter;
            admitted[s] =
                admittedClasses<kBinaryClassesWithFriends>([&](size_t c) { return admitsBinaryClass(filter, c); });
            if (!friends) admitted[s] &= (uint64_t{1} << kBinaryClasses) - 1;
        }
        friendClasses = friends ? 0xFFFF0000u : 0u;
        if (friends)
            count(FlagClasses<kBits, true>{});
        else
            count(FlagClasses<kBits, false>{});
        return records;
    };

    // A binary map's secret sectors are those of the first SECTORS lump of
    // its run, read in the THINGS lump's format.
    TallySink sink(settings.findItemType, found, columns);
    wad::MapParts parts;
    parts.things = true;
    parts.positions = settings.findItemType >= 0;
    parts.sectors = tallies;
    const wad::MapRead read = wad::readMap(file, map, parts, kMapSites, sink, binaryThings);
    tally.records = read.things;
    if (!read.text.valid) {
        tally.valid = false;
        tally.line = read.text.line;
        return tally;
    }
    if (!recordsCounted) {
        // A TEXTMAP's things, counted by the sink.
        for (size_t s = 0; s < figures.size(); ++s) {
            const ThingFilter filter = requests[s].filter;
            const uint64_t classes =
                admittedClasses<kTextmapClasses>([&](size_t c) { return admitsTextmapClass(filter, c); });
            setCounts(sumClasses(sink.counts(), classes), figures[s].counts);
            counted[s] = textmapTallies(sink.features(), classes, rule, sink.space());
        }
    }
    const uint32_t secretSectors = sink.secretSectors(secrets::secretTest(rule, map.format, sink.space()));
    for (size_t s = 0; s < figures.size(); ++s) {
        figures[s].skill = requests[s].skill;
        figures[s].totals =
            computeMapTotals(figures[s].counts, columns.table(), settings, tally.records, requests[s].doubleAmmo);
        figures[s].kills = static_cast<int32_t>(counted[s].kills);
        figures[s].items = static_cast<int32_t>(counted[s].items);
        figures[s].secrets = static_cast<int32_t>(secretSectors + counted[s].secretThings);
    }
    return tally;
}

}  // namespace korva
