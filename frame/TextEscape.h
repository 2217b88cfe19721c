// Text as the documents of both programs write it: UTF-8 sequences, JSON
// string contents, HTML text and CSV fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wad {

// The number of bytes of the character that starts text: a valid UTF-8
// sequence is one character, any other byte is one on its own.
size_t utf8SequenceLength(std::string_view text);

// JSON string contents, all ASCII: " and \ escaped; a well-formed UTF-8
// sequence as its code point (\u00dc, a surrogate pair above U+FFFF); any
// other byte below 0x20 or of 0x7F and above as \u00XX, so that a reader
// sees the name's real bytes where they are text and each byte otherwise.
std::string jsonEscaped(std::string_view text);

// Text for an HTML document in UTF-8, as a JSON reader would read the
// jsonEscaped text: &, <, >, " and ' as character references; a well-formed
// UTF-8 sequence as it is; any other byte as the character of its value
// (0xDC is U+00DC, written in UTF-8).  Characters that HTML does not allow
// in a document (controls other than tab and line feed, noncharacters) are
// written as U+FFFD.
std::string htmlEscaped(std::string_view text);

// Text as UTF-8, read as the JSON and HTML forms read it: a well-formed
// UTF-8 sequence as it is, any other byte as the character of its value
// (0xDC as U+00DC).
std::string utf8Text(std::string_view text);

// A CSV field, quoted (quotes doubled) when it holds a comma, a quote, CR or LF.
std::string csvField(std::string_view text);

}  // namespace wad
