/*
 * Parses EMAPINFO text line by line, as a state machine whose mode, head and value last between
 * calls, so a piece may end anywhere in a line. read() passes over plain runs in bulk and leaves
 * the deciding bytes to step(), which takes in `[map]` headings and the levelname and partime
 * values below them. commit() hands a finished value to kept_, and finish() must follow the last
 * piece.
 */
#include <algorithm>

#include "mapinfo/Readers.h"
#include "platform/Ascii.h"

namespace wad::names {

void EmapinfoReader::read(std::span<const uint8_t> bytes) {
    const char* at = reinterpret_cast<const char*>(bytes.data());
    const char* const end = at + bytes.size();
    while (at < end) {
        if (mode_ == Mode::Skip || mode_ == Mode::AfterQuote) {
            // A comment, a line read past, or what follows a quoted value.
            at = std::find(at, end, '\n');
        } else if (mode_ == Mode::Head && head_ != "/") {
            // The bytes up to the line end or the `=`.
            const char* stop = std::find_if(at, end, [](char c) { return c == '\n' || c == '='; });
            // head_ holds at most kHeadBytes, so the subtraction cannot wrap. A longer head turns
            // to Skip with `at` unmoved, and the next turn looks for the line end from there.
            if (static_cast<size_t>(stop - at) > kHeadBytes - head_.size()) {
                mode_ = Mode::Skip;
                continue;
            }
            head_.append(at, stop);
            at = stop;
        }
        if (at < end) step(*at++);
    }
}

void EmapinfoReader::step(char c) {
    switch (mode_) {
        case Mode::LineStart:
            if (c == '\n' || isBlank(c)) return;
            if (c == '#' || c == ';') {
                mode_ = Mode::Skip;
                return;
            }
            mode_ = Mode::Head;
            head_.assign(1, c);
            return;
        case Mode::Head:
            if (c == '\n') {
                mode_ = Mode::LineStart;
                headLine();
            } else if (head_ == "/" && c == '/') {
                mode_ = Mode::Skip;
            } else if (c == '=' && map_ && head_.front() != '[') {
                const std::string_view key = trimmed(head_);
                const bool levelname = sameLowerName(key, "levelname");
                if (held_ && (levelname || sameLowerName(key, "partime"))) {
                    key_ = levelname ? Key::Levelname : Key::Partime;
                    mode_ = Mode::Value;
                    value_.clear();
                    pending_.clear();
                } else {
                    mode_ = Mode::Skip;
                }
            } else if (head_.size() == kHeadBytes) {
                mode_ = Mode::Skip;
            } else {
                // A `=` lands here too while no map is open or the line is a heading, so `[A=B]`
                // stays whole.
                head_.push_back(c);
            }
            return;
        case Mode::Skip:
        case Mode::AfterQuote:
            if (c == '\n') mode_ = Mode::LineStart;
            return;
        case Mode::Value:
            if (c == '\n') {
                mode_ = Mode::LineStart;
                commit();
            } else if (isBlank(c)) {
                if (!value_.empty()) pending_.add(c);
            } else if (c == '"' && value_.empty()) {
                mode_ = Mode::Quoted;
            } else {
                // Blanks join the value only once something follows them: `30 \r` gives `30`,
                // while `Outer Prison` keeps its space.
                value_.add(pending_.text());
                pending_.clear();
                value_.add(c);
            }
            return;
        case Mode::Quoted:
            if (c == '"' || c == '\n') {
                mode_ = c == '"' ? Mode::AfterQuote : Mode::LineStart;
                commit();
            } else {
                value_.add(c);
            }
            return;
    }
}

void EmapinfoReader::headLine() {
    const std::string_view line = trimmed(head_);
    if (line.empty() || line.front() != '[') return;
    const size_t close = line.find(']');
    // In `[E1M1]` close is 5, so the 4 characters from index 1 are taken; without a `]` the rest
    // of the line is the name.
    map_ = std::string(trimmed(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    held_ = kept_.holds(*map_);
}

void EmapinfoReader::commit() {
    // map_ is set here, since Value mode starts only under a heading. A partime that is no whole
    // number, such as `30s`, leaves an earlier par as it was.
    if (key_ == Key::Levelname)
        kept_.name(Slot::Emapinfo, *map_, value_.text());
    else if (const std::optional<int32_t> seconds = wholeNumber(value_.text()))
        kept_.par(Slot::Emapinfo, *map_, *seconds);
    value_.clear();
    pending_.clear();
}

void EmapinfoReader::finish() {
    // Text that stops without a line end leaves its last heading or value open, even inside
    // quotes.
    if (mode_ == Mode::Head) headLine();
    if (mode_ == Mode::Value || mode_ == Mode::Quoted) commit();
    mode_ = Mode::LineStart;
}

}  // namespace wad::names
