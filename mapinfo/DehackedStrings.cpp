/*
 * Reads DEHACKED text in pieces and passes to kept_ the map names set in a [STRINGS] section and
 * the par times of a [PARS] section. read runs over bytes that cannot change the state and gives
 * the deciding byte to step, which sends it on by mode_. A finished head line goes to headLine,
 * which sets section_ or reads a par time; in a strings section an `=` starts a value instead,
 * gathered by value and delivered by commitValue. The state between bytes is in members, so a
 * piece may end in the middle of a word or a value. finish must follow the last piece, or a last
 * line without a line feed is lost.
 */
#include "mapinfo/DehackedStrings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/Ascii.h"

namespace wad::names {

namespace {

// The headings of the DEHACKED blocks; the BEX sections start with "[".
constexpr std::string_view kBlockNames[] = {"thing",  "frame", "pointer", "sound", "ammo",   "weapon",
                                            "sprite", "cheat", "misc",    "text",  "include"};

// The numbered map-name strings: HUSTR_1 to HUSTR_33 and the others.
struct NumberedStrings {
    // In upper case, as mapOfKey compares it with the key in upper case.
    std::string_view prefix;
    // The highest number taken, itself included: HUSTR_33 names MAP33, PHUSTR_33 names nothing.
    uint32_t last;
    Slot slot;
};
constexpr NumberedStrings kNumberedStrings[] = {
    {"HUSTR_", 33, Slot::Dehacked},
    {"PHUSTR_", 32, Slot::DehackedPlutoniaTnt},
    {"THUSTR_", 32, Slot::DehackedPlutoniaTnt},
};

// The range of the par times the ports keep: E1M1 to E4M9, MAP01 to MAP32.
constexpr int32_t kLastParEpisode = 4;
constexpr int32_t kLastParMission = 9;
constexpr int32_t kLastParMap = 32;

// Each number becomes one character, so both must be 0 to 9; the callers check the ranges first. 2
// and 7 give E2M7.
std::string episodeMap(int episode, int mission) {
    return std::string{'E', static_cast<char>('0' + episode), 'M', static_cast<char>('0' + mission)};
}

// Pads to two digits: 7 gives MAP07, 32 gives MAP32.
std::string numberedMap(uint32_t number) {
    std::string name = "MAP";
    if (number < 10) name += '0';
    return name + std::to_string(number);
}

struct StringMap {
    std::string map;
    Slot slot;
};

// The map a string's key names, if any.
std::optional<StringMap> mapOfKey(std::string_view key) {
    const std::string upper = upperName(key);
    // Tested before the numbered strings: HUSTR_E1M1 also starts with HUSTR_, and the loop below
    // would turn it down for its digits.
    if (upper.size() == 10 && upper.starts_with("HUSTR_E") && upper[7] >= '1' && upper[7] <= '4' && upper[8] == 'M' &&
        upper[9] >= '1' && upper[9] <= '9')
        return StringMap{episodeMap(upper[7] - '0', upper[9] - '0'), Slot::Dehacked};
    for (const NumberedStrings& strings : kNumberedStrings) {
        // No prefix in the table begins another, so a key fits one entry at most and a bad number
        // can end the search at once.
        if (!upper.starts_with(strings.prefix)) continue;
        const std::string_view digits = std::string_view(upper).substr(strings.prefix.size());
        // No sign, no leading zero: HUSTR_1, not HUSTR_01.
        if (digits.empty() || digits.size() > 2 || digits[0] == '0' ||
            !std::all_of(digits.begin(), digits.end(), isDigit))
            return std::nullopt;
        uint32_t number = 0;
        for (const char c : digits) number = number * 10 + static_cast<uint32_t>(c - '0');
        if (number > strings.last) return std::nullopt;
        return StringMap{numberedMap(number), strings.slot};
    }
    return std::nullopt;
}

// A number as C's %i reads one: blanks, an optional sign, then 0x
// hexadecimal, 0 octal or decimal digits, wrapping modulo 2^32; none when
// no digit follows.  The text read is removed from text.
std::optional<int32_t> scanNumber(std::string_view& text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t base = 10;
    if (i < text.size() && text[i] == '0') {
        base = 8;
        // The x counts only with a hex digit behind it: 0x1F is 31, while 0xg reads as the octal 0
        // and leaves "xg" in the text. Without the x the leading 0 stays to be read as a digit, so
        // a lone 0 is a number.
        if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && hexDigitValue(text[i + 2]) >= 0) {
            base = 16;
            i += 2;
        }
    }
    uint32_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const int digit = hexDigitValue(text[i]);
        // A digit too large for the base ends the number: 09 gives 0 and leaves the 9.
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) break;
        value = value * base + static_cast<uint32_t>(digit);
    }
    // Text is left as it was here, even when blanks or a sign were passed.
    if (digits == 0) return std::nullopt;
    text.remove_prefix(i);
    // Negated while unsigned, where wrapping is defined: -1 becomes 4294967295, then -1 as a
    // signed number.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Text's first word, up to a blank.
std::string_view firstWord(std::string_view text) {
    const auto blank = std::find_if(text.begin(), text.end(), isBlank);
    return text.substr(0, static_cast<size_t>(blank - text.begin()));
}

bool startsLower(std::string_view text, std::string_view lowerPrefix) {
    return text.size() >= lowerPrefix.size() && sameLowerName(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

}  // namespace

void DehackedStrings::read(std::span<const uint8_t> bytes) {
    const char* at = reinterpret_cast<const char*>(bytes.data());
    const char* const end = at + bytes.size();
    while (at < end) {
        // The contents of a text block are passed by count, whatever they hold, so a line in them
        // that looks like a heading has no effect. The count carries over to the next piece.
        if (textLeft_ > 0) {
            const auto passed = static_cast<size_t>(std::min<uint64_t>(textLeft_, static_cast<size_t>(end - at)));
            textLeft_ -= passed;
            at += passed;
            continue;
        }
        const char* lineEnd = nullptr;
        switch (mode_) {
            case Mode::Skip:
                // A comment or a line read past: straight to its end.
                at = std::find(at, end, '\n');
                break;
            case Mode::Head: {
                // The bytes up to the line end, or to the `=` of a string.
                const char* stop = section_ == Section::Strings
                                       ? std::find_if(at, end, [](char c) { return c == '\n' || c == '='; })
                                       : std::find(at, end, '\n');
                const size_t room = kHeadBytes - head_.size();
                // Too long for a head: the line is dropped whole. Nothing is consumed here, so
                // Skip finds the line end from the same place.
                if (static_cast<size_t>(stop - at) > room) {
                    mode_ = Mode::Skip;
                    continue;
                }
                head_.append(at, stop);
                at = stop;
                break;
            }
            case Mode::Value:
                // Before the first byte that is not blank, step takes the bytes singly, as value
                // drops the leading blanks.
                if (!started_) break;
                if (keep_) {
                    // A run of the value's own bytes, up to a blank or a `\`.
                    const char* stop = std::find_if(at, end, [](char c) { return isBlank(c) || c == '\\'; });
                    if (stop == at) break;
                    // The first byte goes through value, which settles a held `\` and writes the
                    // blanks waiting before it. After that nothing is pending, and the rest of the
                    // run can be added directly.
                    value(*at);
                    value_.add(std::string_view(at + 1, static_cast<size_t>(stop - at - 1)));
                    at = stop;
                    continue;
                }
                // A value not kept: only whether its line ends in `\` matters.
                lineEnd = std::find(at, end, '\n');
                // Backwards to the last byte that is not blank. When this part of the line is all
                // blanks, held_ keeps what an earlier piece found.
                for (const char* last = lineEnd; last > at;) {
                    const char c = *--last;
                    if (isBlank(c)) continue;
                    held_ = c == '\\';
                    break;
                }
                at = lineEnd;
                break;
            case Mode::LineStart: break;
        }
        if (at < end) step(*at++);
    }
}

void DehackedStrings::step(char c) {
    switch (mode_) {
        case Mode::LineStart:
            // A comment between the lines of a continued value does not end it: continuing_ stays
            // set while the comment is skipped.
            if (c == '#') {
                mode_ = Mode::Skip;
            } else if (continuing_) {
                mode_ = Mode::Value;
                // The leading blanks of a continuation line are dropped too. An empty one ends the
                // value, since held_ is false at its line end.
                started_ = false;
                value(c);
            } else {
                mode_ = Mode::Head;
                head_.clear();
                head(c);
            }
            return;
        case Mode::Head: head(c); return;
        case Mode::Skip:
            if (c == '\n') mode_ = Mode::LineStart;
            return;
        case Mode::Value: value(c); return;
    }
}

void DehackedStrings::head(char c) {
    if (c == '\n') {
        mode_ = Mode::LineStart;
        headLine();
    } else if (c == '=' && section_ == Section::Strings) {
        startValue(trimmed(head_));
    } else if (head_.size() == kHeadBytes) {
        mode_ = Mode::Skip;
    } else {
        head_.push_back(c);
    }
}

void DehackedStrings::headLine() {
    const std::string_view line = trimmed(head_);
    if (line.empty()) return;
    if (line.front() == '[') {
        section_ = startsLower(line, "[strings]") ? Section::Strings
                   : startsLower(line, "[pars]")  ? Section::Pars
                                                  : Section::Other;
        return;
    }
    const std::string_view word = firstWord(line);
    // The whole first word must match. A block heading ends a strings or pars section, though in a
    // strings section a line with an `=` has gone to startValue before this.
    if (std::any_of(std::begin(kBlockNames), std::end(kBlockNames),
                    [&](std::string_view name) { return sameLowerName(word, name); })) {
        section_ = Section::Other;
        if (sameLowerName(word, "text")) {
            // Its contents follow the line end: from-length plus to-length bytes.
            std::string_view rest = line.substr(word.size());
            // scanNumber removes what it reads, so the second call finds the second length; a
            // missing one counts as 0. "Text 12 20" passes 32 bytes. The sum is taken in 64 bits,
            // as two 32-bit lengths can exceed 32.
            const uint32_t from = static_cast<uint32_t>(scanNumber(rest).value_or(0));
            const uint32_t to = static_cast<uint32_t>(scanNumber(rest).value_or(0));
            textLeft_ = uint64_t{from} + to;
        }
        return;
    }
    if (section_ == Section::Pars) parLine(line);
}

void DehackedStrings::parLine(std::string_view line) {
    if (!startsLower(line, "par")) return;
    line.remove_prefix(3);
    std::array<int32_t, 3> numbers{};
    size_t count = 0;
    while (count < numbers.size()) {
        const std::optional<int32_t> number = scanNumber(line);
        if (!number) break;
        numbers[count++] = *number;
    }
    // The count of numbers chooses the form: "par 1 3 120" sets E1M3 to 120, "par 7 90" sets MAP07
    // to 90. Three numbers out of range are ignored, not tried as the shorter form.
    if (count == 3) {
        const int32_t episode = numbers[0];
        const int32_t mission = numbers[1];
        if (episode >= 1 && episode <= kLastParEpisode && mission >= 1 && mission <= kLastParMission)
            kept_.par(Slot::Dehacked, episodeMap(episode, mission), numbers[2]);
    } else if (count == 2) {
        if (numbers[0] >= 1 && numbers[0] <= kLastParMap)
            kept_.par(Slot::Dehacked, numberedMap(static_cast<uint32_t>(numbers[0])), numbers[1]);
    }
}

void DehackedStrings::startValue(std::string_view key) {
    const std::optional<StringMap> target = mapOfKey(key);
    // A value that is not kept is still followed to its end, or its continuation lines would be
    // read as heads. map_ and slot_ are set just for a kept one.
    keep_ = target && kept_.holds(target->map);
    if (keep_) {
        map_ = target->map;
        slot_ = target->slot;
    }
    mode_ = Mode::Value;
    started_ = false;
    held_ = false;
    value_.clear();
    pending_.clear();
    after_.clear();
}

// Writes the waiting blanks before c: they are now known to lie inside the value, not at its end.
void DehackedStrings::solid(char c) {
    value_.add(pending_.text());
    pending_.clear();
    value_.add(c);
}

// Blanks wait in pending_ until a solid byte follows, so trailing ones are never written. A `\` is
// held until the next byte that is not blank shows whether it ended the line, with the blanks
// behind it in after_. "Knee \" and then "  Deep" give "Knee Deep": the blank in pending_ outlives
// the line end, the `\` and the indent do not.
void DehackedStrings::value(char c) {
    if (c == '\n') {
        mode_ = Mode::LineStart;
        if (held_) {
            // A line ending in `\`: the value goes on; the blanks before
            // the `\` stay, unless nothing follows them.
            held_ = false;
            after_.clear();
            continuing_ = true;
        } else {
            commitValue();
        }
        return;
    }
    if (!started_) {
        if (isBlank(c)) return;
        started_ = true;
    }
    if (!keep_) {
        // Only whether the line ends in `\` matters.
        if (c == '\\')
            held_ = true;
        else if (!isBlank(c))
            held_ = false;
        return;
    }
    if (c == '\\') {
        // Another `\` shows that the held one was an ordinary byte. It is written, the blanks
        // behind it become pending, and the new one is held in its place.
        if (held_) {
            solid('\\');
            pending_.add(after_.text());
        }
        after_.clear();
        held_ = true;
    } else if (isBlank(c)) {
        (held_ ? after_ : pending_).add(c);
    } else {
        if (held_) {
            solid('\\');
            pending_.add(after_.text());
            after_.clear();
            held_ = false;
        }
        solid(c);
    }
}

void DehackedStrings::commitValue() {
    continuing_ = false;
    // The blanks still in pending_ are left out here, which trims the end of the value.
    if (keep_) kept_.name(slot_, map_, value_.text());
    keep_ = false;
}

void DehackedStrings::finish() {
    textLeft_ = 0;
    if (mode_ == Mode::Head) headLine();
    // continuing_ covers a text that ends right after a continued line, when mode_ is no longer
    // Value. A `\` still held at the end is dropped, as at a line end.
    if (mode_ == Mode::Value || continuing_) commitValue();
    mode_ = Mode::LineStart;
    section_ = Section::Other;
    held_ = false;
}

}  // namespace wad::names
