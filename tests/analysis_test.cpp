// korva's analysis: the tally with its filter and find lines, the derived
// statistics and the ratio text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korva/Report.h"
#include "korva/Statistics.h"
#include "korva/Tally.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace korva;
using namespace wadtest;

namespace {

// The table is built on the first call and shared by the tests that follow, so they must not
// depend on changing it; the const reference keeps them from doing so.
const ThingTable& doomTable() {
    static const ThingTable table = doomThingTable();
    return table;
}

// Calling doomTable() in the initializer finishes the table before the columns are built from it.
// Function statics are destroyed in reverse order, so the table also outlives the columns.
const ThingColumns& doomColumns() {
    static const ThingColumns columns(doomTable());
    return columns;
}

// ---- statistics ----

// The totals that a case expects, by name.
enum Measure {
    // The position of each enumerator is the index that measure() uses, so a new one must be added
    // at the same place in its array.
    TotalBullets,
    TotalShells,
    TotalRockets,
    TotalCells,
    TotalHealth,
    TotalArmor,
    TotalAmmoDamage,
    TotalMonsterStrength,
    ShownLostSouls,
};

// Lets a case name a total as data instead of as a struct member. The array follows the order of
// Measure: TotalHealth is 4 and picks t.health, the fifth value.
int32_t measure(const MapTotals& t, Measure m) {
    const int32_t values[] = {t.bullets, t.shells,     t.rockets,         t.cells,    t.health,
                              t.armor,   t.ammoDamage, t.monsterStrength, t.lostSouls};
    return values[m];
}

// One worked example: the counts that go in, a change to the settings, and the results expected.
// Totals left out of slots are not compared, so a case lists those it is about; the monster count
// and both ratios are compared in every case.
struct StatisticsCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold just
    // letters, digits and underscores, as googletest demands.
    std::string label;
    std::vector<std::pair<ThingKind, int32_t>> counts;
    // A plain function pointer, so a lambda given here can capture nothing. It receives default
    // settings and changes what the case needs.
    void (*settings)(AnalyzerSettings&);
    std::vector<std::pair<Measure, int32_t>> slots;  // expected totals
    // Includes the souls that pain elementals bring: 3 pain elementals with 2 souls each and 1
    // lost soul on the map give 3 + 6 + 1 = 10.
    int32_t monsterCount;
    // Monster strength over health. With 3 pain elementals at 40 and 7 souls at 10 the strength is
    // 190, and 190 / 100 is 1.9.
    double healthRatio;
    // Monster strength over ammunition damage: the same 190 over the starting 50 is 3.8.
    double ammoRatio;
};

// Leaves the settings as they are. The test calls the pointer without checking it, so a case with
// nothing to change still has to name a function.
void defaults(AnalyzerSettings&) {}

class StatisticsTest : public testing::TestWithParam<StatisticsCase> {};

TEST_P(StatisticsTest, DerivesTheTotals) {
    const StatisticsCase& c = GetParam();
    // Kinds that a case does not list stay at zero through the empty braces.
    ThingCounts counts{};
    for (auto [kind, count] : c.counts) counts[kind] = count;
    AnalyzerSettings settings;
    c.settings(settings);
    // 42 has no link to the counts; it shows that the number of records is passed through and not
    // worked out again from the table.
    const MapTotals stats = computeMapTotals(counts, doomTable(), settings, 42, false);
    EXPECT_EQ(stats.thingCount, 42);
    // A failure message gives the place in Measure, so "measure 6" is the ammunition damage.
    for (auto [m, value] : c.slots) EXPECT_EQ(measure(stats, m), value) << "measure " << int(m);
    EXPECT_EQ(stats.monsterCount, c.monsterCount);
    // The comparison allows a few units in the last place, so a quotient such as 3 / 100 may
    // differ from the literal 0.03 by rounding. Equal infinities also pass.
    EXPECT_DOUBLE_EQ(stats.healthRatio, c.healthRatio);
    EXPECT_DOUBLE_EQ(stats.ammoRatio, c.ammoRatio);
    // The lost souls are shown with the pain elementals' souls; the count stays.
    for (auto [kind, count] : c.counts) EXPECT_EQ(counts[kind], count);
    // For 3 pain elementals and 1 lost soul the shown count is 7 while counts[LostSouls] is still
    // 1, which the loop above has just checked.
    EXPECT_EQ(shownCount(counts, stats, LostSouls), stats.lostSouls);
}

const double kInfinity = std::numeric_limits<double>::infinity();

// Shells, rockets and cells add damage only with a weapon for them: 3 shell boxes are 60 shells
// and leave the damage at 50, but a shotgun brings 8 more and gives 50 + 68 * 7 = 526. A cell
// counts 2, so 140 cells with a BFG give 330. In countWraps, INT32_MAX imps at strength 6 wrap to
// -6, and 2 demons at 14 bring that to 22, while the monster count wraps to INT32_MIN + 1. Zero
// strength over zero is 0, but a positive strength over zero is infinity.
INSTANTIATE_TEST_SUITE_P(
    Examples, StatisticsTest,
    testing::Values(
        StatisticsCase{"emptyLump",
                       {},
                       defaults,
                       {{TotalBullets, 0},
                        {TotalShells, 0},
                        {TotalRockets, 0},
                        {TotalCells, 0},
                        {TotalHealth, 100},
                        {TotalArmor, 0},
                        {TotalAmmoDamage, 50},
                        {TotalMonsterStrength, 0}},
                       0,
                       0.0,
                       0.0},
        StatisticsCase{"shellBoxesWithoutShotgun",
                       {{ShellBoxes, 3}},
                       defaults,
                       {{TotalShells, 60}, {TotalAmmoDamage, 50}},
                       0,
                       0.0,
                       0.0},
        StatisticsCase{"shellBoxesWithShotgun",
                       {{ShellBoxes, 3}, {Shotguns, 1}},
                       defaults,
                       {{TotalShells, 68}, {TotalAmmoDamage, 526}},
                       0,
                       0.0,
                       0.0},
        StatisticsCase{
            "backpack",
            {{Backpacks, 1}},
            defaults,
            {{TotalBullets, 10}, {TotalShells, 4}, {TotalRockets, 1}, {TotalCells, 20}, {TotalAmmoDamage, 60}},
            0,
            0.0,
            0.0},
        StatisticsCase{"sergeant",
                       {{Sergeants, 1}},
                       defaults,
                       {{TotalShells, 4}, {TotalAmmoDamage, 50}, {TotalMonsterStrength, 3}},
                       1,
                       0.03,
                       0.06},
        StatisticsCase{"sergeantWithoutDrops",
                       {{Sergeants, 1}},
                       [](AnalyzerSettings& s) { s.ammoFromMonsters = false; },
                       {{TotalShells, 0}},
                       1,
                       0.03,
                       0.06},
        StatisticsCase{"sergeantAndSuperShotgun",
                       {{Sergeants, 1}, {SuperShotguns, 1}},
                       defaults,
                       {{TotalShells, 12}, {TotalAmmoDamage, 134}},
                       1,
                       0.03,
                       3.0 / 134},
        StatisticsCase{"fourTroopers",
                       {{Troopers, 4}},
                       defaults,
                       {{TotalBullets, 20}, {TotalAmmoDamage, 70}, {TotalMonsterStrength, 8}},
                       4,
                       0.08,
                       8.0 / 70},
        StatisticsCase{"painElementals",
                       {{PainElementals, 3}, {LostSouls, 1}},
                       defaults,
                       {{ShownLostSouls, 7}, {TotalMonsterStrength, 190}},
                       10,
                       1.9,
                       3.8},
        StatisticsCase{"painElementalsWithoutSouls",
                       {{PainElementals, 3}, {LostSouls, 1}},
                       [](AnalyzerSettings& s) { s.painElementalSouls = 0; },
                       {{ShownLostSouls, 1}, {TotalMonsterStrength, 130}},
                       4,
                       1.3,
                       2.6},
        StatisticsCase{"fiftySoulsEach",
                       {{PainElementals, 2}},
                       [](AnalyzerSettings& s) { s.painElementalSouls = 50; },
                       {{ShownLostSouls, 100}, {TotalMonsterStrength, 1080}},
                       102,
                       10.8,
                       21.6},
        StatisticsCase{
            "megasphere", {{Megaspheres, 1}}, defaults, {{TotalHealth, 300}, {TotalArmor, 200}}, 0, 0.0, 0.0},
        StatisticsCase{"rocketsNeedALauncher",
                       {{RocketBoxes, 2}, {SingleRockets, 1}},
                       defaults,
                       {{TotalRockets, 11}, {TotalAmmoDamage, 50}},
                       0,
                       0.0,
                       0.0},
        StatisticsCase{"cellsWithBfg",
                       {{EnergyPacks, 1}, {Bfg9000s, 1}},
                       defaults,
                       {{TotalCells, 140}, {TotalAmmoDamage, 330}},
                       0,
                       0.0,
                       0.0},
        StatisticsCase{"launcherAndPlasma",
                       {{RocketLaunchers, 1}, {PlasmaGuns, 1}, {Chainguns, 1}},
                       defaults,
                       {{TotalRockets, 2}, {TotalCells, 40}, {TotalBullets, 20}, {TotalAmmoDamage, 20 + 40 + 80 + 50}},
                       0,
                       0.0,
                       0.0},
        // 400 * 5370000 = 2148000000, which wraps to -2146967296.
        StatisticsCase{"strengthWraps",
                       {{Cyberdemons, 5370000}},
                       defaults,
                       {{TotalMonsterStrength, -2146967296}},
                       5370000,
                       -2146967296.0 / 100,
                       -2146967296.0 / 50},
        StatisticsCase{"countWraps",
                       {{Imps, INT32_MAX}, {Demons, 2}},
                       defaults,
                       {{TotalMonsterStrength, static_cast<int32_t>(0xFFFFFFFAu + 28u)}},
                       INT32_MIN + 1,
                       22.0 / 100,
                       22.0 / 50},
        StatisticsCase{"withoutStartup",
                       {{Stimpaks, 1}, {BulletClips, 1}, {Troopers, 1}},
                       [](AnalyzerSettings& s) { s.startupHealthAmmo = false; },
                       {{TotalHealth, 10}, {TotalAmmoDamage, 15}, {TotalBullets, 15}},
                       1,
                       0.2,
                       2.0 / 15},
        StatisticsCase{"zeroOverZero",
                       {},
                       [](AnalyzerSettings& s) { s.startupHealthAmmo = false; },
                       {{TotalHealth, 0}, {TotalAmmoDamage, 0}},
                       0,
                       0.0,
                       0.0},
        StatisticsCase{"strengthOverZero",
                       {{Imps, 1}},
                       [](AnalyzerSettings& s) { s.startupHealthAmmo = false; },
                       {{TotalHealth, 0}, {TotalAmmoDamage, 0}},
                       1,
                       kInfinity,
                       kInfinity}),
    [](const testing::TestParamInfo<StatisticsCase>& info) { return info.param.label; });

// The wrapped strength of strengthWraps, -2146967296, is divided by zero health here, so the sign
// of the strength has to survive both in the ratio and in its text.
TEST(Statistics, ANegativeStrengthOverZeroIsMinusInfinity) {
    ThingCounts counts{};
    counts[Cyberdemons] = 5370000;
    AnalyzerSettings settings;
    // Without this the 100 starting health would be the divisor and the ratio would be finite.
    settings.startupHealthAmmo = false;
    const MapTotals stats = computeMapTotals(counts, doomTable(), settings, 0, false);
    EXPECT_EQ(stats.healthRatio, -kInfinity);
    EXPECT_EQ(formatRatio(stats.healthRatio), "-infinite");
}

// The starting allowance goes straight into health and ammunition damage. It is not modelled as
// bullets found on the map, so the four ammunition totals must be the same with and without it.
TEST(Statistics, TheStartupStepLeavesTheAmmoTotalsAlone) {
    ThingCounts counts{};
    counts[BulletBoxes] = 1;
    // There is no shotgun in the counts, so these 8 shells add no damage: it is 50 from the bullet
    // box alone, and 100 with the starting 50.
    counts[FourShells] = 2;
    AnalyzerSettings settings;
    const MapTotals on = computeMapTotals(counts, doomTable(), settings, 0, false);
    // The second run uses the same counts, so a difference between the two results can come only
    // from this setting.
    settings.startupHealthAmmo = false;
    const MapTotals off = computeMapTotals(counts, doomTable(), settings, 0, false);
    for (Measure m : {TotalBullets, TotalShells, TotalRockets, TotalCells}) EXPECT_EQ(measure(on, m), measure(off, m));
    EXPECT_EQ(on.health, off.health + 100);
    EXPECT_EQ(on.ammoDamage, off.ammoDamage + 50);
}

// Each counted type alone, under the default settings: its exact totals,
// so that every coefficient of every table is checked.
struct CoefficientCase {
    // The type number as the THINGS lump stores it; the test turns it into a kind through the
    // table.
    uint16_t type;
    // The rows below fill these by position, so the order of the fields must not change. Health
    // and damage include the starting 100 and 50. Type 2001, a shotgun, brings 8 shells and 50 + 8
    // * 7 = 106 damage; type 71, a pain elemental, counts as 3 monsters of strength 40 + 2 * 10 =
    // 60 because its two souls are added.
    int32_t bullets, shells, rockets, cells, health, armor, ammoDamage, strength, monsters;
};

// What the player starts with: 100 health, 50 ammunition damage.
constexpr CoefficientCase kCoefficients[] = {
    {2048, 50, 0, 0, 0, 100, 0, 100, 0, 0}, {2007, 10, 0, 0, 0, 100, 0, 60, 0, 0},
    {2049, 0, 20, 0, 0, 100, 0, 50, 0, 0},  {2008, 0, 4, 0, 0, 100, 0, 50, 0, 0},
    {2046, 0, 0, 5, 0, 100, 0, 50, 0, 0},   {2010, 0, 0, 1, 0, 100, 0, 50, 0, 0},
    {17, 0, 0, 0, 100, 100, 0, 50, 0, 0},   {2047, 0, 0, 0, 20, 100, 0, 50, 0, 0},
    {2005, 0, 0, 0, 0, 100, 0, 50, 0, 0},   {2001, 0, 8, 0, 0, 100, 0, 106, 0, 0},
    {82, 0, 8, 0, 0, 100, 0, 106, 0, 0},    {2002, 20, 0, 0, 0, 100, 0, 70, 0, 0},
    {2003, 0, 0, 2, 0, 100, 0, 90, 0, 0},   {2004, 0, 0, 0, 40, 100, 0, 130, 0, 0},
    {2006, 0, 0, 0, 40, 100, 0, 130, 0, 0}, {8, 10, 4, 1, 20, 100, 0, 60, 0, 0},
    {2011, 0, 0, 0, 0, 110, 0, 50, 0, 0},   {2012, 0, 0, 0, 0, 125, 0, 50, 0, 0},
    {2014, 0, 0, 0, 0, 101, 0, 50, 0, 0},   {2015, 0, 0, 0, 0, 100, 1, 50, 0, 0},
    {2018, 0, 0, 0, 0, 100, 100, 50, 0, 0}, {2019, 0, 0, 0, 0, 100, 200, 50, 0, 0},
    {83, 0, 0, 0, 0, 300, 200, 50, 0, 0},   {2013, 0, 0, 0, 0, 200, 0, 50, 0, 0},
    {2023, 0, 0, 0, 0, 200, 0, 50, 0, 0},   {3004, 5, 0, 0, 0, 100, 0, 55, 2, 1},
    {9, 0, 4, 0, 0, 100, 0, 50, 3, 1},      {3001, 0, 0, 0, 0, 100, 0, 50, 6, 1},
    {84, 5, 0, 0, 0, 100, 0, 55, 5, 1},     {65, 10, 0, 0, 0, 100, 0, 60, 7, 1},
    {3002, 0, 0, 0, 0, 100, 0, 50, 14, 1},  {58, 0, 0, 0, 0, 100, 0, 50, 14, 1},
    {3006, 0, 0, 0, 0, 100, 0, 50, 10, 1},  {3005, 0, 0, 0, 0, 100, 0, 50, 36, 1},
    {69, 0, 0, 0, 0, 100, 0, 50, 50, 1},    {3003, 0, 0, 0, 0, 100, 0, 50, 100, 1},
    {68, 0, 0, 0, 0, 100, 0, 50, 50, 1},    {64, 0, 0, 0, 0, 100, 0, 50, 70, 1},
    {71, 0, 0, 0, 0, 100, 0, 50, 60, 3},    {66, 0, 0, 0, 0, 100, 0, 50, 30, 1},
    {67, 0, 0, 0, 0, 100, 0, 50, 60, 1},    {7, 0, 0, 0, 0, 100, 0, 50, 300, 1},
    {16, 0, 0, 0, 0, 100, 0, 50, 400, 1},   {2022, 0, 0, 0, 0, 100, 0, 50, 0, 0},
    {2024, 0, 0, 0, 0, 100, 0, 50, 0, 0},   {2025, 0, 0, 0, 0, 100, 0, 50, 0, 0},
    {2026, 0, 0, 0, 0, 100, 0, 50, 0, 0},   {2045, 0, 0, 0, 0, 100, 0, 50, 0, 0},
    {5, 0, 0, 0, 0, 100, 0, 50, 0, 0},      {40, 0, 0, 0, 0, 100, 0, 50, 0, 0},
    {13, 0, 0, 0, 0, 100, 0, 50, 0, 0},     {38, 0, 0, 0, 0, 100, 0, 50, 0, 0},
    {6, 0, 0, 0, 0, 100, 0, 50, 0, 0},      {39, 0, 0, 0, 0, 100, 0, 50, 0, 0},
};

class CoefficientTest : public testing::TestWithParam<CoefficientCase> {};

// With a single thing in the counts, a wrong coefficient shows up in its own row and cannot be
// hidden by another thing's share.
TEST_P(CoefficientTest, OneThingAloneGivesItsExactTotals) {
    const CoefficientCase& c = GetParam();
    const AnalyzerSettings settings;
    ThingCounts counts{};
    const auto kind = doomTable().kindOf(c.type);
    // An assertion that ends the test, because the next line uses kind as an index and kNoKind
    // stands for no slot.
    ASSERT_NE(kind, kNoKind);
    counts[kind] = 1;
    const MapTotals totals = computeMapTotals(counts, doomTable(), settings, 1, false);
    EXPECT_EQ(totals.bullets, c.bullets);
    EXPECT_EQ(totals.shells, c.shells);
    EXPECT_EQ(totals.rockets, c.rockets);
    EXPECT_EQ(totals.cells, c.cells);
    EXPECT_EQ(totals.health, c.health);
    EXPECT_EQ(totals.armor, c.armor);
    EXPECT_EQ(totals.ammoDamage, c.ammoDamage);
    EXPECT_EQ(totals.monsterStrength, c.strength);
    EXPECT_EQ(totals.monsterCount, c.monsters);
}

INSTANTIATE_TEST_SUITE_P(EveryCountedType, CoefficientTest, testing::ValuesIn(kCoefficients),
                         [](const testing::TestParamInfo<CoefficientCase>& info) {
                             // The type number makes the name, for example "type2048", so a type
                             // may have just one row in kCoefficients.
                             return "type" + std::to_string(info.param.type);
                         });

// ---- ratio text ----

struct RatioCase {
    double value;
    std::string text;
};

class RatioTest : public testing::TestWithParam<RatioCase> {};

// The value is rounded to five decimals, but also to eleven significant digits, whichever cuts
// sooner; the places after that are filled with zeros.
TEST_P(RatioTest, FormatsFixedPointWithFiveDecimals) { EXPECT_EQ(formatRatio(GetParam().value), GetParam().text); }

// Ties move away from zero: 1/64 is exactly 0.015625 and reads 0.01563, and -1/64 reads -0.01563,
// where rounding to even would end in 2. 4000000/3 has seven digits before the point, so four
// decimals use up the eleven digits and the fifth is 0. A tiny negative value keeps its sign as
// -0.00000, yet negative zero reads 0.00000. The ldexp value is an integer below 2 to the 53rd
// times a power of two, so the double holds it exactly.
INSTANTIATE_TEST_SUITE_P(
    Examples, RatioTest,
    testing::Values(RatioCase{1.0 / 64, "0.01563"}, RatioCase{5.0 / 64, "0.07813"}, RatioCase{1.0 / 3, "0.33333"},
                    RatioCase{4000000.0 / 3, "1333333.33330"}, RatioCase{0.0, "0.00000"}, RatioCase{2.5, "2.50000"},
                    RatioCase{2.0 / 3, "0.66667"}, RatioCase{0.05, "0.05000"}, RatioCase{0.0000049, "0.00000"},
                    RatioCase{0.9999995, "1.00000"}, RatioCase{0.000005, "0.00001"}, RatioCase{-0.0000001, "-0.00000"},
                    RatioCase{2147483647.0, "2147483647.00000"}, RatioCase{-2147483648.0, "-2147483648.00000"},
                    RatioCase{0.03, "0.03000"}, RatioCase{8.0 / 70, "0.11429"}, RatioCase{-1.0 / 64, "-0.01563"},
                    RatioCase{9.999995, "10.00000"}, RatioCase{99999.999995, "100000.00000"},
                    RatioCase{123456.123456, "123456.12346"}, RatioCase{0.0000051, "0.00001"},
                    RatioCase{-0.0, "0.00000"}, RatioCase{kInfinity, "infinite"}, RatioCase{-kInfinity, "-infinite"},
                    // Exactly 5216933986149999999999999668...e33: rounded to 25
                    // digits it reads ...1500..., which would round the 11th
                    // digit up; the exact expansion keeps it.
                    RatioCase{std::ldexp(4524968929197834.0, 60), "5216933986100000000000000000000000.00000"}));

// ---- tally ----

// The 54 counted thing types and their kinds.
const std::vector<std::pair<uint16_t, ThingKind>> kCountedTypes = {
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

// One THINGS lump of a DOOM-format map tallied for the text report; its
// find-item lines are the text document's.
struct TallyRun {
    // Holds both the input file and the text written to standard output, which lines() reads after
    // the constructor has ended.
    MemoryFileSystem fs;
    ThingCounts table{};
    // Stays 0 when tallyMap throws, since it is assigned from the result.
    int32_t thingCount = 0;
    // The number of the RuntimeError that tallyMap threw, or 0 if it returned.
    int error = 0;

    // Runs the whole tally once, and the tests then read the members. The size is what the
    // directory entry claims; it may differ from the bytes in the lump, and without one the two
    // agree.
    TallyRun(const Bytes& lump, const AnalyzerSettings& settings, std::optional<int32_t> size = std::nullopt) {
        Bytes bytes(12, 0);  // stands in for a header in front of the lump
        bytes.insert(bytes.end(), lump.begin(), lump.end());
        fs.addFile("f", bytes);
        std::unique_ptr<wad::InputFile> input;
        fs.openInput("f", input);
        // The file takes over the opened input, so input is empty from here on.
        wad::WadFile file(std::move(input));
        // A value no test expects. If the tally fails, the table keeps 99 everywhere, so a check
        // for zeros cannot pass just because the table was never filled.
        table.fill(99);
        wad::MapDescription map;
        map.name = "MAP01";
        // Must equal the length of the padding above, so that the first record read is the lump's
        // first.
        map.entry.filePos = 12;
        map.entry.size = size.value_or(static_cast<int32_t>(lump.size()));
        wad::ReportOutput out(fs);
        const auto document = makeTextDocument(out, settings, doomTable());
        // Has to come before the tally: it starts the map's section, whose heading and empty line
        // lines() skips.
        document->beginMap({"f.wad", "F.WAD", "F.PK3"}, {map.name, {}, map.format, map.archiveEntry});
        try {
            const MapTally tally = tallyMap(file, map, settings, SkillSet::Report, false, *document, doomColumns());
            thingCount = tally.records;
            // The report's counts are taken from the first element of skills.
            table = tally.skills[0].counts;
            out.finish();
        } catch (const wad::RuntimeError& e) {
            error = e.errorNumber();
            // The output is finished on the failing path too, so that a test can check the lines
            // written before the error.
            out.finish();
        }
    }
    // The lines after the map's heading and its empty line.
    std::vector<std::string> lines() const {
        std::vector<std::string> all = splitLines(fs.standardOutputText());
        // Needs at least the two lines of the heading; with nothing found after them the result is
        // empty, which FindTest relies on.
        return {all.begin() + 2, all.end()};
    }
};

struct FilterCase {
    bool allSkills;
    bool netgameThings;
    // Bit 4 marks the UV/NM skill and bit 16 a thing for multiplayer games only, so 20 has both
    // and 7 has the three skill bits without the multiplayer one.
    uint16_t flags;
    bool counted;
};

class FilterTest : public testing::TestWithParam<FilterCase> {};

// Checks the rule twice, first by the filter function itself and then by a lump with one imp, so
// that the tally is shown to apply the same filter.
TEST_P(FilterTest, CountsByTheSkillAndMultiplayerBits) {
    const FilterCase& c = GetParam();
    AnalyzerSettings settings;
    settings.allSkills = c.allSkills;
    settings.netgameThings = c.netgameThings;
    EXPECT_EQ(countsBinaryThing(wad::MapFormat::Doom, reportFilter(settings), c.flags), c.counted);
    const TallyRun run(thingsLump({{0, 0, 0, 3001, c.flags}}), settings);
    EXPECT_EQ(run.table[Imps], c.counted ? 1 : 0);
}

// The two settings each lift one condition. With neither, 4 counts, while 3 lacks the skill bit
// and 20 has the multiplayer bit. allSkills lets 0 through but not 20; netgameThings lets 20
// through but not 16, which still lacks the skill bit. 0xFFEF is every bit except 16, so it shows
// that the other high bits are ignored.
INSTANTIATE_TEST_SUITE_P(Flags, FilterTest,
                         testing::Values(FilterCase{false, false, 7, true}, FilterCase{false, false, 4, true},
                                         FilterCase{false, false, 0, false}, FilterCase{false, false, 1, false},
                                         FilterCase{false, false, 2, false}, FilterCase{false, false, 3, false},
                                         FilterCase{false, false, 20, false}, FilterCase{false, false, 0xFFEF, true},
                                         FilterCase{true, false, 0, true}, FilterCase{true, false, 20, false},
                                         FilterCase{false, true, 20, true}, FilterCase{false, true, 16, false},
                                         FilterCase{true, true, 0, true}, FilterCase{true, true, 16, true},
                                         FilterCase{true, true, 0xFFFF, true}));

// The type at index i occurs i + 1 times, 1485 records in all. Since no two types have the same
// count, two swapped slots would be noticed, which one thing of each type would not show.
TEST(Tally, EachCountedTypeFillsItsOwnSlot) {
    const auto& types = kCountedTypes;
    // Stops the test if a type is added to or dropped from the list without this number being
    // changed.
    ASSERT_EQ(types.size(), 54u);
    std::vector<Thing> things;
    for (size_t i = 0; i < types.size(); ++i)
        for (size_t n = 0; n <= i; ++n) things.push_back({0, 0, 0, types[i].first, 7});
    const TallyRun run(thingsLump(things), AnalyzerSettings{});
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(doomTable().kindOf(types[i].first), static_cast<uint8_t>(types[i].second));
        EXPECT_EQ(run.table[types[i].second], static_cast<int32_t>(i + 1)) << "type " << types[i].first;
        EXPECT_EQ(doomTable().find(types[i].first)->kind, static_cast<uint8_t>(types[i].second));
    }
    EXPECT_EQ(doomTable().kindOf(1), kNoKind);
    EXPECT_EQ(doomTable().kindOf(0), kNoKind);
    EXPECT_EQ(doomTable().kindOf(65535), kNoKind);
    // This is 68537, whose low 16 bits are 3001. A lookup that cut the number to 16 bits would
    // take it for an imp.
    EXPECT_EQ(doomTable().kindOf(65536 + 3001), kNoKind);
}

// Each counted type alone, with its flags: under the default settings a
// thing absent on UV/NM (flags 0) or only in multiplayer games (flags 20)
// leaves the table all zero; with /S and /N every thing counts exactly once.
TEST(Tally, TheFilterAppliesToEveryCountedType) {
    // Both filter conditions are lifted, so the same records that vanish under the defaults must
    // be counted.
    AnalyzerSettings everything;
    everything.allSkills = true;
    everything.netgameThings = true;
    for (const auto& [type, slot] : kCountedTypes) {
        // Adds the type to the message of a failure inside the loop, where the checks alone would
        // not tell which type it was.
        SCOPED_TRACE("type " + std::to_string(type));
        for (const uint16_t flags : {0, 20}) {
            const TallyRun run(thingsLump({{0, 0, 0, type, flags}}), AnalyzerSettings{});
            // The zeros also show that the tally finished, as the table would otherwise still hold
            // 99.
            for (const int32_t v : run.table) EXPECT_EQ(v, 0);
            const TallyRun all(thingsLump({{0, 0, 0, type, flags}}), everything);
            // Compares the whole table, so a thing that is counted in a second slot as well fails
            // here.
            for (size_t i = 0; i < kThingKindCount; ++i) EXPECT_EQ(all.table[i], i == size_t(slot) ? 1 : 0) << i;
        }
    }
}

TEST(Tally, AnUnknownTypeChangesNoSlot) {
    // The last type is 35769, which is 3001 with the top bit set. It would become an imp if that
    // bit were dropped on the way to the lookup.
    const TallyRun run(thingsLump({{0, 0, 0, 1, 7}, {0, 0, 0, 0xFFFF, 7}, {0, 0, 0, 3001 + 65536 / 2, 7}}),
                       AnalyzerSettings{});
    // Records are counted whether or not their type is known and whether or not they pass the
    // filter.
    EXPECT_EQ(run.thingCount, 3);
    for (int32_t v : run.table) EXPECT_EQ(v, 0);
}

struct SizeCase {
    // The size written in the directory entry, in bytes; it is signed, so negative values are
    // tried as well.
    int32_t size;
    int32_t thingCount;
    // False where no record is read. It is needed for negative sizes, where thingCount is below
    // zero but the slot must be 0.
    bool reads;
};

class ThingCountTest : public testing::TestWithParam<SizeCase> {};

// A record takes ten bytes, and the division drops the remainder towards zero: 25 gives 2, -5
// gives 0 and -25 gives -2.
TEST_P(ThingCountTest, IsTheSizeDividedByTen) {
    // Three imps in the file; the entry's size says how many are read.
    const TallyRun run(thingsLump({{0, 0, 0, 3001, 7}, {0, 0, 0, 3001, 7}, {0, 0, 0, 3001, 7}}), AnalyzerSettings{},
                       GetParam().size);
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.thingCount, GetParam().thingCount);
    EXPECT_EQ(run.table[Imps], GetParam().reads ? GetParam().thingCount : 0);
}

// INT32_MIN / 10 is -214748364. A negative count is reported as it is, but no record is read for
// it and no error is raised.
INSTANTIATE_TEST_SUITE_P(Sizes, ThingCountTest,
                         testing::Values(SizeCase{0, 0, false}, SizeCase{9, 0, false}, SizeCase{25, 2, true},
                                         SizeCase{30, 3, true}, SizeCase{-5, 0, false}, SizeCase{-25, -2, false},
                                         SizeCase{INT32_MIN, -214748364, false}));

TEST(Tally, ALumpPastTheEndFailsAtTheFirstIncompleteRecord) {
    AnalyzerSettings settings;
    settings.findItemType = 3001;
    // 25 bytes are two whole records, and the five left over are not read, so it does not matter
    // that the file ends after 20.
    const TallyRun run(thingsLump({{1, 2, 0, 3001, 7}, {3, 4, 0, 3001, 7}}), settings, 25);
    EXPECT_EQ(run.error, 0);
    // 30 bytes claim a third record that starts just where the file ends, so reading it raises
    // error 100.
    const TallyRun cut(thingsLump({{1, 2, 0, 3001, 7}, {3, 4, 0, 3001, 7}}), settings, 30);
    EXPECT_EQ(cut.error, 100);
    // The two find lines are there although the tally failed, so they are written while the
    // records are read and not after the last one.
    EXPECT_EQ(cut.lines(), (std::vector<std::string>{"Found item 3001 as #0 at X: 1 Y: 2", "",
                                                     "Found item 3001 as #1 at X: 3 Y: 4", ""}));
    // Claims 214748364 records where the file has one, and must end with the same error as soon as
    // the data runs out.
    const TallyRun huge(thingsLump({{1, 2, 0, 3001, 7}}), settings, INT32_MAX);
    EXPECT_EQ(huge.error, 100);
}

// The number after # is the record's index in the lump, not a count of matches, so the second find
// is #5.
TEST(Tally, FindsEveryRecordOfTheTypeWhateverItsFlags) {
    AnalyzerSettings settings;
    settings.findItemType = 3004;
    std::vector<Thing> things(6, Thing{0, 0, 0, 3001, 7});
    things[0] = {-10, -20, 0, 3004, 7};
    // The flags 23 include the multiplayer bit 16, so this trooper is found but not counted. Its
    // coordinates are the two ends of the signed 16-bit range.
    things[5] = {-32768, 32767, 0, 3004, 23};
    const TallyRun run(thingsLump(things), settings);
    EXPECT_EQ(run.lines(), (std::vector<std::string>{"Found item 3004 as #0 at X: -10 Y: -20", "",
                                                     "Found item 3004 as #5 at X: -32768 Y: 32767", ""}));
    // Two troopers were found, but only record 0 passes the filter.
    EXPECT_EQ(run.table[Troopers], 1);
}

struct FindCase {
    int32_t findItemType;
    uint16_t type;
    bool found;
};

class FindTest : public testing::TestWithParam<FindCase> {};

// The lump stores the type without a sign, so a value from 32768 up turns negative in this
// comparison: 35769 becomes -29767 and does not match 3001.
TEST_P(FindTest, ComparesTheTypeAsASigned16BitValue) {
    AnalyzerSettings settings;
    settings.findItemType = GetParam().findItemType;
    // The flags are 0, so the default filter would reject this thing; the search has to find it
    // all the same.
    const TallyRun run(thingsLump({{5, 6, 0, GetParam().type, 0}}), settings);
    EXPECT_EQ(!run.lines().empty(), GetParam().found);
}

// A search for -1 finds nothing, even though 65535 is -1 as a signed value. 0 is a real search
// that matches type 0, but neither 32768 nor 65535.
INSTANTIATE_TEST_SUITE_P(Types, FindTest,
                         testing::Values(FindCase{-1, 65535, false}, FindCase{0, 0, true}, FindCase{0, 32768, false},
                                         FindCase{0, 65535, false}, FindCase{4999, 4999, true},
                                         FindCase{3001, 3001 + 32768, false}, FindCase{3001, 3001 + 65536 / 2, false},
                                         FindCase{1, 1, true}));

// Two lumps go through the same file object and the same document, as two maps of one file would,
// so anything kept between the calls would show in the second result.
TEST(Tally, NothingCarriesOverToTheNextLump) {
    MemoryFileSystem fs;
    // Two records of ten bytes each, so the second lump starts at offset 20.
    Bytes bytes = thingsLump({{0, 0, 0, 3001, 7}, {0, 0, 0, 3001, 7}});
    const Bytes second = thingsLump({{0, 0, 0, 9, 7}});
    bytes.insert(bytes.end(), second.begin(), second.end());
    fs.addFile("f", bytes);
    std::unique_ptr<wad::InputFile> input;
    fs.openInput("f", input);
    wad::WadFile file(std::move(input));
    wad::ReportOutput out(fs);
    AnalyzerSettings settings;
    const auto document = makeTextDocument(out, settings, doomTable());
    wad::MapDescription map;
    // Offset first, then size: 20 bytes from the start, which are the two imps.
    map.entry = {0, 20, {}};
    const MapTally first = tallyMap(file, map, settings, SkillSet::Report, false, *document, doomColumns());
    EXPECT_EQ(first.skills[0].counts[Imps], 2);
    // The ten bytes after them, which are the one sergeant.
    map.entry = {20, 10, {}};
    const MapTally again = tallyMap(file, map, settings, SkillSet::Report, false, *document, doomColumns());
    // The imps of the first lump must be gone, and the sergeant must be counted once.
    EXPECT_EQ(again.skills[0].counts[Imps], 0);
    EXPECT_EQ(again.skills[0].counts[Sergeants], 1);
    // The starting health is added afresh for each tally; had it built up, this would be 200.
    EXPECT_EQ(again.skills[0].totals.health, 100);
}

}  // namespace
