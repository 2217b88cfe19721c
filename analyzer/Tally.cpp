#include "Tally.h"

#include <cmath>
#include <cstring>

namespace korva {

namespace {

struct TypeSlot {
    uint16_t type;
    TallySlot slot;
};

// The thing types that are counted, each into its own slot.
constexpr TypeSlot kCountedTypes[] = {
    {2048, BulletBoxes},
    {2007, BulletClips},
    {2049, ShellBoxes},
    {2008, FourShells},
    {2046, RocketBoxes},
    {2010, SingleRockets},
    {17, EnergyPacks},
    {2047, EnergyCells},
    {2005, Chainsaws},
    {2001, Shotguns},
    {82, SuperShotguns},
    {2002, Chainguns},
    {2003, RocketLaunchers},
    {2004, PlasmaGuns},
    {2006, Bfg9000s},
    {8, Backpacks},
    {2011, Stimpaks},
    {2012, Medikits},
    {2014, HealthPotions},
    {2015, SpiritualArmor},
    {2018, GreenArmor},
    {2019, BlueArmor},
    {83, Megaspheres},
    {2013, SoulSpheres},
    {2023, BerserkPacks},
    {3004, Troopers},
    {9, Sergeants},
    {3001, Imps},
    {84, SsSoldiers},
    {65, HeavyWeaponDudes},
    {3002, Demons},
    {58, Spectres},
    {3006, LostSouls},
    {3005, Cacodemons},
    {69, HellKnights},
    {3003, BaronsOfHell},
    {68, Arachnotrons},
    {64, ArchViles},
    {71, PainElementals},
    {66, Revenants},
    {67, Mancubi},
    {7, Spiderdemons},
    {16, Cyberdemons},
    {2022, Invulnerabilities},
    {2024, PartialInvisibilities},
    {2025, RadiationSuits},
    {2026, ComputerMaps},
    {2045, LightVisors},
    {5, BlueKeys},
    {40, BlueSkullkeys},
    {13, RedKeys},
    {38, RedSkullkeys},
    {6, YellowKeys},
    {39, YellowSkullkeys},
};

constexpr auto kSlotByType = [] {
    std::array<uint8_t, 65536> table{};
    for (auto& slot : table) slot = kNoSlot;
    for (const TypeSlot& entry : kCountedTypes) table[entry.type] = static_cast<uint8_t>(entry.slot);
    return table;
}();

// Excluded things are counted at their slot plus this offset, into the
// upper half of the counters, which is thrown away; so the record loop has
// no branch on the filter.  Things without a slot land on kNoSlot, which is
// thrown away as well.
constexpr uint32_t kExcludedOffset = 64;
constexpr size_t kCounters = 2 * kExcludedOffset;
static_assert(kNoSlot < kExcludedOffset, "a counted slot never reaches the excluded half");
static_assert(kExcludedOffset + kNoSlot < kCounters, "an excluded thing stays inside the counters");

inline void countThing(uint32_t* counter, uint16_t type, uint16_t flags, ThingFilter filter) {
    const uint32_t excluded = isThingExcluded(flags, filter);
    ++counter[slotForThingType(type) + excluded * kExcludedOffset];
}

struct Record {
    int16_t x, y;
    uint16_t type, flags;
};

template <const RecordLayout& kLayout>
inline Record decode(const uint8_t* r) {
    return {wad::asSigned16(wad::readLe16(r + kLayout.x)), wad::asSigned16(wad::readLe16(r + kLayout.y)),
            wad::readLe16(r + kLayout.type), wad::readLe16(r + kLayout.flags)};
}

// The type as the find test compares it: signed 16-bit.
template <const RecordLayout& kLayout>
inline int32_t typeAt(const uint8_t* r) {
    return wad::asSigned16(wad::readLe16(r + kLayout.type));
}

template <const RecordLayout& kLayout>
inline void countAt(uint32_t* counter, const uint8_t* record, ThingFilter filter) {
    countThing(counter, wad::readLe16(record + kLayout.type), wad::readLe16(record + kLayout.flags), filter);
}

template <const RecordLayout& kLayout>
inline void reportAt(FoundThings& found, uint32_t index, const uint8_t* record) {
    const Record thing = decode<kLayout>(record);
    found.found(index, thing.x, thing.y);
}

// The lump is read in runs of whole records straight out of the file's
// buffer: each run goes to visit(records, count, index of the first).
template <const RecordLayout& kLayout, typename Visit>
void forEachRun(wad::WadFile& file, int32_t thingCount, Visit visit) {
    uint32_t index = 0;
    const auto total = static_cast<uint32_t>(thingCount);
    while (index < total) {
        const uint8_t* records = nullptr;
        const size_t run = file.viewRecords(kLayout.size, total - index, records, wad::Site::ThingsRecord);
        visit(records, run, index);
        index += static_cast<uint32_t>(run);
    }
}

// One filter (a text report).  The records are counted into four counter
// sets in turn, so that records of the same kind in a row do not wait on
// each other's increment.
template <const RecordLayout& kLayout, bool kFind>
void countRecords(wad::WadFile& file, int32_t thingCount, ThingFilter filter, int32_t findItemType, FoundThings& found,
                  TallyTable& table) {
    uint32_t counter[4][kCounters] = {};
    forEachRun<kLayout>(file, thingCount, [&](const uint8_t* record, size_t run, uint32_t index) {
        size_t r = 0;
        for (; r + 4 <= run; r += 4, record += 4 * kLayout.size) {
            if constexpr (kFind) {
                // One test for the four records; a match reports them in order.
                const int any = static_cast<int>(typeAt<kLayout>(record) == findItemType) |
                                static_cast<int>(typeAt<kLayout>(record + kLayout.size) == findItemType) |
                                static_cast<int>(typeAt<kLayout>(record + 2 * kLayout.size) == findItemType) |
                                static_cast<int>(typeAt<kLayout>(record + 3 * kLayout.size) == findItemType);
                if (any) {
                    for (size_t k = 0; k < 4; ++k)
                        if (typeAt<kLayout>(record + k * kLayout.size) == findItemType)
                            reportAt<kLayout>(found, index + static_cast<uint32_t>(r + k), record + k * kLayout.size);
                }
            }
            countAt<kLayout>(counter[0], record, filter);
            countAt<kLayout>(counter[1], record + kLayout.size, filter);
            countAt<kLayout>(counter[2], record + 2 * kLayout.size, filter);
            countAt<kLayout>(counter[3], record + 3 * kLayout.size, filter);
        }
        for (; r < run; ++r, record += kLayout.size) {
            if constexpr (kFind) {
                if (typeAt<kLayout>(record) == findItemType)
                    reportAt<kLayout>(found, index + static_cast<uint32_t>(r), record);
            }
            countAt<kLayout>(counter[0], record, filter);
        }
    });
    for (const TypeSlot& counted : kCountedTypes) {
        const auto slot = static_cast<size_t>(counted.slot);
        table[slot] = static_cast<int32_t>(counter[0][slot] + counter[1][slot] + counter[2][slot] + counter[3][slot]);
    }
}

// Several filters in one pass: each record is counted once, by slot and by
// the class of its flags (the three skill bits and the multiplayer bit,
// which are all that a filter examines); each filter's table is then the
// sum over the classes that it lets through.
template <const RecordLayout& kLayout, bool kFind>
void countByFlagClass(wad::WadFile& file, int32_t thingCount, std::span<const ThingFilter> filters,
                      int32_t findItemType, FoundThings& found, std::span<TallyTable> tables) {
    constexpr uint16_t kMultiplayerBit = kLayout.size == kHexenThings.size ? kHexenFlagSingle : kFlagNetgameOnly;
    constexpr uint16_t kSkillBits = kFlagEasy | kFlagMedium | kFlagUltraViolence;
    constexpr size_t kClasses = 16;
    uint32_t counter[kClasses][kExcludedOffset] = {};
    forEachRun<kLayout>(file, thingCount, [&](const uint8_t* record, size_t run, uint32_t index) {
        for (size_t r = 0; r < run; ++r, record += kLayout.size) {
            const uint16_t type = wad::readLe16(record + kLayout.type);
            const uint16_t flags = wad::readLe16(record + kLayout.flags);
            if constexpr (kFind) {
                if (wad::asSigned16(type) == findItemType)
                    reportAt<kLayout>(found, index + static_cast<uint32_t>(r), record);
            }
            const size_t flagClass = (flags & kSkillBits) | static_cast<size_t>((flags & kMultiplayerBit) != 0) << 3;
            ++counter[flagClass][slotForThingType(type)];
        }
    });
    static_assert((kSkillBits | kFlagNetgameOnly | kHexenFlagSingle) == 0x117);
    for (size_t f = 0; f < filters.size(); ++f) {
        for (size_t c = 0; c < kClasses; ++c) {
            const auto flags = static_cast<uint16_t>((c & kSkillBits) | ((c & 8) ? kMultiplayerBit : 0));
            if (isThingExcluded(flags, filters[f])) continue;
            for (const TypeSlot& counted : kCountedTypes) {
                const auto slot = static_cast<size_t>(counted.slot);
                tables[f][slot] = static_cast<int32_t>(static_cast<uint32_t>(tables[f][slot]) + counter[c][slot]);
            }
        }
    }
}

template <const RecordLayout& kLayout>
void countLayout(wad::WadFile& file, int32_t thingCount, std::span<const ThingFilter> filters, int32_t findItemType,
                 FoundThings& found, std::span<TallyTable> tables) {
    // The find test is made only when a type is searched for; the choice is
    // fixed for the lump, so it is made once, outside the record loop.
    const bool find = findItemType >= 0;
    if (filters.size() == 1) {
        if (find)
            countRecords<kLayout, true>(file, thingCount, filters[0], findItemType, found, tables[0]);
        else
            countRecords<kLayout, false>(file, thingCount, filters[0], findItemType, found, tables[0]);
    } else if (find) {
        countByFlagClass<kLayout, true>(file, thingCount, filters, findItemType, found, tables);
    } else {
        countByFlagClass<kLayout, false>(file, thingCount, filters, findItemType, found, tables);
    }
}

constexpr auto kCountedSlots = [] {
    std::array<bool, kTallySlotCount> counted{};
    for (const TypeSlot& entry : kCountedTypes) counted[static_cast<size_t>(entry.slot)] = true;
    return counted;
}();

}  // namespace

std::string_view tallySlotName(size_t slot) {
    static constexpr std::string_view kNames[kTallySlotCount] = {
        "BulletBoxes",
        "BulletClips",
        "ShellBoxes",
        "FourShells",
        "RocketBoxes",
        "SingleRockets",
        "EnergyPacks",
        "EnergyCells",
        "TotalBullets",
        "TotalShells",
        "TotalRockets",
        "TotalCells",
        "Chainsaws",
        "Shotguns",
        "SuperShotguns",
        "Chainguns",
        "RocketLaunchers",
        "PlasmaGuns",
        "Bfg9000s",
        "Backpacks",
        "Stimpaks",
        "Medikits",
        "HealthPotions",
        "SpiritualArmor",
        "GreenArmor",
        "BlueArmor",
        "Megaspheres",
        "SoulSpheres",
        "BerserkPacks",
        "TotalHealth",
        "TotalArmor",
        "TotalAmmoDamage",
        "",
        "Troopers",
        "Sergeants",
        "Imps",
        "SsSoldiers",
        "HeavyWeaponDudes",
        "Demons",
        "Spectres",
        "LostSouls",
        "Cacodemons",
        "HellKnights",
        "BaronsOfHell",
        "Arachnotrons",
        "ArchViles",
        "PainElementals",
        "Revenants",
        "Mancubi",
        "Spiderdemons",
        "Cyberdemons",
        "TotalMonsterStrength",
        "Invulnerabilities",
        "PartialInvisibilities",
        "RadiationSuits",
        "ComputerMaps",
        "LightVisors",
        "BlueKeys",
        "BlueSkullkeys",
        "RedKeys",
        "RedSkullkeys",
        "YellowKeys",
        "YellowSkullkeys",
    };
    return slot < kTallySlotCount ? kNames[slot] : std::string_view();
}

bool isCountedSlot(size_t slot) { return slot < kCountedSlots.size() && kCountedSlots[slot]; }

uint8_t slotForThingType(uint32_t type) { return type < kSlotByType.size() ? kSlotByType[type] : kNoSlot; }

uint8_t reportSkills(const AnalyzerSettings& settings) {
    if (settings.allSkills) return 0;
    return settings.skillLevel != 0 ? skillBit(settings.skillLevel) : kSkillsUltraViolence;
}

ThingFilter makeFilter(MapFormat format, uint8_t skills, bool netgame) {
    uint16_t skillFlags = 0;
    if (skills & (skillBit(1) | skillBit(2))) skillFlags |= kFlagEasy;
    if (skills & skillBit(3)) skillFlags |= kFlagMedium;
    if (skills & (skillBit(4) | skillBit(5))) skillFlags |= kFlagUltraViolence;
    if (format == MapFormat::Hexen) {
        const uint16_t single = netgame ? 0 : kHexenFlagSingle;
        return {static_cast<uint16_t>(skillFlags | single), static_cast<uint16_t>(skillFlags | single)};
    }
    const uint16_t netgameOnly = netgame ? 0 : kFlagNetgameOnly;
    return {static_cast<uint16_t>(skillFlags | netgameOnly), skillFlags};
}

FindLines::FindLines(wad::ReportOutput& out, int32_t type) : out_(out) {
    char* p = head_.data();
    p = wad::putText(p, "Found item ");
    p = wad::putNumber(p, type);  // at most 11 bytes: 27 in all
    p = wad::putText(p, " as #");
    headLength_ = static_cast<size_t>(p - head_.data());
}

void FindLines::found(uint32_t index, int32_t x, int32_t y) {
    char* p = out_.beginLine();
    std::memcpy(p, head_.data(), head_.size());  // a constant size: a few moves; the line has room
    p += headLength_;
    p = wad::putNumber(p, static_cast<int32_t>(index));
    p = wad::putText(p, " at X: ");
    p = wad::putNumber(p, x);
    p = wad::putText(p, " Y: ");
    p = wad::putNumber(p, y);
    p = wad::putLineEnd(p);
    out_.commitLine(wad::putLineEnd(p));
}

int32_t tallyRecords(wad::WadFile& file, const wad::DirectoryEntry& entry, const RecordLayout& layout,
                     std::span<const ThingFilter> filters, int32_t findItemType, FoundThings& found,
                     std::span<TallyTable> tables) {
    for (TallyTable& table : tables) table.fill(0);
    file.seek(entry.filePos);
    const int32_t thingCount = entry.size / static_cast<int32_t>(layout.size);
    if (thingCount < 1) return thingCount;
    if (layout.size == kHexenThings.size)
        countLayout<kHexenThings>(file, thingCount, filters, findItemType, found, tables);
    else
        countLayout<kDoomThings>(file, thingCount, filters, findItemType, found, tables);
    return thingCount;
}

namespace {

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

class TextmapThings final : public wad::UdmfHandler {
public:
    TextmapThings(std::span<const UdmfFilter> filters, int32_t findItemType, FoundThings& found,
                  std::span<TallyTable> tables)
        : filters_(filters), findItemType_(findItemType), found_(found), tables_(tables) {}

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
        const uint8_t slot = slotForThingType(static_cast<uint32_t>(type_));
        for (size_t f = 0; f < filters_.size(); ++f) {
            const UdmfFilter& filter = filters_[f];
            const bool skill = filter.skills == 0 || (skills_ & filter.skills) != 0;
            if (skill && (filter.netgame || single_) && slot != kNoSlot)
                tables_[f][slot] = static_cast<int32_t>(static_cast<uint32_t>(tables_[f][slot]) + 1);
        }
        ++count_;
    }

    uint32_t count() const { return count_; }

private:
    std::span<const UdmfFilter> filters_;
    int32_t findItemType_;
    FoundThings& found_;
    std::span<TallyTable> tables_;
    uint32_t count_ = 0;
    int32_t type_ = 0, x_ = 0, y_ = 0;
    uint8_t skills_ = 0;
    bool single_ = false;
};

}  // namespace

TextmapTally tallyTextmap(wad::WadFile& file, const wad::DirectoryEntry& entry, std::span<const UdmfFilter> filters,
                          int32_t findItemType, FoundThings& found, std::span<TallyTable> tables) {
    for (TallyTable& table : tables) table.fill(0);
    TextmapThings things(filters, findItemType, found, tables);
    const wad::UdmfResult result =
        wad::readUdmf(file, entry, findItemType >= 0 ? kThingBlocks : kThingBlocksWithoutPosition, things);
    return {result.valid, result.line, static_cast<int32_t>(things.count())};
}

int32_t tallyThings(wad::WadFile& file, const wad::DirectoryEntry& entry, const AnalyzerSettings& settings,
                    wad::ReportOutput& out, TallyTable& table, MapFormat format) {
    const ThingFilter filter = makeFilter(format, reportSkills(settings), settings.netgameThings);
    FindLines lines(out, settings.findItemType);
    const RecordLayout& layout = format == MapFormat::Hexen ? kHexenThings : kDoomThings;
    return tallyRecords(file, entry, layout, std::span(&filter, 1), settings.findItemType, lines, std::span(&table, 1));
}

}  // namespace korva
