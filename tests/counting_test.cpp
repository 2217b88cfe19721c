// Counting, read off the tally itself: a recorder walks a WAD built byte
// by byte and keeps what tallyMap gives for each map, so these tests read
// counts, not report text.  They show that the counts follow the thing
// table they are given, in every map format, and that the counting loops
// class every binary flag word as the format's flag decoder reads it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "korva/Tally.h"
#include "map/DirectoryWalker.h"
#include "map/ThingFlags.h"
#include "rules/Rules.h"
#include "rules/ThingTable.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/WadBuilder.h"

using namespace korva;
using namespace wadtest;

namespace {

// What the tally gave for one map, with the things it reported as found.
struct RecordedMap {
    std::string name;
    wad::MapFormat format = wad::MapFormat::Doom;
    MapTally tally;
    std::vector<std::array<int32_t, 3>> found;  // index, x, y
};

// Walks the WAD as korva does and records the tally of every THINGS lump
// and TEXTMAP.
class TallyRecorder final : public wad::WalkEvents, public FoundThings {
public:
    TallyRecorder(const AnalyzerSettings& settings, SkillSet set, const ThingColumns& columns)
        : settings_(settings), set_(set), columns_(columns) {}

    void notWad() override {}
    void wadIdentified() override {}
    void lumpCountRead(int32_t) override {}
    void mapMarker(const std::string&) override {}
    void map(wad::WadFile& file, const wad::MapDescription& map) override {
        found_.clear();
        const MapTally tally = tallyMap(file, map, settings_, set_, true, *this, columns_);
        maps.push_back({map.name, map.format, tally, found_});
    }
    void found(uint32_t index, int32_t x, int32_t y) override { found_.push_back({static_cast<int32_t>(index), x, y}); }

    std::vector<RecordedMap> maps;

private:
    const AnalyzerSettings& settings_;
    SkillSet set_;
    const ThingColumns& columns_;
    std::vector<std::array<int32_t, 3>> found_;
};

std::vector<RecordedMap> record(const Bytes& wadBytes, const AnalyzerSettings& settings, SkillSet set,
                                const ThingTable& table) {
    MemoryFileSystem fs;
    fs.addFile("t.wad", wadBytes);
    const ThingColumns columns(table);
    TallyRecorder recorder(settings, set, columns);
    wad::DirectoryWalker walker(fs);
    EXPECT_TRUE(walker.run(
        "t.wad", wad::makeLumpName("THINGS"), recorder,
        settings.rule == secrets::Rule::Zdoom ? wad::MarkerRule::AnyNameBeforeMap : wad::MarkerRule::Classic));
    return recorder.maps;
}

// ---- a table of its own ----

// A small table: type 5000 is an imp worth 100 hit points and a kill; the
// imp's own type 3001 counts as a trooper and as nothing in the tallies;
// type 6000 is an item of no kind and type 6001 a kill of no kind; the
// rest of the DOOM types (3004, 9046, 2014, ...) mean nothing.
ThingTable smallTable() {
    std::array<KindMeaning, kThingKindCount> kinds{};
    for (size_t k = 0; k < kThingKindCount; ++k) kinds[k] = {"Kind", "Kind", "Kind", MarkKind::Ammo, 0};
    kinds[Imps] = {"Imps", "Imps", "Imp", MarkKind::Monster, 100};
    kinds[Troopers] = {"Troopers", "Troopers", "Trooper", MarkKind::Monster, 1};
    return ThingTable(kinds, {{5000, Imps, TallyRole::Kill},
                              {3001, Troopers, TallyRole::None},
                              {6000, kNoKind, TallyRole::Item},
                              {6001, kNoKind, TallyRole::Kill}});
}

// The same things in each map format: types 5000, 3001 twice, 6000, 6001,
// 3004, 9046 and 2014, on every skill, in single-player games.
Bytes sameThings(wad::MapFormat format) {
    const std::vector<uint16_t> types = {5000, 3001, 3001, 6000, 6001, 3004, 9046, 2014};
    WadBuilder builder;
    builder.marker("MAP01");
    if (format == wad::MapFormat::Udmf) {
        std::string text = "namespace = \"zdoom\";\n";
        for (const uint16_t type : types)
            text += "thing { x = 0; y = 0; type = " + std::to_string(type) +
                    "; skill1 = true; skill2 = true; skill3 = true; skill4 = true; skill5 = true; single = true; }\n";
        return builder.lump("TEXTMAP", textLump(text)).lump("ENDMAP").build();
    }
    if (format == wad::MapFormat::Hexen) {
        std::vector<HexenThing> things;
        for (const uint16_t type : types) things.push_back({0, 0, type});
        return builder.lump("THINGS", hexenThingsLump(things)).lump("BEHAVIOR", Bytes(16, 0)).build();
    }
    std::vector<Thing> things;
    for (const uint16_t type : types) things.push_back({0, 0, 0, type, 7});
    return builder.lump("THINGS", thingsLump(things)).build();
}

class SecondTableTest : public testing::TestWithParam<wad::MapFormat> {};

TEST_P(SecondTableTest, TheCountsFollowTheTable) {
    AnalyzerSettings settings;
    settings.rule = secrets::Rule::Zdoom;
    const ThingTable table = smallTable();
    const std::vector<RecordedMap> maps = record(sameThings(GetParam()), settings, SkillSet::Report, table);
    ASSERT_EQ(maps.size(), 1u);
    const MapTally& tally = maps[0].tally;
    ASSERT_TRUE(tally.valid);
    EXPECT_EQ(tally.records, 8);
    const SkillFigures& figures = tally.figures().front();
    for (size_t k = 0; k < kThingKindCount; ++k) {
        const int32_t expected = k == Imps ? 1 : k == Troopers ? 2 : 0;
        EXPECT_EQ(figures.counts[k], expected) << "kind " << k;
    }
    EXPECT_EQ(figures.kills, 2);    // 5000 and 6001
    EXPECT_EQ(figures.items, 1);    // 6000
    EXPECT_EQ(figures.secrets, 0);  // 9046 means nothing here
    EXPECT_EQ(figures.totals.monsterCount, 3);
    EXPECT_EQ(figures.totals.monsterStrength, 102);

    // The DOOM table reads the same things otherwise.
    const ThingTable doom = doomThingTable();
    const SkillFigures stock =
        record(sameThings(GetParam()), settings, SkillSet::Report, doom)[0].tally.figures().front();
    EXPECT_EQ(stock.counts[Imps], 2);
    EXPECT_EQ(stock.counts[Troopers], 1);
    EXPECT_EQ(stock.counts[HealthPotions], 1);
    EXPECT_EQ(stock.kills, 3);  // the imps and the trooper
    EXPECT_EQ(stock.items, 1);  // the health potion
    EXPECT_EQ(stock.secrets, 1);
}

// Every skill level of the documents counts by the table too.
TEST_P(SecondTableTest, EverySkillFollowsTheTable) {
    const ThingTable table = smallTable();
    const std::vector<RecordedMap> maps =
        record(sameThings(GetParam()), AnalyzerSettings{}, SkillSet::EverySkill, table);
    ASSERT_EQ(maps.size(), 1u);
    ASSERT_EQ(maps[0].tally.figures().size(), 5u);
    for (const SkillFigures& figures : maps[0].tally.figures()) {
        SCOPED_TRACE(figures.skill);
        EXPECT_EQ(figures.counts[Imps], 1);
        EXPECT_EQ(figures.counts[Troopers], 2);
        EXPECT_EQ(figures.kills, 2);
        EXPECT_EQ(figures.items, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SecondTableTest,
                         testing::Values(wad::MapFormat::Doom, wad::MapFormat::Hexen, wad::MapFormat::Udmf),
                         [](const testing::TestParamInfo<wad::MapFormat>& info) {
                             return std::string(wad::formatName(info.param));
                         });

TEST(ThingTable, ATypeTwiceOrAKindInTwoRolesIsRefused) {
    const std::array<KindMeaning, kThingKindCount> kinds{};
    EXPECT_THROW(ThingTable(kinds, {{1, Imps, TallyRole::Kill}, {1, Imps, TallyRole::Kill}}), std::logic_error);
    EXPECT_THROW(ThingTable(kinds, {{1, Imps, TallyRole::Kill}, {2, Imps, TallyRole::Item}}), std::logic_error);
    EXPECT_NO_THROW(ThingTable(kinds, {{1, Imps, TallyRole::Kill}, {2, Imps, TallyRole::Kill}}));
}

// ---- the flags, decoded once ----

// Every 16-bit flag word once, each a monster of one of eight kinds picked
// by a hash of the word (so that no misreading of a bit keeps the counts
// by symmetry), in the format: the tally's counts and kills, for the text
// report's one filter and for the five skills of the documents, are those
// the format's decoder predicts.
struct FlagCase {
    std::string label;
    wad::MapFormat format;
    secrets::Rule rule;
    bool netgame;
};

class EveryFlagWordTest : public testing::TestWithParam<FlagCase> {};

constexpr std::array<std::pair<uint16_t, ThingKind>, 8> kMonsters = {{{3004, Troopers},
                                                                      {9, Sergeants},
                                                                      {3001, Imps},
                                                                      {3002, Demons},
                                                                      {3005, Cacodemons},
                                                                      {69, HellKnights},
                                                                      {3003, BaronsOfHell},
                                                                      {16, Cyberdemons}}};

size_t monsterOf(uint32_t word) { return (word * 2654435761u) >> 29; }

Bytes everyFlagWord(wad::MapFormat format) {
    WadBuilder builder;
    builder.marker("MAP01");
    if (format == wad::MapFormat::Hexen) {
        std::vector<HexenThing> things;
        for (uint32_t word = 0; word < 65536; ++word)
            things.push_back({0, 0, kMonsters[monsterOf(word)].first, static_cast<uint16_t>(word)});
        return builder.lump("THINGS", hexenThingsLump(things)).lump("BEHAVIOR", Bytes(16, 0)).build();
    }
    std::vector<Thing> things;
    for (uint32_t word = 0; word < 65536; ++word)
        things.push_back({0, 0, 0, kMonsters[monsterOf(word)].first, static_cast<uint16_t>(word)});
    return builder.lump("THINGS", thingsLump(things)).build();
}

// The counts of each of the eight kinds and the kills the decoder predicts
// for the filter.
struct Predicted {
    std::array<int32_t, 8> counts{};
    int32_t kills = 0;
};

Predicted predicted(const FlagCase& c, ThingFilter filter) {
    const wad::BinaryFlagBits& bits = wad::recordLayouts(c.format).thingFlags;
    const bool friendsUncounted = secrets::friendsAreNoKills(c.rule, c.format);
    Predicted expected;
    for (uint32_t word = 0; word < 65536; ++word) {
        const wad::ThingFlags flags = wad::decodeBinaryFlags(bits, static_cast<uint16_t>(word));
        const bool counted =
            (filter.skills == 0 || (flags.skills & filter.skills) != 0) && (filter.netgame || !flags.multiplayerOnly);
        if (!counted) continue;
        ++expected.counts[monsterOf(word)];
        if (!(friendsUncounted && flags.friendly)) ++expected.kills;
    }
    return expected;
}

void expectPredicted(const SkillFigures& figures, const Predicted& expected) {
    for (size_t m = 0; m < kMonsters.size(); ++m)
        EXPECT_EQ(figures.counts[kMonsters[m].second], expected.counts[m]) << "type " << kMonsters[m].first;
    EXPECT_EQ(figures.kills, expected.kills);
}

TEST_P(EveryFlagWordTest, TheCountsAreTheDecodersReading) {
    const FlagCase& c = GetParam();
    const Bytes wadBytes = everyFlagWord(c.format);
    const ThingTable table = doomThingTable();
    AnalyzerSettings settings;
    settings.rule = c.rule;
    settings.netgameThings = c.netgame;

    const std::vector<RecordedMap> every = record(wadBytes, settings, SkillSet::EverySkill, table);
    ASSERT_EQ(every.size(), 1u);
    ASSERT_EQ(every[0].format, c.format);
    for (const SkillFigures& figures : every[0].tally.figures()) {
        SCOPED_TRACE("skill " + std::to_string(figures.skill));
        expectPredicted(figures, predicted(c, {skillBit(figures.skill), c.netgame}));
    }

    // The text report's one filter: UV/NM, each /L, and /S.
    for (int level = -1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        AnalyzerSettings one = settings;
        one.allSkills = level == -1;
        one.skillLevel = static_cast<uint8_t>(level < 0 ? 0 : level);
        expectPredicted(record(wadBytes, one, SkillSet::Report, table)[0].tally.figures().front(),
                        predicted(c, reportFilter(one)));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFlagWordTest,
                         testing::Values(FlagCase{"doom", wad::MapFormat::Doom, secrets::Rule::Doom, false},
                                         FlagCase{"doomMbfFriends", wad::MapFormat::Doom, secrets::Rule::Mbf, false},
                                         FlagCase{"doomNetgame", wad::MapFormat::Doom, secrets::Rule::Zdoom, true},
                                         FlagCase{"hexen", wad::MapFormat::Hexen, secrets::Rule::Boom, false},
                                         FlagCase{"hexenZdoomFriends", wad::MapFormat::Hexen, secrets::Rule::Zdoom,
                                                  false},
                                         FlagCase{"hexenNetgame", wad::MapFormat::Hexen, secrets::Rule::Zdoom, true}),
                         [](const testing::TestParamInfo<FlagCase>& info) { return info.param.label; });

// The decoders themselves, on the bits that mean something.
struct DecodeCase {
    std::string label;
    wad::MapFormat format;
    uint16_t flags;
    uint8_t skills;
    bool multiplayerOnly, friendly;
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, SkillsMultiplayerAndFriend) {
    const DecodeCase& c = GetParam();
    const wad::ThingFlags flags = wad::decodeBinaryFlags(wad::recordLayouts(c.format).thingFlags, c.flags);
    EXPECT_EQ(flags.skills, c.skills);
    EXPECT_EQ(flags.multiplayerOnly, c.multiplayerOnly);
    EXPECT_EQ(flags.friendly, c.friendly);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, DecodeTest,
    testing::Values(DecodeCase{"doomEasy", wad::MapFormat::Doom, 1, 0b00011, false, false},
                    DecodeCase{"doomMedium", wad::MapFormat::Doom, 2, 0b00100, false, false},
                    DecodeCase{"doomHard", wad::MapFormat::Doom, 4, 0b11000, false, false},
                    DecodeCase{"doomNetgameOnly", wad::MapFormat::Doom, 7 | 16, 0b11111, true, false},
                    DecodeCase{"doomFriend", wad::MapFormat::Doom, 128, 0, false, true},
                    DecodeCase{"doomFriendMasked", wad::MapFormat::Doom, 128 | 256, 0, false, false},
                    DecodeCase{"hexenWithoutSingle", wad::MapFormat::Hexen, 7, 0b11111, true, false},
                    DecodeCase{"hexenSingle", wad::MapFormat::Hexen, 0x0104, 0b11000, false, false},
                    DecodeCase{"hexenFriend", wad::MapFormat::Hexen, 0x2100, 0, false, true},
                    DecodeCase{"hexenHas256NoMask", wad::MapFormat::Hexen, 0x2100 | 256, 0, false, true}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.label; });

// A UDMF thing's keys, in any order, the last assignment of a key winning.
TEST(UdmfFlags, KeysSetAndClearTheirFlags) {
    wad::ThingFlags flags = wad::kUdmfThingDefaults;
    EXPECT_TRUE(flags.multiplayerOnly);
    wad::setUdmfFlag(flags, wad::UdmfThingKey::Skill2, true);
    wad::setUdmfFlag(flags, wad::UdmfThingKey::Skill5, true);
    wad::setUdmfFlag(flags, wad::UdmfThingKey::Single, true);
    wad::setUdmfFlag(flags, wad::UdmfThingKey::Friend, true);
    wad::setUdmfFlag(flags, wad::UdmfThingKey::Countsecret, true);
    EXPECT_EQ(flags.skills, 0b10010);
    EXPECT_FALSE(flags.multiplayerOnly);
    EXPECT_TRUE(flags.friendly);
    EXPECT_FALSE(flags.nocount);
    EXPECT_TRUE(flags.countsecret);
    wad::setUdmfFlag(flags, wad::UdmfThingKey::Skill2, false);
    wad::setUdmfFlag(flags, wad::UdmfThingKey::Single, false);
    EXPECT_EQ(flags.skills, 0b10000);
    EXPECT_TRUE(flags.multiplayerOnly);
}

// The recorder sees the found things of every format in record order.
TEST(TallyRecorder, FoundThingsComeInRecordOrder) {
    AnalyzerSettings settings;
    settings.findItemType = 3001;
    const ThingTable table = doomThingTable();
    for (const wad::MapFormat format : {wad::MapFormat::Doom, wad::MapFormat::Hexen, wad::MapFormat::Udmf}) {
        SCOPED_TRACE(std::string(wad::formatName(format)));
        const std::vector<RecordedMap> maps = record(sameThings(format), settings, SkillSet::Report, table);
        ASSERT_EQ(maps.size(), 1u);
        EXPECT_EQ(maps[0].found, (std::vector<std::array<int32_t, 3>>{{1, 0, 0}, {2, 0, 0}}));
    }
}

}  // namespace
