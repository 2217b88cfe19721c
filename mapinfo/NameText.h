// The text of a name as the readers keep it: at most its first bytes, cut
// at last to kNameBytes at a character boundary, so that a name of any
// length costs the same; and the small helpers of text that every dialect
// shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wad::names {

// A name is cut to its first kNameBytes bytes, at a character boundary.
inline constexpr size_t kNameBytes = 1024;
// What is kept of a text while it is read: enough to find that boundary
// (a character is at most 4 bytes).
inline constexpr size_t kKeptBytes = kNameBytes + 4;

// The first kKeptBytes bytes of a text given in parts; whether more came.
class KeptText {
public:
    void add(char c) {
        if (text_.size() < kKeptBytes)
            text_.push_back(c);
        else
            overlong_ = true;
    }
    void add(std::string_view text);
    void clear() {
        text_.clear();
        overlong_ = false;
    }
    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty() && !overlong_; }
    // More bytes came than were kept.
    bool overlong() const { return overlong_; }

private:
    std::string text_;
    bool overlong_ = false;
};

// The text cut to its first kNameBytes bytes at a character boundary: a
// character is a valid UTF-8 sequence, or any other byte on its own.
std::string cutName(std::string_view text);

// The blanks of the text dialects: space, tab, the line ends, form feed
// and vertical tab.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text);

// ASCII letters upper-cased; map names and keys compare so.
std::string upperName(std::string_view text);

// A whole word as a decimal number with an optional sign, wrapping modulo
// 2^32; none when it is no such number.
std::optional<int32_t> wholeNumber(std::string_view word);

}  // namespace wad::names
