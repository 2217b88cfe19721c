/*
 * Turns the command line's switches into settings and shapes names for display. parseSwitches goes
 * through the arguments in order, so a later switch overrides an earlier one, and a number or rule
 * name it cannot use leaves its setting as it was. Numeric values all go through parseNumber, some
 * of them by way of lowByteInRange, which looks at the low byte alone. Only a redirect that
 * reports failure ends the parsing early.
 */
#include "korva/Settings.h"

#include "frame/TextEscape.h"
#include "platform/Ascii.h"

namespace korva {

using wad::asciiUpper;
using wad::hexDigitValue;

// Takes leading blanks, one optional sign, then decimal digits or "$" and hex digits. The whole
// text must fit this form, so "12 " with a trailing blank is no number.
std::optional<int32_t> parseNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;

    uint32_t bits = 0;
    if (text[i] == '$') {
        ++i;
        if (i == text.size()) return std::nullopt;
        int significant = 0;
        for (; i < text.size(); ++i) {
            const int digit = hexDigitValue(text[i]);
            if (digit < 0) return std::nullopt;
            // Leading zeros are not counted: "$0000000001" is 1, while nine digits from the first
            // nonzero one on are refused. Eight fill all 32 bits, so "$FFFFFFFF" is accepted and
            // comes out as -1.
            if (significant > 0 || digit != 0) ++significant;
            if (significant > 8) return std::nullopt;
            bits = bits << 4 | static_cast<uint32_t>(digit);
        }
    } else {
        // The magnitude may reach 2^31 only when it is negated.
        const uint64_t limit = negative ? 2147483648u : 2147483647u;
        uint64_t magnitude = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
            // Testing after each digit keeps the 64-bit magnitude from wrapping, however long the
            // text is.
            if (magnitude > limit) return std::nullopt;
        }
        bits = static_cast<uint32_t>(magnitude);
    }
    // Negating unsigned avoids signed overflow: for "-2147483648" the bits 0x80000000 negate to
    // themselves, which is the lowest int32_t.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

namespace {

// /D and /P test and keep only the low 8 bits of a valid number.
std::optional<uint8_t> lowByteInRange(std::string_view value, uint8_t lowest, uint8_t highest) {
    const auto number = parseNumber(value);
    if (!number) return std::nullopt;
    // The range is tested on the low byte, not the number: 257 passes as 1, and so does -255,
    // whose bits are 0xFFFFFF01.
    const auto low = static_cast<uint8_t>(static_cast<uint32_t>(*number) & 0xFFu);
    if (low < lowest || low > highest) return std::nullopt;
    return low;
}

}  // namespace

// The same test as /L makes in parseSwitches; keep the two ranges alike.
bool namesSkillLevel(std::string_view value) { return lowByteInRange(value, 1, 5).has_value(); }

bool parseSwitches(const std::vector<std::string>& switches, AnalyzerSettings& settings,
                   const RedirectReport& redirect) {
    for (const std::string& argument : switches) {
        // Arguments that do not start with "/" and a lone "/" are passed over without an error.
        if (argument.size() < 2 || argument[0] != '/') continue;
        const char letter = asciiUpper(argument[1]);
        const std::string value = argument.substr(2);
        switch (letter) {
            // Switches that take no value ignore whatever follows their letter.
            case 'S': settings.allSkills = true; break;
            case 'A': settings.ammoFromMonsters = false; break;
            case 'N': settings.netgameThings = true; break;
            case 'I': settings.startupHealthAmmo = false; break;
            case 'M': settings.mapFilter = value; break;
            case 'U': break;  // accepted; changes nothing
            case 'T': settings.showTallies = true; break;
            case 'X': settings.patchFile = value; break;
            case 'C':
                if (const auto rule = secrets::ruleNamed(value)) settings.rule = *rule;
                break;
            case 'O': break;  // the output form, read before anything else (documentForms)
            case 'P':
                if (const auto low = lowByteInRange(value, 0, 50)) settings.painElementalSouls = *low;
                break;
            case 'D':
                if (const auto low = lowByteInRange(value, 1, 5)) settings.detailLevel = *low;
                break;
            case 'L':
                if (const auto low = lowByteInRange(value, 1, 5)) settings.skillLevel = *low;
                break;
            case 'F':
                // Here the whole number is tested, not its low byte, so 5000 and -1 are both
                // ignored.
                if (const auto number = parseNumber(value); number && *number >= 0 && *number <= 4999)
                    settings.findItemType = *number;
                break;
            case 'R':
                // The redirect happens at once, in its turn. On failure the settings made so far
                // stay, and the switches after it are not read.
                if (!redirect(value)) return false;
                break;
            default: break;
        }
    }
    return true;
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = asciiUpper(c);
    return result;
}

// An argument that ends in a separator gives an empty part.
std::string_view lastNamePart(std::string_view argument) {
    const size_t separator = argument.find_last_of("\\:/");
    return separator == std::string_view::npos ? argument : argument.substr(separator + 1);
}

std::string makeDisplayName(std::string_view wadArgument, std::string_view extension) {
    std::string_view name = lastNamePart(wadArgument);
    name = name.substr(0, name.find('.'));
    size_t cut = 0;
    // Counts characters but advances by bytes, so a multi-byte character is not split at the cut.
    // "adventures.wad" with the extension ".WAD" gives "ADVENTUR.WAD"; the extension is appended
    // as passed, not upper-cased here.
    for (int characters = 0; characters < 8 && cut < name.size(); ++characters)
        cut += wad::utf8SequenceLength(name.substr(cut));
    return upperCase(name.substr(0, cut)) + std::string(extension);
}

}  // namespace korva
