#include "korva/Report.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>

#include "frame/MapTitles.h"
#include "frame/WalkLines.h"

namespace korva {

std::string formatRatio(double value) {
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
    const double magnitude = std::fabs(value);
    auto printed = std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 24);
    // exact is d.dddd...e±XX: digit i (from 0) stands at exact[i + 1] for i >= 1.
    if (std::string_view(exact + 13, 13).find_first_not_of('0') == std::string_view::npos)
        printed = std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 780);
    const std::string_view text(exact, static_cast<size_t>(printed.ptr - exact));

    char digits[12];
    size_t taken = 0;
    size_t at = 0;
    for (; at < text.size() && text[at] != 'e'; ++at) {
        if (text[at] != '.' && taken < sizeof digits) digits[taken++] = text[at];
    }
    int exponent = 0;
    std::from_chars(text.data() + at + 1 + (text[at + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);

    // Keep every digit down to the fifth decimal, at most 11.
    int kept = exponent + 6;
    if (kept > 11) kept = 11;
    if (kept < 0) {
        kept = 0;
    } else if (digits[kept] >= '5') {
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

void writeCountLine(wad::ReportOutput& out, std::string_view label, int32_t count) {
    if (count <= 0) return;
    out.write(label);
    out.write(":");
    out.write(std::string(23 - label.size(), ' '));
    out.write(count);
    out.endLine();
}

namespace {

// A count line: the kind's label in the thing table, unless the row has
// one of its own.
struct CountRow {
    constexpr CountRow(ThingKind k) : kind(k) {}
    constexpr CountRow(ThingKind k, std::string_view own) : kind(k), label(own) {}
    ThingKind kind;
    std::string_view label;
};

struct SubBlock {
    std::string_view heading;
    std::span<const CountRow> rows;
};

constexpr CountRow kMonsterCounts[] = {
    {Troopers},    {Sergeants}, {SsSoldiers}, {Imps},         {HeavyWeaponDudes}, {LostSouls},
    {Demons},      {Spectres},  {Revenants},  {Cacodemons},   {PainElementals},   {Arachnotrons},
    {HellKnights}, {Mancubi},   {ArchViles},  {BaronsOfHell}, {Spiderdemons},     {Cyberdemons},
};

constexpr CountRow kWeapons[] = {
    {Chainsaws}, {BerserkPacks}, {Shotguns}, {SuperShotguns}, {Chainguns}, {RocketLaunchers}, {PlasmaGuns}, {Bfg9000s},
};

constexpr CountRow kMiscellaneousItems[] = {
    {Invulnerabilities}, {PartialInvisibilities}, {RadiationSuits}, {ComputerMaps}, {LightVisors},
};

constexpr CountRow kKeys[] = {
    {BlueKeys}, {RedKeys}, {YellowKeys}, {BlueSkullkeys}, {RedSkullkeys}, {YellowSkullkeys},
};

constexpr CountRow kAmmoItems[] = {
    {BulletClips},   {BulletBoxes}, {FourShells},  {ShellBoxes},
    {SingleRockets}, {RocketBoxes}, {EnergyCells}, {EnergyPacks},
};

constexpr CountRow kHealthAndArmorItems[] = {
    {HealthPotions}, {Stimpaks},  {Medikits},    {BerserkPacks, "Berserk packs"}, {SoulSpheres}, {SpiritualArmor},
    {GreenArmor},    {BlueArmor}, {Megaspheres},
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

struct ValueRow {
    std::string_view label;
    int32_t MapTotals::*value;
};

constexpr ValueRow kGameplayValues[] = {
    {"Total monster strength: ", &MapTotals::monsterStrength},
    {"Total ammo damage:      ", &MapTotals::ammoDamage},
    {"Total health:           ", &MapTotals::health},
    {"Total armor:            ", &MapTotals::armor},
};

constexpr ValueRow kAmmoValues[] = {
    {"Bullets:                ", &MapTotals::bullets},
    {"Shells:                 ", &MapTotals::shells},
    {"Rockets:                ", &MapTotals::rockets},
    {"Cells:                  ", &MapTotals::cells},
};

[[gnu::always_inline]] inline void writeValueLine(wad::ReportOutput& out, std::string_view label, int32_t value) {
    out.write(label);
    out.write(value);
    out.endLine();
}

[[gnu::always_inline]] inline void writeValueBlock(wad::ReportOutput& out, std::string_view heading,
                                                   std::span<const ValueRow> rows, const MapTotals& totals) {
    out.line(heading);
    for (const ValueRow& row : rows) writeValueLine(out, row.label, totals.*row.value);
    out.endLine();
}

void writeCountBlocks(wad::ReportOutput& out, std::span<const SubBlock> blocks, const SkillFigures& figures,
                      const ThingTable& table) {
    for (const SubBlock& block : blocks) {
        out.line(block.heading);
        for (const CountRow& row : block.rows) {
            // Most counts of a map are 0, and write no line.
            const int32_t count = shownCount(figures.counts, figures.totals, row.kind);
            if (count > 0) writeCountLine(out, row.label.empty() ? table.kind(row.kind).label : row.label, count);
        }
        out.endLine();
    }
}

// The text report as a document: after the lines of the walk's notes
// (runDocument's), each map's heading, its find-item lines and its report.
class TextDocument final : public KorvaDocument {
public:
    TextDocument(wad::ReportOutput& out, const AnalyzerSettings& settings, const ThingTable& things)
        : out_(out), settings_(settings), things_(things) {}

    MapNeeds needs() const override { return {SkillSet::Report, settings_.showTallies, false}; }

    void beginMap(const wad::RunFile& file, const wad::MapHead& map) override {
        wad::writeMapHeadingLine(out_, "Analyzing things for ", map.name, file.shownName(), map.entry);
        // Names are read only under /T.
        wad::writeTitleLines(out_, map.title, true);
        out_.endLine();
        if (settings_.findItemType >= 0) makeFindHead(settings_.findItemType);
    }

    // The find-item line and its empty line, built straight in the output.
    void found(uint32_t index, int32_t x, int32_t y) override {
        char* p = out_.beginLine();
        std::memcpy(p, findHead_.data(), findHead_.size());  // a constant size: a few moves; the line has room
        p += findHeadLength_;
        p = wad::putNumber(p, static_cast<int32_t>(index));
        p = wad::putText(p, " at X: ");
        p = wad::putNumber(p, x);
        p = wad::putText(p, " Y: ");
        p = wad::putNumber(p, y);
        p = wad::putLineEnd(p);
        out_.commitLine(wad::putLineEnd(p));
    }

    void endMap(const wad::RunFile&, const wad::MapValue<MapFigures>& map) override {
        if (map.valid()) {
            writeMapReport(out_, map.figures.skills.front(), settings_, things_);
            return;
        }
        out_.line(map.error);
        out_.endLine();
    }
    void endFile(const wad::RunFile&) override {}

private:
    // "Found item TYPE as #", the same on every line, made once.
    void makeFindHead(int32_t type) {
        char* p = findHead_.data();
        p = wad::putText(p, "Found item ");
        p = wad::putNumber(p, type);  // at most 11 bytes: 27 in all
        p = wad::putText(p, " as #");
        findHeadLength_ = static_cast<size_t>(p - findHead_.data());
    }

    wad::ReportOutput& out_;
    AnalyzerSettings settings_;
    const ThingTable& things_;
    std::array<char, 32> findHead_{};
    size_t findHeadLength_ = 0;
};

}  // namespace

void writeMapReport(wad::ReportOutput& out, const SkillFigures& figures, const AnalyzerSettings& settings,
                    const ThingTable& table) {
    const int level = settings.detailLevel;
    const MapTotals& totals = figures.totals;

    out.line("GENERAL MAP INFORMATION");
    writeValueLine(out, "Total number of things on the map:   ", totals.thingCount);
    writeValueLine(out, "Total number of monsters on the map: ", totals.monsterCount);
    if (settings.showTallies) {
        writeValueLine(out, "Kills counted:                       ", figures.kills);
        writeValueLine(out, "Items counted:                       ", figures.items);
        writeValueLine(out, "Secrets counted:                     ", figures.secrets);
    }
    out.endLine();

    if (level > 1) writeValueBlock(out, "GAMEPLAY MAP INFORMATION", kGameplayValues, totals);

    if (level > 2) {
        writeValueBlock(out, "AMMO COUNTS", kAmmoValues, totals);
        out.line("DIFFICULTY ANALYSIS");
        out.write("Hitpoints/Health ratio: ");
        out.line(formatRatio(totals.healthRatio));
        out.write("Hitpoints/Ammo ratio:   ");
        out.line(formatRatio(totals.ammoRatio));
        out.endLine();
    }

    if (level > 3) writeCountBlocks(out, kLevel4Blocks, figures, table);
    if (level > 4) writeCountBlocks(out, kLevel5Blocks, figures, table);
}

std::unique_ptr<KorvaDocument> makeTextDocument(wad::ReportOutput& out, const AnalyzerSettings& settings,
                                                const ThingTable& things) {
    return std::make_unique<TextDocument>(out, settings, things);
}

}  // namespace korva
