#include "Tally.h"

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

// The slot of a type that has none; its count is thrown away.
constexpr uint8_t kDiscard = kTallySlotCount;

constexpr auto kSlotByType = [] {
    std::array<uint8_t, 65536> table{};
    for (auto& slot : table) slot = kDiscard;
    for (const TypeSlot& entry : kCountedTypes) table[entry.type] = static_cast<uint8_t>(entry.slot);
    return table;
}();

constexpr size_t kCounters = 128;

// A thing is counted when (flags & mask) == wanted; excluded things, and
// things without a slot, are counted into the upper half of the counters,
// which is thrown away, so the record loop has no branch on them.
struct Filter {
    uint16_t mask;
    uint16_t wanted;
};

Filter makeFilter(const AnalyzerSettings& settings) {
    const uint16_t skillBit = settings.allSkills ? 0 : kFlagUltraViolence;
    const uint16_t netgameBit = settings.netgameThings ? 0 : kFlagNetgameOnly;
    return {static_cast<uint16_t>(skillBit | netgameBit), skillBit};
}

inline void countThing(uint32_t* counter, const MapThing& thing, Filter filter) {
    const uint32_t excluded = (thing.flags & filter.mask) != filter.wanted;
    ++counter[kSlotByType[thing.type] + (excluded << 6)];
}

// The lump is read in runs of whole records straight out of the file's buffer.
template <bool kFind>
void countRecords(wad::WadFile& file, int32_t thingCount, Filter filter, const AnalyzerSettings& settings,
                  wad::ReportOutput& out, TallyTable& table) {
    // Four counter sets, one per record in a group of four, so that records
    // of the same kind in a row do not wait on each other's increment.
    uint32_t counter[4][kCounters] = {};
    uint32_t index = 0;
    const auto total = static_cast<uint32_t>(thingCount);
    while (index < total) {
        const uint8_t* records = nullptr;
        const size_t run = file.viewRecords(kMapThingSize, total - index, records, wad::Site::ThingsRecord);
        const uint8_t* record = records;
        size_t r = 0;
        if constexpr (!kFind) {
            for (; r + 4 <= run; r += 4, record += 4 * kMapThingSize) {
                countThing(counter[0], decodeMapThing(record), filter);
                countThing(counter[1], decodeMapThing(record + kMapThingSize), filter);
                countThing(counter[2], decodeMapThing(record + 2 * kMapThingSize), filter);
                countThing(counter[3], decodeMapThing(record + 3 * kMapThingSize), filter);
            }
        }
        for (; r < run; ++r, record += kMapThingSize) {
            const MapThing thing = decodeMapThing(record);
            if constexpr (kFind) {
                if (wad::asSigned16(thing.type) == settings.findItemType) {
                    out.write("Found item ");
                    out.write(settings.findItemType);
                    out.write(" as #");
                    out.write(static_cast<int32_t>(index + r));
                    out.write(" at X: ");
                    out.write(static_cast<int32_t>(thing.x));
                    out.write(" Y: ");
                    out.write(static_cast<int32_t>(thing.y));
                    out.endLine();
                    out.endLine();
                }
            }
            countThing(counter[0], thing, filter);
        }
        index += static_cast<uint32_t>(run);
    }
    for (const TypeSlot& counted : kCountedTypes) {
        const size_t slot = static_cast<size_t>(counted.slot);
        table[slot] = static_cast<int32_t>(counter[0][slot] + counter[1][slot] + counter[2][slot] + counter[3][slot]);
    }
}

}  // namespace

bool isThingExcluded(uint16_t flags, const AnalyzerSettings& settings) {
    const bool absentOnUltraViolence = (flags & kFlagUltraViolence) == 0 && !settings.allSkills;
    const bool netgameOnly = (flags & kFlagNetgameOnly) != 0 && !settings.netgameThings;
    return absentOnUltraViolence || netgameOnly;
}

std::optional<TallySlot> slotForThingType(uint16_t type) {
    const uint8_t slot = kSlotByType[type];
    if (slot == kDiscard) return std::nullopt;
    return static_cast<TallySlot>(slot);
}

int32_t tallyThings(wad::WadFile& file, const wad::DirectoryEntry& entry, const AnalyzerSettings& settings,
                    wad::ReportOutput& out, TallyTable& table) {
    table.fill(0);
    file.seek(entry.filePos);
    const int32_t thingCount = entry.size / static_cast<int32_t>(kMapThingSize);
    if (thingCount < 1) return thingCount;

    // The find test is made only when a type is searched for; the choice is
    // fixed for the lump, so it is made once, outside the record loop.
    const Filter filter = makeFilter(settings);
    if (settings.findItemType >= 0)
        countRecords<true>(file, thingCount, filter, settings, out, table);
    else
        countRecords<false>(file, thingCount, filter, settings, out, table);
    return thingCount;
}

}  // namespace korva
