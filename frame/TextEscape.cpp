/*
 * Turns text that may or may not be UTF-8 into JSON string contents, HTML, clean UTF-8 or a CSV
 * field. The first three step through the input by utf8SequenceLength: a result above 1 is a
 * well-formed sequence to decode or copy, and 1 is a byte taken by its own value. The CSV form
 * looks only at single bytes and leaves the encoding as it is.
 */
#include "frame/TextEscape.h"

#include <cstdint>

namespace wad {

size_t utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would spell U+0000 in three bytes; with this floor the lowest sequence accepted
        // is E0 A0 80, U+0800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 1;
    }
    // The size is tested first because byte(1) reads past a lone lead byte otherwise. A malformed
    // sequence counts as 1, so callers take the lead alone and try again at the next byte.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 1;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 1;
    return length;
}

namespace {

// The code point of a well-formed sequence of length bytes at the start of
// text: the lead byte's low bits, then six bits from each continuation byte.
uint32_t codePoint(std::string_view text, size_t length) {
    // The mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 9C gives 3, then 3 << 6 | 0x1C =
    // 0xDC.
    uint32_t point = static_cast<uint8_t>(text[0]) & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) point = point << 6 | (static_cast<uint8_t>(text[k]) & 0x3Fu);
    return point;
}

// A code point in UTF-8.
void appendUtf8(std::string& text, uint32_t point) {
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | point >> 6);
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | point >> 12);
        text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | point >> 18);
        text += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace

std::string jsonEscaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr char kLowerHex[] = "0123456789abcdef";
    std::string escaped;
    const auto unit = [&](uint32_t value) {
        escaped += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) escaped += kLowerHex[(value >> shift) & 0xF];
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<uint8_t>(c);
        // These two lie within the printable range below, so they must be caught before it copies
        // them unescaped.
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
            ++i;
            continue;
        }
        if (byte >= 0x20 && byte < 0x7F) {
            escaped += c;
            ++i;
            continue;
        }
        const size_t length = byte >= 0x80 ? utf8SequenceLength(text.substr(i)) : 1;
        if (length == 1) {
            escaped += "\\u00";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
            ++i;
            continue;
        }
        uint32_t point = codePoint(text.substr(i), length);
        if (point >= 0x10000) {
            point -= 0x10000;
            unit(0xD800 + (point >> 10));
            unit(0xDC00 + (point & 0x3FF));
        } else {
            unit(point);
        }
        i += length;
    }
    return escaped;
}

std::string htmlEscaped(std::string_view text) {
    std::string escaped;
    const auto put = [&](uint32_t point) {
        const bool control = point < 0x20 ? point != '\t' && point != '\n' : point >= 0x7F && point <= 0x9F;
        // The mask ignores the plane, so U+FFFE and U+1FFFF both match.
        const bool nonCharacter = (point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFE) == 0xFFFE;
        if (control || nonCharacter) point = 0xFFFD;
        appendUtf8(escaped, point);
    };
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        switch (text[i]) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: {
                const size_t length = byte >= 0x80 ? utf8SequenceLength(text.substr(i)) : 1;
                put(length > 1 ? codePoint(text.substr(i), length) : byte);
                i += length;
                // Continues the for loop, not the switch: i has already moved by length, and the
                // ++i below is for the one-byte references.
                continue;
            }
        }
        ++i;
    }
    return escaped;
}

std::string utf8Text(std::string_view text) {
    std::string converted;
    // A lower bound: each stray byte of 0x80 and above grows to two.
    converted.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        const size_t length = byte >= 0x80 ? utf8SequenceLength(text.substr(i)) : 1;
        if (length > 1)
            converted.append(text.substr(i, length));
        else
            appendUtf8(converted, byte);
        i += length;
    }
    return converted;
}

std::string csvField(std::string_view text) {
    // Fields without these characters, the empty one included, stay unquoted; a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace wad
