// The one writer of JSON (RFC 8259) in both programs: it streams a document
// into the output as it is built, with the escapes of its strings, the
// commas between members and elements, and the nesting, so that the
// documents only name what they write.  A document is one value ending in
// CR LF; an array may put each element, and its end, on a line of its own,
// unless the writer is compact (JSON Lines: the document on one line).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/ReportOutput.h"

namespace wad {

class JsonWriter {
public:
    explicit JsonWriter(ReportOutput& out, bool compact = false) : out_(out), compact_(compact) {}

    // An object or array as a value: of the document, after a key, or as
    // an element.  A lined array starts each element, and its end, on a
    // new line.  Closing the outermost value ends the document's line.
    void beginObject() { open("{", false); }
    void endObject() { close("}"); }
    void beginArray() { open("[", false); }
    void beginLinedArray() { open("[", !compact_); }
    void endArray() { close("]"); }

    // A member's name; its value follows.
    void key(std::string_view name) {
        writeKey(name);
        afterKey_ = true;
    }
    // A member with a number.
    void member(std::string_view name, int32_t value) {
        writeKey(name);
        out_.write(value);
    }

    // Scalar values.  A string is written escaped (wad::jsonEscaped); a
    // number's text is written as it is.
    void string(std::string_view text);
    void number(int32_t value) {
        separate();
        out_.write(value);
    }
    void numberText(std::string_view digits) {
        separate();
        out_.write(digits);
    }
    void boolean(bool value) {
        separate();
        out_.write(value ? "true" : "false");
    }
    void null() {
        separate();
        out_.write("null");
    }

private:
    enum : uint8_t { kHasElements = 1, kLined = 2 };

    // Before a value: the comma after an earlier one, and the line of an
    // element of a lined array.  A value after its key needs neither.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (outer_.empty()) return;
        if (level_ & kHasElements) out_.write(",");
        if (level_ & kLined) out_.write("\r\n");
        level_ |= kHasElements;
    }
    // The members of an object share a line.
    void writeKey(std::string_view name) {
        out_.write(level_ & kHasElements ? ",\"" : "\"");
        level_ |= kHasElements;
        out_.write(name);
        out_.write("\":");
    }
    void open(std::string_view bracket, bool lined);
    void close(std::string_view bracket);

    ReportOutput& out_;
    bool compact_;
    uint8_t level_ = 0;           // of the innermost open object or array
    std::vector<uint8_t> outer_;  // of those around it, the outermost first; one for the document
    bool afterKey_ = false;
};

}  // namespace wad
