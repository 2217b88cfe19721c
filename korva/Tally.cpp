#include "korva/Tally.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <type_traits>

#include "map/MapRecords.h"
#include "map/udmf/Udmf.h"
#include "platform/Ascii.h"
#include "rules/Rules.h"
#include "rules/SecretSectors.h"

namespace korva {

namespace {

// korva's place of failure: a THINGS record cut by the end of the file.
constexpr wad::Site kThingsRecord = wad::programSite(0x0003, 0x0001);

// korva's place of failure: a SECTORS record cut by the end of the file.
constexpr wad::Site kSectorsRecord = wad::programSite(0x0003, 0x0002);

// The column of the types that count only in the tallies, by role.
constexpr uint8_t roleColumn(TallyRole role) { return static_cast<uint8_t>(kNoKind + static_cast<size_t>(role)); }

// Things are counted by kind and by the class of their flags, which holds
// all that a filter examines; each filter's counts are then the sums over
// the classes that it lets through.  So the record loop has no branch on
// the filter, and one pass serves every skill level.
//
// A binary thing's class: its three skill bits, as bit 3 its multiplayer
// bit (DOOM's netgame-only bit, Hexen's single-player bit) and as bit 4
// whether it is friendly (DOOM: flag 128 unless flag 256 is set; Hexen:
// flag 0x2000).  A UDMF thing's class: its five skill keys and, as bit 5,
// its single key.
// The friend bit is kept only where the tallies need it: without it, the
// classes are half as many, and so is the work of clearing and adding them.
constexpr size_t kBinaryClasses = 16;
constexpr size_t kBinaryClassesWithFriends = 32;
constexpr size_t kFriendClass = 16;
constexpr size_t kTextmapClasses = 64;
// Things without a kind land on kNoKind, which is thrown away.
constexpr size_t kKindCounters = ThingColumns::kColumns;

// Counters wrap modulo 2^32; a lump of fewer than 256 or 65,536 records is
// counted in 8-bit or 16-bit counters, which are cleared and added up the
// faster.
template <size_t kClasses, typename Counter = uint32_t>
using ClassCounts = std::array<std::array<Counter, kKindCounters>, kClasses>;

constexpr uint16_t kSkillFlags = kFlagEasy | kFlagMedium | kFlagUltraViolence;

constexpr uint16_t multiplayerBit(wad::MapFormat format) {
    return format == wad::MapFormat::Hexen ? kHexenFlagSingle : kFlagNetgameOnly;
}

constexpr uint16_t kDoomFriend = 128;
constexpr uint16_t kDoomFriendMask = 256;  // set: the flags are masked with 31, so no friend
constexpr uint16_t kHexenFriend = 0x2000;

// The flags a binary filter asks for: every skill flag of its skills, and
// the multiplayer bit's value unless netgame.
bool admitsBinaryClass(wad::MapFormat format, ThingFilter filter, size_t flagClass) {
    uint16_t wanted = 0;
    if (filter.skills & (skillBit(1) | skillBit(2))) wanted |= kFlagEasy;
    if (filter.skills & skillBit(3)) wanted |= kFlagMedium;
    if (filter.skills & (skillBit(4) | skillBit(5))) wanted |= kFlagUltraViolence;
    if ((flagClass & wanted) != wanted) return false;
    if (filter.netgame) return true;
    const bool multiplayerSet = (flagClass & 8) != 0;
    // DOOM: the netgame-only bit clear; Hexen: the single-player bit set.
    return format == wad::MapFormat::Hexen ? multiplayerSet : !multiplayerSet;
}

bool admitsTextmapClass(ThingFilter filter, size_t flagClass) {
    const auto skills = static_cast<uint8_t>(flagClass & 0x1F);
    const bool single = (flagClass & 0x20) != 0;
    return (filter.skills == 0 || (skills & filter.skills) != 0) && (filter.netgame || single);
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

// The class in a few instructions: the skill bits, the multiplayer bit
// moved to bit 3 and, with friends, the friend bit moved to bit 4.  The
// documents' figures of each skill are tested against the text report's,
// which come from FilterClasses.
template <wad::MapFormat kFormat, bool kFriends>
struct FlagClasses {
    static constexpr size_t kClasses = kFriends ? kBinaryClassesWithFriends : kBinaryClasses;
    size_t operator()(uint32_t flags) const {
        constexpr bool kHexen = kFormat == wad::MapFormat::Hexen;
        size_t flagClass = (flags & kSkillFlags) | ((flags >> (kHexen ? 5 : 1)) & 8u);
        if constexpr (kFriends) {
            if constexpr (kHexen)
                flagClass |= (flags >> 9) & 16u;  // 0x2000
            else
                flagClass |= (flags >> 3) & ~(flags >> 4) & 16u;  // 128 unless 256
        }
        return flagClass;
    }
};
static_assert(kHexenFriend >> 9 == 16 && kDoomFriend >> 3 == 16 && kDoomFriendMask >> 4 == 16);
static_assert(kHexenFlagSingle >> 5 == 8 && kFlagNetgameOnly >> 1 == 8);

// Class 0: counted; class 1: excluded; plus 2 for a friend.
template <wad::MapFormat kFormat, bool kFriends>
struct FilterClasses {
    static constexpr size_t kClasses = kFriends ? 4 : 2;
    uint32_t mask, wanted;
    size_t operator()(uint32_t flags) const {
        size_t flagClass = static_cast<size_t>((flags & mask) != wanted);
        if constexpr (kFriends) {
            if constexpr (kFormat == wad::MapFormat::Hexen)
                flagClass |= (flags >> 12) & 2u;  // 0x2000
            else
                flagClass |= (flags >> 6) & ~(flags >> 7) & 2u;  // 128 unless 256
        }
        return flagClass;
    }
};
static_assert(kHexenFriend >> 12 == 2 && kDoomFriend >> 6 == 2 && kDoomFriendMask >> 7 == 2);

// The filter's mask and wanted bits: every skill flag of its skills, and
// the multiplayer bit's value unless netgame (DOOM: clear; Hexen: set).
template <typename Classes>
Classes filterClasses(wad::MapFormat format, ThingFilter filter) {
    uint32_t skills = 0;
    if (filter.skills & (skillBit(1) | skillBit(2))) skills |= kFlagEasy;
    if (filter.skills & skillBit(3)) skills |= kFlagMedium;
    if (filter.skills & (skillBit(4) | skillBit(5))) skills |= kFlagUltraViolence;
    const uint32_t multiplayer = filter.netgame ? 0 : multiplayerBit(format);
    const uint32_t wanted = skills | (format == wad::MapFormat::Hexen ? multiplayer : 0);
    return {skills | multiplayer, wanted};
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
        const size_t run = file.viewRecords(kLayout.size, total - index, view, kThingsRecord);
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

// The position comes last: without a search it is not read at all.
constexpr std::string_view kThingKeys[] = {"type",   "skill1", "skill2",  "skill3",      "skill4", "skill5",
                                           "single", "friend", "nocount", "countsecret", "x",      "y"};
enum ThingKey : size_t {
    KeyType,
    KeySkill1,
    KeySingle = KeySkill1 + 5,
    KeyFriend,
    KeyNocount,
    KeyCountsecret,
    KeyX,
    KeyY
};
constexpr std::string_view kSectorKeys[] = {"special"};
enum Block : size_t { ThingBlock, SectorBlock };
constexpr wad::UdmfBlockKeys kThingBlocks[] = {{"thing", kThingKeys}, {"sector", kSectorKeys}};
constexpr wad::UdmfBlockKeys kThingBlocksWithoutPosition[] = {{"thing", std::span(kThingKeys).first(KeyX)},
                                                              {"sector", kSectorKeys}};

// A UDMF thing's part in the tallies, beside its class: its category and
// its friend, nocount and countsecret keys, as a code of its own.  The
// namespace that decides what nocount and countsecret mean is known only
// at the end of the text, so every combination is counted.
constexpr size_t kFeatureBits = 3;
constexpr size_t kFeatures = kTallyRoles << kFeatureBits;
constexpr size_t kFriendFeature = 4, kNocountFeature = 2, kCountsecretFeature = 1;
using FeatureCounts = std::array<std::array<uint32_t, kFeatures>, kTextmapClasses>;

// The secret tests a UDMF sector may meet, counted in turn, for the test
// that the rule and namespace pick at the end.
constexpr secrets::SecretTest kSectorTests[] = {secrets::secretTest(secrets::Rule::Doom, wad::MapFormat::Udmf),
                                                secrets::secretTest(secrets::Rule::Boom, wad::MapFormat::Udmf),
                                                secrets::secretTest(secrets::Rule::Zdoom, wad::MapFormat::Udmf)};

// The thing blocks of a TEXTMAP in order, numbered from 0 like records,
// each reported and counted when its closing brace is read; the sector
// blocks' specials; the namespace.
class TextmapThings final : public wad::UdmfHandler {
public:
    TextmapThings(int32_t findItemType, FoundThings& found, const ThingColumns& columns,
                  ClassCounts<kTextmapClasses>& counts, FeatureCounts& features)
        : findItemType_(findItemType), found_(found), columns_(columns), counts_(counts), features_(features) {}

    void beginBlock(size_t) override {
        type_ = 0;
        x_ = 0;
        y_ = 0;
        skills_ = 0;
        single_ = false;
        feature_ = 0;
        special_ = 0;
    }

    void value(size_t block, size_t key, const wad::UdmfValue& value) override {
        if (block == SectorBlock) {
            special_ = value.kind == wad::UdmfValue::Kind::Integer ? value.integer : 0;
            return;
        }
        const bool isTrue = value.kind == wad::UdmfValue::Kind::Boolean && value.boolean;
        // The skills first: most of a thing's keys.
        if (key - KeySkill1 < 5) {
            const auto bit = static_cast<uint8_t>(1u << (key - KeySkill1));  // skillBit of skill key - KeySkill1 + 1
            skills_ = static_cast<uint8_t>(isTrue ? skills_ | bit : skills_ & ~bit);
        } else if (key == KeySingle) {
            single_ = isTrue;
        } else if (key == KeyType) {
            type_ = value.kind == wad::UdmfValue::Kind::Integer ? value.integer : 0;
        } else if (key - KeyFriend < 3) {
            const size_t bit = key == KeyFriend    ? kFriendFeature
                               : key == KeyNocount ? kNocountFeature
                                                   : kCountsecretFeature;
            feature_ = isTrue ? feature_ | bit : feature_ & ~bit;
        } else if (key == KeyX) {
            x_ = thingCoordinate(value);
        } else {
            y_ = thingCoordinate(value);
        }
    }

    void endBlock(size_t block) override {
        if (block == SectorBlock) {
            for (size_t t = 0; t < std::size(kSectorTests); ++t)
                sectorMatches_[t] += kSectorTests[t](static_cast<uint32_t>(special_));
            return;
        }
        if (findItemType_ >= 0 && type_ == findItemType_) found_.found(count_, x_, y_);
        const size_t flagClass = skills_ | static_cast<size_t>(single_) << 5;
        const uint8_t column = columns_.column(static_cast<uint32_t>(type_));
        ++counts_[flagClass][column];
        ++features_[flagClass][static_cast<size_t>(columns_.role(column)) << kFeatureBits | feature_];
        ++count_;
    }

    void globalValue(std::string_view key, const wad::UdmfValue& value, const wad::UdmfText& text) override {
        // The last namespace that is a string counts.
        if (!secrets::isNamespaceKey(key) || value.kind != wad::UdmfValue::Kind::String) return;
        ns_ = text.longer ? secrets::UdmfNamespace::Other : secrets::namespaceNamed(text.text);
    }

    uint32_t count() const { return count_; }
    secrets::UdmfNamespace space() const { return ns_; }

    // The sector blocks that the test picks.
    uint32_t secretSectors(secrets::SecretTest test) const {
        for (size_t t = 0; t < std::size(kSectorTests); ++t)
            if (kSectorTests[t].equal == test.equal && kSectorTests[t].bits == test.bits) return sectorMatches_[t];
        return 0;
    }

private:
    int32_t findItemType_;
    FoundThings& found_;
    const ThingColumns& columns_;
    ClassCounts<kTextmapClasses>& counts_;
    FeatureCounts& features_;
    uint32_t count_ = 0;
    int32_t type_ = 0, x_ = 0, y_ = 0;
    uint8_t skills_ = 0;
    bool single_ = false;
    size_t feature_ = 0;
    int32_t special_ = 0;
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

ThingFilter reportFilter(const AnalyzerSettings& settings) {
    uint8_t skills = kSkillsUltraViolence;
    if (settings.allSkills)
        skills = 0;
    else if (settings.skillLevel != 0)
        skills = skillBit(settings.skillLevel);
    return {skills, settings.netgameThings};
}

bool countsBinaryThing(wad::MapFormat format, ThingFilter filter, uint16_t flags) {
    const size_t flagClass = format == wad::MapFormat::Hexen ? FlagClasses<wad::MapFormat::Hexen, true>{}(flags)
                                                             : FlagClasses<wad::MapFormat::Doom, true>{}(flags);
    return admitsBinaryClass(format, filter, flagClass);
}

MapTally tallyMap(wad::WadFile& file, const wad::MapDescription& map, const AnalyzerSettings& settings, SkillSet set,
                  bool tallies, FoundThings& found, const ThingColumns& columns) {
    std::array<SkillRequest, 5> requests{};
    MapTally tally;
    tally.skillCount = skillRequests(settings, set, requests);
    const auto figures = std::span(tally.skills).first(tally.skillCount);
    const secrets::Rule rule = settings.rule;
    std::array<Tallies, 5> counted{};
    uint32_t secretSectors = 0;
    if (map.format == wad::MapFormat::Udmf) {
        auto counts = std::make_unique<ClassCounts<kTextmapClasses>>();
        auto features = std::make_unique<FeatureCounts>();
        TextmapThings things(settings.findItemType, found, columns, *counts, *features);
        const wad::UdmfResult result = wad::readUdmf(
            file, map.entry, settings.findItemType >= 0 ? kThingBlocks : kThingBlocksWithoutPosition, things);
        tally.records = static_cast<int32_t>(things.count());
        if (!result.valid) {
            tally.valid = false;
            tally.line = result.line;
            return tally;
        }
        for (size_t s = 0; s < figures.size(); ++s) {
            const ThingFilter filter = requests[s].filter;
            const uint64_t admitted =
                admittedClasses<kTextmapClasses>([&](size_t c) { return admitsTextmapClass(filter, c); });
            setCounts(sumClasses(*counts, admitted), figures[s].counts);
            counted[s] = textmapTallies(*features, admitted, rule, things.space());
        }
        secretSectors = things.secretSectors(secrets::secretTest(rule, wad::MapFormat::Udmf, things.space()));
    } else {
        const wad::ThingLayout& layout = wad::recordLayouts(map.format).things;
        file.seek(map.entry.filePos);
        tally.records = map.entry.size / static_cast<int32_t>(layout.size);
        const auto total = static_cast<uint32_t>(std::max(tally.records, 0));
        const bool friends = tallies && secrets::friendsAreNoKills(rule, map.format);
        // The classes each skill level admits, and those of the friends.
        std::array<uint64_t, 5> admitted{};
        uint64_t friendClasses = 0;
        const auto sum = [&](const auto& counts) {
            for (size_t s = 0; s < figures.size(); ++s) {
                const ColumnSums all = sumClasses(counts, admitted[s]);
                setCounts(all, figures[s].counts);
                if (tallies)
                    counted[s] = binaryTallies(counts, admitted[s], friendClasses, all, columns, rule, map.format);
            }
        };
        wad::withRecordLayouts(map.format, [&](auto row) {
            constexpr const wad::MapRecordLayouts& kLayouts = wad::kMapRecordLayouts[decltype(row)::value];
            constexpr wad::MapFormat kFormat = kLayouts.format;
            const auto count = [&](auto classes) {
                countLayout<kLayouts.things>(file, total, settings.findItemType, found, classes, columns.byType(), sum);
            };
            if (figures.size() == 1) {
                // The text report's one filter: counted or not, and the friends.
                admitted[0] = friends ? 0b0101u : 0b01u;
                friendClasses = friends ? 0b1100u : 0u;
                if (friends)
                    count(filterClasses<FilterClasses<kFormat, true>>(map.format, requests[0].filter));
                else
                    count(filterClasses<FilterClasses<kFormat, false>>(map.format, requests[0].filter));
                return;
            }
            for (size_t s = 0; s < figures.size(); ++s) {
                const ThingFilter filter = requests[s].filter;
                admitted[s] = admittedClasses<kBinaryClassesWithFriends>(
                    [&](size_t c) { return admitsBinaryClass(map.format, filter, c); });
                if (!friends) admitted[s] &= (uint64_t{1} << kBinaryClasses) - 1;
            }
            friendClasses = friends ? 0xFFFF0000u : 0u;
            if (friends)
                count(FlagClasses<kFormat, true>{});
            else
                count(FlagClasses<kFormat, false>{});
        });
        // The secret sectors of the map: its run's first SECTORS lump, read
        // in the THINGS lump's format.
        const wad::DirectoryEntry* sectors = map.run.find(wad::MapLump::Sectors);
        if (tallies && sectors != nullptr)
            secrets::scanSectors(file, *sectors, map.format, secrets::secretTest(rule, map.format), kSectorsRecord,
                                 [&](uint32_t, uint16_t) { ++secretSectors; });
    }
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

int32_t thingCoordinate(const wad::UdmfValue& value) {
    if (value.kind == wad::UdmfValue::Kind::Integer) return value.integer;
    if (value.kind != wad::UdmfValue::Kind::Float) return 0;
    const double truncated = std::trunc(value.real);
    if (truncated >= 2147483647.0) return INT32_MAX;
    if (truncated <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(truncated);
}

}  // namespace korva
