// The DEHACKED reader and the engine's thing table it patches: which map
// things a patch makes kills, items or nothing under each rule, read from
// patch texts of every shape the reader meets.
#include "rules/Dehacked.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/Rules.h"
#include "rules/ThingTable.h"

namespace {

using korva::EngineThings;
using korva::TallyRole;
using secrets::Rule;

const korva::ThingTable& table() {
    static const korva::ThingTable things = korva::doomThingTable();
    return things;
}

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The role of a map thing of the type once the patch is applied under the rule.
TallyRole roleAfter(const std::string& patch, Rule rule, uint32_t type) {
    EngineThings things(rule);
    korva::applyDehacked(things, bytesOf(patch));
    return things.roles(table())[type];
}

struct PatchCase {
    const char* name;
    Rule rule;
    std::string patch;
    uint32_t type;
    TallyRole role;
};

std::ostream& operator<<(std::ostream& os, const PatchCase& c) { return os << c.name; }

class PatchTest : public testing::TestWithParam<PatchCase> {};

TEST_P(PatchTest, GivesTheRole) {
    const PatchCase& c = GetParam();
    EXPECT_EQ(roleAfter(c.patch, c.rule, c.type), c.role);
}

using enum TallyRole;
constexpr Rule kDoom = Rule::Doom, kBoom = Rule::Boom, kZdoom = Rule::Zdoom;

// Thing 31 is the barrel (2035), 12 the imp (3001), 46 the health potion
// (2014), 64 the clip (2007), 19 the lost soul (3006).
INSTANTIATE_TEST_SUITE_P(
    Dehacked, PatchTest,
    testing::Values(
        PatchCase{"Stock", kDoom, "", 2035, None}, PatchCase{"StockImp", kDoom, "", 3001, Kill},
        PatchCase{"NumericBits", kDoom, "Thing 31 (Barrel)\nBits = 4194310\n", 2035, Kill},
        PatchCase{"MnemonicBits", kBoom, "Thing 31\nBits = SOLID+SHOOTABLE+COUNTKILL\n", 2035, Kill},
        // Under doom Bits is a number alone, as for every value.
        PatchCase{"MnemonicBitsUnderDoomAreZero", kDoom, "Thing 12\nBits = SOLID+SHOOTABLE+COUNTKILL\n", 3001, None},
        PatchCase{"MnemonicsAnyCase", kBoom, "thing 31\nbits = solid | countitem\n", 2035, Item},
        PatchCase{"MnemonicsByCommasAndBlanks", kBoom, "Thing 31\nBits = SOLID, SHOOTABLE COUNTKILL\n", 2035, Kill},
        PatchCase{"UnknownMnemonicAddsNothing", kBoom, "Thing 31\nBits = NOSUCHBIT+COUNTKILL\n", 2035, Kill},
        PatchCase{"OnlyUnknownMnemonics", kBoom, "Thing 12\nBits = NOSUCHBIT\n", 3001, None},
        PatchCase{"LosingCountkill", kDoom, "Thing 12\nBits = SOLID+SHOOTABLE\n", 3001, None},
        PatchCase{"FieldNamesAnyCaseAndSpacing", kDoom, "Thing 12\n  BITS   =   0  \r\n", 3001, None},
        PatchCase{"Mbf21BitsReadPast", kBoom, "Thing 31\nMBF21 Bits = 4194304\n", 2035, None},
        PatchCase{"IdMovesTheThing", kDoom, "Thing 12\nID # = 30000\n", 30000, Kill},
        PatchCase{"IdLeavesTheOldNumber", kDoom, "Thing 12\nID # = 30000\n", 3001, None},
        PatchCase{"LaterPatchFieldByField", kDoom, "Thing 31\nBits = 4194304\n\nThing 31\nID # = 77\n", 77, Kill},
        // Two entries with one editor number: under doom the first spawns,
        // under the other rules the last.
        PatchCase{"TwoEntriesOneNumberDoom", kDoom, "Thing 64\nID # = 3001\n", 3001, Kill},
        PatchCase{"TwoEntriesOneNumberBoom", kBoom, "Thing 64\nID # = 3001\n", 3001, None},
        PatchCase{"TwoEntriesOneNumberZdoom", kZdoom, "Thing 12\nID # = 2014\n", 2014, Item},
        PatchCase{"TwoEntriesOneNumberDoomItem", kDoom, "Thing 12\nID # = 2014\n", 2014, Kill},
        // The same among the entries a patch adds, and past the stock ones.
        PatchCase{"TwoNewEntriesOneNumberDoom", kDoom,
                  "Thing 300\nID # = 31000\nBits = 8388608\n\nThing 200\nID # = 31000\nBits = 4194304\n", 31000, Kill},
        PatchCase{"TwoNewEntriesOneNumberBoom", kBoom,
                  "Thing 300\nID # = 31000\nBits = 8388608\n\nThing 200\nID # = 31000\nBits = 4194304\n", 31000, Item},
        PatchCase{"NewEntryOverAStockNumberDoom", kDoom, "Thing 200\nID # = 3001\nBits = 0\n", 3001, Kill},
        PatchCase{"NewEntryOverAStockNumberBoom", kBoom, "Thing 200\nID # = 3001\nBits = 0\n", 3001, None},
        // A Text block's lengths count bytes across lines.
        PatchCase{"TextHoldsAThing", kDoom, "Text 9 8\nThing 12\nBits = 0\n\nThing 31\nBits = 4194304\n", 3001, Kill},
        PatchCase{"AfterText", kDoom, "Text 9 8\nThing 12\nBits = 0\n\nThing 31\nBits = 4194304\n", 2035, Kill},
        PatchCase{"BlankLineEndsTheBlock", kDoom, "Thing 31\n\nBits = 4194304\n", 2035, None},
        PatchCase{"OtherBlockEndsTheBlock", kDoom, "Thing 31\nFrame 5\nBits = 4194304\n", 2035, None},
        PatchCase{"CommentInTheBlock", kDoom, "Thing 31\n# Bits = 0\nBits = 4194304\n", 2035, Kill},
        PatchCase{"GarbageLinesSkipped", kDoom, "Thing 31\n\x01\x02garbage\nBits = 4194304\n", 2035, Kill},
        PatchCase{"NoLineEndAtTheEnd", kDoom, "Thing 31\nBits = 4194304", 2035, Kill},
        PatchCase{"ThingZeroIsNoEntry", kDoom, "Thing 0\nBits = 4194304\nID # = 2035\n", 2035, None},
        // Values: decimal under doom, also hexadecimal and octal otherwise.
        PatchCase{"HexUnderDoomIsZero", kDoom, "Thing 31\nBits = 0x400000\n", 2035, None},
        PatchCase{"HexUnderBoom", kBoom, "Thing 31\nBits = 0x400000\n", 2035, Kill},
        PatchCase{"OctalUnderBoom", kBoom, "Thing 31\nBits = 020000000\n", 2035, Kill},
        PatchCase{"OctalUnderDoomIsDecimal", kDoom, "Thing 12\nID # = 010\n", 10, Kill},
        PatchCase{"OctalIdUnderBoom", kBoom, "Thing 12\nID # = 0777\n", 511, Kill},
        PatchCase{"IdOfNoDigitsIsZero", kDoom, "Thing 12\nID # = abc\n", 0, Kill},
        PatchCase{"IdWithTrailingText", kDoom, "Thing 12\nID # = 123abc\n", 123, Kill},
        // The friend bit: no kill where the rule knows friends.
        PatchCase{"FriendUnderDoom", kDoom, "Thing 12\nBits = 1077936128\n", 3001, Kill},
        PatchCase{"FriendUnderZdoom", kZdoom, "Thing 12\nBits = COUNTKILL+FRIEND\n", 3001, None},
        // MBF's extras: in the table without a patch except under doom.
        PatchCase{"DogUnderDoom", kDoom, "", 888, None}, PatchCase{"DogUnderBoom", kBoom, "", 888, Kill},
        PatchCase{"SceptreUnderZdoom", kZdoom, "", 2016, Item}, PatchCase{"BibleUnderBoom", kBoom, "", 2017, Item},
        PatchCase{"DogNamedUnderDoom", kDoom, "Thing 138\nHit points = 600\n", 888, Kill},
        PatchCase{"ExtraThingNewNumber", kDoom, "Thing 200\nID # = 31000\nBits = 8388608\n", 31000, Item},
        PatchCase{"DsdhackedThing", kBoom, "Thing 99999999\nID # = 31001\nBits = COUNTKILL\n", 31001, Kill},
        PatchCase{"LostSoulUnderZdoom", kZdoom, "", 3006, Kill},
        PatchCase{"PatchedLostSoulUnderZdoom", kZdoom, "Thing 19\nBits = SOLID\n", 3006, None},
        // The starts are never spawned from the table.
        PatchCase{"PlayerStartStaysNothing", kDoom, "Thing 12\nID # = 1\n", 1, None},
        PatchCase{"SecretThingStays", kZdoom, "Thing 12\nID # = 9046\n", 9046, Secret}));

TEST(Dehacked, ALongLineIsSkippedWhole) {
    // The Bits line is too long to read; the block goes on after it.
    const std::string patch = "Thing 12\nBits = 0" + std::string(100000, ' ') + "+SOLID\nID # = 5000\n";
    EXPECT_EQ(roleAfter(patch, kDoom, 5000), Kill);
    EXPECT_EQ(roleAfter(patch, kDoom, 3001), None);
}

TEST(Dehacked, ReadInPiecesOfAnySize) {
    const std::string patch = "Text 3 2\nabcde\nThing 31\r\nBits = 4194306\r\nID # = 4321\r\n\r\nThing 12\nBits = 0\n";
    for (size_t piece : {1u, 2u, 3u, 7u, 64u}) {
        SCOPED_TRACE(piece);
        EngineThings things(kDoom);
        korva::DehackedReader reader(things);
        for (size_t at = 0; at < patch.size(); at += piece) reader.read(bytesOf(patch.substr(at, piece)));
        reader.finish();
        const std::vector<TallyRole> roles = things.roles(table());
        EXPECT_EQ(roles[4321], Kill);
        EXPECT_EQ(roles[3001], None);
    }
}

TEST(Dehacked, MemoryGrowsWithTheThingsNamed) {
    EngineThings things(kBoom);
    std::string patch;
    for (int i = 0; i < 1000; ++i) patch += "Thing 99999999\nBits = COUNTKILL\nID # = 31002\n\n";
    korva::applyDehacked(things, bytesOf(patch));
    EXPECT_EQ(things.roles(table())[31002], Kill);
    EXPECT_EQ(&things.entry(99999999), &things.entry(99999999));
}

TEST(Dehacked, HitPointsAreKept) {
    EngineThings things(kDoom);
    korva::applyDehacked(things, bytesOf("Thing 12\nHit points = 250\n"));
    ASSERT_NE(things.spawned(3001), nullptr);
    EXPECT_EQ(things.spawned(3001)->hitPoints, 250);
    EXPECT_EQ(things.spawned(65536), nullptr);
}

// Unpatched under doom, the engine's table counts as the thing table does.
TEST(Dehacked, TheStockTableMatchesTheThingTable) {
    for (const Rule rule : {kDoom, kBoom, kZdoom}) {
        const std::vector<TallyRole> roles = EngineThings(rule).roles(table());
        for (const korva::TypeMeaning& meaning : table().types()) {
            SCOPED_TRACE(meaning.type);
            const TallyRole expected = korva::isKill(meaning.role, rule) ? Kill
                                       : meaning.role == ZdoomKill       ? None
                                                                         : meaning.role;
            EXPECT_EQ(roles[meaning.type], expected);
        }
    }
}

}  // namespace
