#include "Tally.h"

#include <algorithm>
#include <cmath>

#include "MapRecords.h"
#include "Udmf.h"

namespace korva {

namespace {

// korva's place of failure: a THINGS record cut by the end of the file.
constexpr wad::Site kThingsRecord = wad::programSite(0x0003, 0x0001);

constexpr auto kKindByType = [] {
    std::array<uint8_t, 65536> table{};
    for (auto& kind : table) kind = kNoKind;
    for (const ThingKindRow& row : kThingKinds) table[row.type] = static_cast<uint8_t>(row.kind);
    return table;
}();

// Things are counted by kind and by the class of their flags, which holds
// all that a filter examines; each filter's counts are then the sums over
// the classes that it lets through.  So the record loop has no branch on
// the filter, and one pass serves every skill level.
//
// A binary thing's class: its three skill bits and, as bit 3, its
// multiplayer bit (DOOM's netgame-only bit, Hexen's single-player bit).
// A UDMF thing's class: its five skill keys and, as bit 5, its single key.
constexpr size_t kBinaryClasses = 16;
constexpr size_t kTextmapClasses = 64;
// Things without a kind land on kNoKind, which is thrown away.
constexpr size_t kKindCounters = 64;
static_assert(kNoKind < kKindCounters);

// Counters wrap modulo 2^32; a lump of fewer than 256 or 65,536 records is
// counted in 8-bit or 16-bit counters, which are cleared and added up the
// faster.
template <size_t kClasses, typename Counter = uint32_t>
using ClassCounts = std::array<std::array<Counter, kKindCounters>, kClasses>;

constexpr uint16_t kSkillFlags = kFlagEasy | kFlagMedium | kFlagUltraViolence;

constexpr uint16_t multiplayerBit(wad::MapFormat format) {
    return format == wad::MapFormat::Hexen ? kHexenFlagSingle : kFlagNetgameOnly;
}

// The multiplayer bit is moved down to bit 3: a shift of 1 (DOOM) or 5 (Hexen).
constexpr unsigned multiplayerShift(uint16_t multiplayer) { return multiplayer == kHexenFlagSingle ? 5 : 1; }
static_assert(kFlagNetgameOnly >> 1 == 8 && kHexenFlagSingle >> 5 == 8);

template <unsigned kShift>
constexpr size_t binaryClassAt(uint16_t flags) {
    return static_cast<size_t>((flags & kSkillFlags) | ((flags >> kShift) & 8u));
}

constexpr size_t binaryClass(uint16_t flags, uint16_t multiplayer) {
    return multiplayerShift(multiplayer) == 5 ? binaryClassAt<5>(flags) : binaryClassAt<1>(flags);
}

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

// Adds the classes of the mask into the counts.
template <size_t kClasses, typename Counter>
void sumClasses(const ClassCounts<kClasses, Counter>& counters, uint64_t admitted, ThingCounts& counts) {
    std::array<uint32_t, kThingKindCount> sums{};
    for (; admitted != 0; admitted &= admitted - 1) {
        const auto& row = counters[static_cast<size_t>(__builtin_ctzll(admitted))];
        for (size_t k = 0; k < kThingKindCount; ++k) sums[k] += row[k];
    }
    for (size_t k = 0; k < kThingKindCount; ++k) counts[k] = static_cast<int32_t>(sums[k]);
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

// The class of the low 9 flag bits, which hold the skill and multiplayer
// bits of both formats, as a table: one load in the record loop.
template <unsigned kShift>
inline constexpr auto kClassOfFlags = [] {
    std::array<uint8_t, 512> table{};
    for (size_t flags = 0; flags < table.size(); ++flags)
        table[flags] = static_cast<uint8_t>(binaryClassAt<kShift>(static_cast<uint16_t>(flags)));
    return table;
}();
static_assert((kSkillFlags | kFlagNetgameOnly | kHexenFlagSingle) < 512);

template <wad::ThingLayout kLayout, unsigned kShift, typename Counter>
inline void countAt(ClassCounts<kBinaryClasses, Counter>& counters, const uint8_t* record) {
    const uint32_t type = wad::readLe16(record + kLayout.type);
    const uint32_t flags = wad::readLe16(record + kLayout.flags);
    ++counters[kClassOfFlags<kShift>[flags & 0x1FFu]][kKindByType[type]];
}

// The binary records, read in runs of whole records straight out of the
// file's buffer.  A long lump is counted into kSets counter sets in turn,
// so that records of the same kind in a row do not wait on each other's
// increment; the sets are then added into the first.
template <wad::ThingLayout kLayout, unsigned kShift, bool kFind, size_t kSets, typename Counter>
void countRecords(wad::WadFile& file, uint32_t total, int32_t findItemType, FoundThings& found,
                  ClassCounts<kBinaryClasses, Counter>* counters) {
    uint32_t index = 0;
    while (index < total) {
        const uint8_t* record = nullptr;
        const size_t run = file.viewRecords(kLayout.size, total - index, record, kThingsRecord);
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
            for (size_t k = 0; k < kSets; ++k) countAt<kLayout, kShift>(counters[k], record + k * kLayout.size);
        }
        for (; r < run; ++r, record += kLayout.size) {
            if constexpr (kFind) {
                if (typeAt<kLayout>(record) == findItemType)
                    reportAt<kLayout>(found, index + static_cast<uint32_t>(r), record);
            }
            countAt<kLayout, kShift>(counters[0], record);
        }
        index += static_cast<uint32_t>(run);
    }
    for (size_t set = 1; set < kSets; ++set)
        for (size_t c = 0; c < kBinaryClasses; ++c)
            for (size_t k = 0; k < kThingKindCount; ++k) counters[0][c][k] += counters[set][c][k];
}

// Lumps shorter than this are counted into one set of 16-bit counters:
// clearing and adding four sets of words would cost more than they save.
constexpr uint32_t kInterleavedRecords = 65536;

// Counts the lump's records by class into counts, and hands the counts of
// each class to sum.
template <wad::ThingLayout kLayout, unsigned kShift, typename Sum>
void countLayout(wad::WadFile& file, uint32_t total, int32_t findItemType, FoundThings& found, Sum sum) {
    // The find test is made only when a type is searched for; the choice is
    // fixed for the lump, so it is made once, outside the record loop.
    const bool find = findItemType >= 0;
    const auto countInOneSet = [&](auto& counts) {
        if (find)
            countRecords<kLayout, kShift, true, 1>(file, total, findItemType, found, &counts);
        else
            countRecords<kLayout, kShift, false, 1>(file, total, findItemType, found, &counts);
        sum(counts);
    };
    if (total < 256) {
        ClassCounts<kBinaryClasses, uint8_t> counts{};
        countInOneSet(counts);
        return;
    }
    if (total < kInterleavedRecords) {
        ClassCounts<kBinaryClasses, uint16_t> counts{};
        countInOneSet(counts);
        return;
    }
    ClassCounts<kBinaryClasses> sets[4] = {};
    if (find)
        countRecords<kLayout, kShift, true, 4>(file, total, findItemType, found, sets);
    else
        countRecords<kLayout, kShift, false, 4>(file, total, findItemType, found, sets);
    sum(sets[0]);
}

// The position comes last: without a search it is not read at all.
constexpr std::string_view kThingKeys[] = {"type",   "skill1", "skill2", "skill3", "skill4",
                                           "skill5", "single", "x",      "y"};
enum ThingKey : size_t { KeyType, KeySkill1, KeySingle = KeySkill1 + 5, KeyX, KeyY };
constexpr wad::UdmfBlockKeys kThingBlocks[] = {{"thing", kThingKeys}};
constexpr wad::UdmfBlockKeys kThingBlocksWithoutPosition[] = {{"thing", std::span(kThingKeys).first(KeyX)}};

// A coordinate as the find-item line prints it: an integer as it is, a
// float truncated toward zero and clamped to the signed 32-bit range, any
// other value the default 0.
int32_t coordinate(const wad::UdmfValue& value) {
    if (value.kind == wad::UdmfValue::Kind::Integer) return value.integer;
    if (value.kind != wad::UdmfValue::Kind::Float) return 0;
    const double truncated = std::trunc(value.real);
    if (truncated >= 2147483647.0) return INT32_MAX;
    if (truncated <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(truncated);
}

// The thing blocks of a TEXTMAP in order, numbered from 0 like records,
// each reported and counted when its closing brace is read.
class TextmapThings final : public wad::UdmfHandler {
public:
    TextmapThings(int32_t findItemType, FoundThings& found, ClassCounts<kTextmapClasses>& counts)
        : findItemType_(findItemType), found_(found), counts_(counts) {}

    void beginBlock(size_t) override {
        type_ = 0;
        x_ = 0;
        y_ = 0;
        skills_ = 0;
        single_ = false;
    }

    void value(size_t, size_t key, const wad::UdmfValue& value) override {
        const bool isTrue = value.kind == wad::UdmfValue::Kind::Boolean && value.boolean;
        // The skills first: most of a thing's keys.
        if (key - KeySkill1 < 5) {
            const auto bit = static_cast<uint8_t>(1u << (key - KeySkill1));  // skillBit of skill key - KeySkill1 + 1
            skills_ = static_cast<uint8_t>(isTrue ? skills_ | bit : skills_ & ~bit);
        } else if (key == KeySingle) {
            single_ = isTrue;
        } else if (key == KeyType) {
            type_ = value.kind == wad::UdmfValue::Kind::Integer ? value.integer : 0;
        } else if (key == KeyX) {
            x_ = coordinate(value);
        } else {
            y_ = coordinate(value);
        }
    }

    void endBlock(size_t) override {
        if (findItemType_ >= 0 && type_ == findItemType_) found_.found(count_, x_, y_);
        const size_t flagClass = skills_ | static_cast<size_t>(single_) << 5;
        ++counts_[flagClass][kindOfThingType(static_cast<uint32_t>(type_))];
        ++count_;
    }

    uint32_t count() const { return count_; }

private:
    int32_t findItemType_;
    FoundThings& found_;
    ClassCounts<kTextmapClasses>& counts_;
    uint32_t count_ = 0;
    int32_t type_ = 0, x_ = 0, y_ = 0;
    uint8_t skills_ = 0;
    bool single_ = false;
};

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

uint8_t kindOfThingType(uint32_t type) { return type < kKindByType.size() ? kKindByType[type] : kNoKind; }

ThingFilter reportFilter(const AnalyzerSettings& settings) {
    uint8_t skills = kSkillsUltraViolence;
    if (settings.allSkills)
        skills = 0;
    else if (settings.skillLevel != 0)
        skills = skillBit(settings.skillLevel);
    return {skills, settings.netgameThings};
}

bool countsBinaryThing(wad::MapFormat format, ThingFilter filter, uint16_t flags) {
    return admitsBinaryClass(format, filter, binaryClass(flags, multiplayerBit(format)));
}

bool countsTextmapThing(ThingFilter filter, uint8_t skills, bool single) {
    return admitsTextmapClass(filter, (skills & 0x1Fu) | static_cast<size_t>(single) << 5);
}

MapTally tallyMap(wad::WadFile& file, const wad::MapDescription& map, const AnalyzerSettings& settings, SkillSet set,
                  FoundThings& found) {
    std::array<SkillRequest, 5> requests{};
    MapTally tally;
    tally.skillCount = skillRequests(settings, set, requests);
    const auto figures = std::span(tally.skills).first(tally.skillCount);
    if (map.format == wad::MapFormat::Udmf) {
        auto counts = std::make_unique<ClassCounts<kTextmapClasses>>();
        TextmapThings things(settings.findItemType, found, *counts);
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
            sumClasses(*counts, admitted, figures[s].counts);
        }
    } else {
        const wad::ThingLayout& layout = wad::recordLayouts(map.format).things;
        file.seek(map.entry.filePos);
        tally.records = map.entry.size / static_cast<int32_t>(layout.size);
        const auto total = static_cast<uint32_t>(std::max(tally.records, 0));
        const auto sum = [&](const auto& counts) {
            for (size_t s = 0; s < figures.size(); ++s) {
                const ThingFilter filter = requests[s].filter;
                const uint64_t admitted =
                    admittedClasses<kBinaryClasses>([&](size_t c) { return admitsBinaryClass(map.format, filter, c); });
                sumClasses(counts, admitted, figures[s].counts);
            }
        };
        wad::withRecordLayouts(map.format, [&](auto row) {
            constexpr const wad::MapRecordLayouts& kLayouts = wad::kMapRecordLayouts[decltype(row)::value];
            constexpr unsigned kShift = multiplayerShift(multiplayerBit(kLayouts.format));
            countLayout<kLayouts.things, kShift>(file, total, settings.findItemType, found, sum);
        });
    }
    for (size_t s = 0; s < figures.size(); ++s) {
        figures[s].skill = requests[s].skill;
        figures[s].totals = computeMapTotals(figures[s].counts, settings, tally.records, requests[s].doubleAmmo);
    }
    return tally;
}

}  // namespace korva
