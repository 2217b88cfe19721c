/*
 * Does the text work that the dialect readers share: keeping a bounded start of a long text,
 * cutting it where no character is split, and upper-casing and parsing words. KeptText holds four
 * bytes beyond the cut, so that cutName() still sees whole a character that straddles it.
 */
#include "mapinfo/NameText.h"

#include "platform/Ascii.h"

namespace wad::names {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 1 for a byte that
// starts none (the byte is a character of its own then).
size_t characterLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t length = 1;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrower second-byte ranges shut out overlong forms (leads E0 and F0), the
        // surrogates D800 to DFFF (ED) and values above 10FFFF (F4).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    if (at + length > text.size()) return 1;
    // The second byte has the lead's own range; the others 80 to BF.
    if (byte(at + 1) < low || byte(at + 1) > high) return 1;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 1;
    return length;
}

}  // namespace

void KeptText::add(std::string_view text) {
    // Neither add() lets text_ grow past kKeptBytes, so this cannot wrap.
    const size_t room = kKeptBytes - text_.size();
    if (text.size() > room) overlong_ = true;
    text_.append(text.substr(0, room));
}

std::string cutName(std::string_view text) {
    if (text.size() <= kNameBytes) return std::string(text);
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = at + characterLength(text, at);
        // A 3-byte character at 1022 would end at 1025, past 1024, so the name stops at 1022.
        if (next > kNameBytes) break;
        at = next;
    }
    return std::string(text.substr(0, at));
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string upperName(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = asciiUpper(c);
    return upper;
}

std::optional<int32_t> wholeNumber(std::string_view word) {
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    // A sign alone is no number.
    if (word.empty()) return std::nullopt;
    uint32_t value = 0;
    for (const char c : word) {
        if (!isDigit(c)) return std::nullopt;
        // Unsigned arithmetic makes an overflow wrap instead of being undefined: `4294967297`
        // gives 1.
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace wad::names
