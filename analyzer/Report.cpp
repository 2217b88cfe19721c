/*
 * Prints the text report of one map and formats its two ratios. writeMapReport adds blocks as the
 * detail level rises, driven by constant tables that pair a label with a slot of the tally. It
 * only reads its input, so the table must already have been through computeMapStatistics, which
 * fills the total slots. Ratios go through formatRatio, which works on decimal digits and not on
 * the binary value, so that rounding follows the exact expansion.
 */
#include "Report.h"

#include <charconv>
#include <cmath>
#include <span>

namespace korva {

// Takes 12 digits and a decimal exponent, rounds the digit string by hand and lays it out around
// the point. For 2.0 / 3 the digits are all 6 and the exponent is -1, so 5 digits are kept; the
// sixth is a 6 and rounds the fifth up, giving 0.66667.
std::string formatRatio(double value) {
    // Infinities and NaN are answered first, since their printed form has no digits or exponent
    // for the code below to take apart.
    if (std::isinf(value)) return value < 0 ? "-infinite" : "infinite";
    if (std::isnan(value)) return "undefined";
    // Zero (of either sign) is the common ratio of a map without monsters.
    if (value == 0.0) return "0.00000";

    // The first 12 digits of the exact decimal expansion, cut off.  25
    // correctly rounded digits give them, unless the rounding carried into
    // the 12th digit, which leaves digits 13 to 25 all zero; then the exact
    // expansion is printed in full (a double has at most 767 significant
    // digits).
    char exact[800];
    // The sign is set aside and put back at the end, so a tiny negative value comes out as
    // -0.00000. The buffer fits the longest form: 780 decimals, the first digit, the point and an
    // exponent of up to five characters make 787.
    const double magnitude = std::fabs(value);
    auto printed = std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 24);
    // exact is d.dddd...e±XX: digit i (from 0) stands at exact[i + 1] for i >= 1.
    if (std::string_view(exact + 13, 13).find_first_not_of('0') == std::string_view::npos)
        printed = std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 780);
    const std::string_view text(exact, static_cast<size_t>(printed.ptr - exact));

    char digits[12];
    size_t taken = 0;
    size_t at = 0;
    // The loop goes on after 12 digits are taken, because it must also leave at on the e that
    // starts the exponent.
    for (; at < text.size() && text[at] != 'e'; ++at) {
        if (text[at] != '.' && taken < sizeof digits) digits[taken++] = text[at];
    }
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus sign, so a plus is stepped over.
    std::from_chars(text.data() + at + 1 + (text[at + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);

    // Keep every digit down to the fifth decimal, at most 11.
    int kept = exponent + 6;
    // digits[kept] is the digit that decides the rounding, so kept may not pass the last index,
    // 11. With an exponent of 6 this leaves four decimals, and the fifth is printed as 0.
    if (kept > 11) kept = 11;
    // Below 0.000001 even the rounding digit lies before the first significant one, so nothing is
    // kept and the result is zero. With kept at 0 the first digit still decides: 0.000006 becomes
    // 0.00001.
    if (kept < 0) {
        kept = 0;
    } else if (digits[kept] >= '5') {
        // The carry turns trailing nines into zeros until a digit can take it. For 9.999996 six
        // nines are kept and all turn to zero, so the digits become a single 1 with exponent 1,
        // printed as 10.00000.
        int i = kept - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // The carry ran out of the first digit: a single 1, one place up.
            digits[0] = '1';
            kept = 1;
            ++exponent;
        }
    }

    // Gives the digit for a power of ten. Places before the first digit or after the last kept one
    // are 0, which fills in the zeros of 0.05 as well as the dropped tail of a large number.
    auto digitAt = [&](int power) {
        const int index = exponent - power;
        return index >= 0 && index < kept ? digits[index] : '0';
    };
    std::string result;
    if (value < 0) result += '-';
    if (exponent < 0) {
        result += '0';
    } else {
        for (int power = exponent; power >= 0; --power) result += digitAt(power);
    }
    result += '.';
    for (int power = -1; power >= -5; --power) result += digitAt(power);
    return result;
}

void writeCountLine(wad::ReportOutput& out, std::string_view label, TallySlot slot, const TallyTable& table) {
    const int32_t count = table[slot];
    if (count <= 0) return;
    out.write(label);
    out.write(":");
    // A label may have at most 23 characters, because the subtraction is unsigned and would wrap.
    // The longest one in the tables below, Partial Invisibilities, has 22 and gets one blank.
    out.write(std::string(23 - label.size(), ' '));
    out.write(count);
    out.endLine();
}

namespace {

struct CountRow {
    std::string_view label;
    TallySlot slot;
};

// The span points into one of the constant row arrays, so the rows have to outlive the block.
struct SubBlock {
    std::string_view heading;
    std::span<const CountRow> rows;
};

// The order of the rows in these arrays is the order of the printed lines.
constexpr CountRow kMonsterCounts[] = {
    {"Troopers", Troopers},
    {"Sergeants", Sergeants},
    {"SS Soldiers", SsSoldiers},
    {"Imps", Imps},
    {"Heavy Weapon Dudes", HeavyWeaponDudes},
    {"Lost Souls", LostSouls},
    {"Demons", Demons},
    {"Spectres", Spectres},
    {"Revenants", Revenants},
    {"Cacodemons", Cacodemons},
    {"Pain Elementals", PainElementals},
    {"Arachnotrons", Arachnotrons},
    {"Hell Knights", HellKnights},
    {"Mancubi", Mancubi},
    {"Arch Viles", ArchViles},
    {"Barons of Hell", BaronsOfHell},
    {"Spiderdemons", Spiderdemons},
    {"Cyberdemons", Cyberdemons},
};

constexpr CountRow kWeapons[] = {
    {"Chainsaws", Chainsaws},          {"Berserk Packs", BerserkPacks}, {"Shotguns", Shotguns},
    {"Super Shotguns", SuperShotguns}, {"Chainguns", Chainguns},        {"Rocket Launchers", RocketLaunchers},
    {"Plasma Guns", PlasmaGuns},       {"BFG9000s", Bfg9000s},
};

constexpr CountRow kMiscellaneousItems[] = {
    {"Invulnerabilities", Invulnerabilities},
    {"Partial Invisibilities", PartialInvisibilities},
    {"Radiation Suits", RadiationSuits},
    {"Computer Maps", ComputerMaps},
    {"Light Visors", LightVisors},
};

constexpr CountRow kKeys[] = {
    {"Blue Keys", BlueKeys},           {"Red Keys", RedKeys},           {"Yellow Keys", YellowKeys},
    {"Blue Skullkeys", BlueSkullkeys}, {"Red Skullkeys", RedSkullkeys}, {"Yellow Skullkeys", YellowSkullkeys},
};

constexpr CountRow kAmmoItems[] = {
    {"Bullet Clips", BulletClips}, {"Bullet Boxes", BulletBoxes},     {"4 Shells", FourShells},
    {"Shell Boxes", ShellBoxes},   {"Single Rockets", SingleRockets}, {"Boxes of Rockets", RocketBoxes},
    {"Energy Cells", EnergyCells}, {"Energy Packs", EnergyPacks},
};

// Berserk packs appear here and among the weapons, so at level 5 the same count is printed twice.
constexpr CountRow kHealthAndArmorItems[] = {
    {"Health Potions", HealthPotions}, {"Stimpaks", Stimpaks},        {"Medikits", Medikits},
    {"Berserk packs", BerserkPacks},   {"Soul Spheres", SoulSpheres}, {"Spiritual Armor", SpiritualArmor},
    {"Green Armor", GreenArmor},       {"Blue Armor", BlueArmor},     {"Megaspheres", Megaspheres},
};

constexpr SubBlock kLevel4Blocks[] = {
    {"MONSTER COUNTS", kMonsterCounts},
    {"WEAPONS", kWeapons},
    {"MISCELLANEOUS ITEMS", kMiscellaneousItems},
    {"KEYS", kKeys},
};

constexpr SubBlock kLevel5Blocks[] = {
    {"VERY SPECIFIC AMMO ITEMS", kAmmoItems},
    {"VERY SPECIFIC HEALTH AND ARMOR ITEMS", kHealthAndArmorItems},
};

// Unlike a CountRow, the label carries its own colon and padding, and the line is printed for a
// value of 0 too.
struct ValueRow {
    std::string_view label;
    TallySlot slot;
};

constexpr ValueRow kGameplayValues[] = {
    {"Total monster strength: ", TotalMonsterStrength},
    {"Total ammo damage:      ", TotalAmmoDamage},
    {"Total health:           ", TotalHealth},
    {"Total armor:            ", TotalArmor},
};

constexpr ValueRow kAmmoValues[] = {
    {"Bullets:                ", TotalBullets},
    {"Shells:                 ", TotalShells},
    {"Rockets:                ", TotalRockets},
    {"Cells:                  ", TotalCells},
};

void writeValueLine(wad::ReportOutput& out, std::string_view label, int32_t value) {
    out.write(label);
    out.write(value);
    out.endLine();
}

void writeValueBlock(wad::ReportOutput& out, std::string_view heading, std::span<const ValueRow> rows,
                     const TallyTable& table) {
    out.line(heading);
    for (const ValueRow& row : rows) writeValueLine(out, row.label, table[row.slot]);
    out.endLine();
}

// The heading and the blank line are printed even when every count in the block is 0 and no row
// appears.
void writeCountBlocks(wad::ReportOutput& out, std::span<const SubBlock> blocks, const TallyTable& table) {
    for (const SubBlock& block : blocks) {
        out.line(block.heading);
        for (const CountRow& row : block.rows) writeCountLine(out, row.label, row.slot, table);
        out.endLine();
    }
}

}  // namespace

void writeMapReport(wad::ReportOutput& out, const TallyTable& table, const MapStatistics& statistics,
                    const AnalyzerSettings& settings) {
    // Levels are cumulative: level 1 prints the general block alone, and level 5 prints
    // everything.
    const int level = settings.detailLevel;

    out.line("GENERAL MAP INFORMATION");
    writeValueLine(out, "Total number of things on the map:   ", statistics.thingCount);
    writeValueLine(out, "Total number of monsters on the map: ", statistics.monsterCount);
    out.endLine();

    if (level > 1) writeValueBlock(out, "GAMEPLAY MAP INFORMATION", kGameplayValues, table);

    if (level > 2) {
        writeValueBlock(out, "AMMO COUNTS", kAmmoValues, table);
        out.line("DIFFICULTY ANALYSIS");
        out.write("Hitpoints/Health ratio: ");
        out.line(formatRatio(statistics.healthRatio));
        out.write("Hitpoints/Ammo ratio:   ");
        out.line(formatRatio(statistics.ammoRatio));
        out.endLine();
    }

    if (level > 3) writeCountBlocks(out, kLevel4Blocks, table);
    if (level > 4) writeCountBlocks(out, kLevel5Blocks, table);
}

}  // namespace korva
