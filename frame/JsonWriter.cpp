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
    separate();
    out_.write(bracket);
    levels_.push_back(lined ? kLined : 0);
}

void JsonWriter::close(std::string_view bracket) {
    const uint8_t level = levels_.back();
    levels_.pop_back();
    if (level & kLined) out_.write("\r\n");
    out_.write(bracket);
    if (levels_.empty()) out_.endLine();
}

}  // namespace wad
