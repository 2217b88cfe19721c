/*
 * Draws a batch's status line in place on standard error. Each update composes the text, pads it
 * over what the last draw left and sends it through put; erase blanks it and marks it as not
 * shown, so the next update draws at once. The constructor decides whether there is a line at all
 * and a failed write ends it, both through active_, which update and erase test first.
 */
#include "frame/ProgressLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace wad {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr size_t kUnknownWidth = 79;

// "m:ss", or "h:mm:ss" from an hour on.
std::string clockText(uint64_t seconds) {
    char text[32];
    // 3599 seconds give "59:59", 3600 give "1:00:00".
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    return text;
}

// UTF-8 continuation bytes are 10xxxxxx. Counting the other bytes counts code points, each taken
// as one column.
bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

ProgressLine::ProgressLine(OutputFile& standardError, size_t files)
    : ProgressLine(standardError, files, [] { return std::chrono::steady_clock::now(); }) {}

ProgressLine::ProgressLine(OutputFile& standardError, size_t files, Clock clock)
    : standardError_(standardError),
      files_(files),
      clock_(std::move(clock)),
      active_(files > 1 && standardError.isTerminal()),
      width_(kUnknownWidth) {
    if (!active_) return;
    // One column stays free, since many terminals wrap once the last one is filled. A reported
    // width of 0 or 1 keeps the default.
    if (const unsigned columns = standardError.columns(); columns > 1) width_ = columns - 1;
    start_ = clock_();
}

ProgressLine::~ProgressLine() { erase(); }

void ProgressLine::update(size_t done, std::string_view current) {
    if (!active_) return;
    const auto now = clock_();
    // An update that comes too early is dropped, not kept for later: after a draw at 0 ms, one at
    // 60 ms shows nothing and one at 100 ms draws.
    if (shown_ && now - drawn_ < kRedrawInterval) return;
    drawn_ = now;
    // The clamp keeps files_ - done in text from wrapping below zero.
    const std::string line = text(std::min(done, files_), current, now - start_);
    const size_t columns = static_cast<size_t>(std::count_if(line.begin(), line.end(), startsCharacter));
    std::string bytes(1, '\r');
    bytes += line;
    if (columns < shownColumns_) bytes.append(shownColumns_ - columns, ' ');
    put(bytes);
    shownColumns_ = std::max(columns, shownColumns_);
    shown_ = true;
}

void ProgressLine::erase() {
    if (!active_ || !shown_) return;
    // A carriage return at each end with the spaces between, so that the next text starts in the
    // first column.
    std::string bytes(shownColumns_ + 2, ' ');
    bytes.front() = '\r';
    bytes.back() = '\r';
    put(bytes);
    shown_ = false;
    shownColumns_ = 0;
}

std::string ProgressLine::text(size_t done, std::string_view current,
                               std::chrono::steady_clock::duration elapsed) const {
    const int countWidth = static_cast<int>(std::to_string(files_).size());
    char head[96];
    // The division needs files_ above zero; an active line has at least two.
    std::snprintf(head, sizeof head, "[%*zu/%zu]  %zu%%  ", countWidth, done, files_,
                  static_cast<size_t>(static_cast<unsigned long long>(done) * 100 / files_));
    std::string line = head;
    if (done == 0) {
        line += "-:--";
    } else {
        // The rate so far, over the files still to come, to the nearest second.
        const auto milliseconds = static_cast<uint64_t>(
            std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        // With 10 of 40 files done in 5000 ms, 5000 * 30 / 10 / 1000 gives 15 seconds, shown as
        // "0:15".
        const double left =
            static_cast<double>(milliseconds) * static_cast<double>(files_ - done) / static_cast<double>(done) / 1000.0;
        line += clockText(static_cast<uint64_t>(left + 0.5));
    }
    line += " left  ";
    // A control character in a name would move the cursor: it shows as '?'.
    for (const char c : current) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    // The cut falls where the first character too many starts, so a multi-byte character is never
    // split.
    size_t columns = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (!startsCharacter(line[i])) continue;
        if (columns == width_) {
            line.resize(i);
            break;
        }
        ++columns;
    }
    return line;
}

// Goes on after a partial write. A failure is not thrown, as the destructor also writes through
// here.
void ProgressLine::put(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const long long put =
            standardError_.write(reinterpret_cast<const uint8_t*>(bytes.data()) + at, bytes.size() - at);
        if (put <= 0) {
            active_ = false;
            return;
        }
        at += static_cast<size_t>(put);
    }
}

}  // namespace wad
