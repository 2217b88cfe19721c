/*
 * Writes quoted strings and the brackets of nested values, keeping the outer level's flags on a
 * stack while an inner one is open.
 */
#include "frame/JsonWriter.h"

#include "frame/TextEscape.h"

namespace wad {

void JsonWriter::string(std::string_view text) {
    separate();
    out_.write("\"");
    out_.write(jsonEscaped(text));
    out_.write("\"");
}

void JsonWriter::open(std::string_view bracket, bool lined) {
    // Must come first: it marks the outer level as having elements before that level is saved.
    separate();
    out_.write(bracket);
    outer_.push_back(level_);
    level_ = lined ? kLined : 0;
}

void JsonWriter::close(std::string_view bracket) {
    if (level_ & kLined) out_.write("\r\n");
    out_.write(bracket);
    level_ = outer_.back();
    outer_.pop_back();
    if (outer_.empty()) out_.endLine();
}

}  // namespace wad
