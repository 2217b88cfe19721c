// The progress of a batch on a terminal: one line on standard error,
// updated in place and erased at the end,
//   "[  812/20000]  4%  0:12 left  maps/foo.wad"
// shown only when standard error is a terminal and the batch has more than
// one file.  The count is of the files done, padded to the width of the
// total; the time left comes from the rate so far (m:ss, h:mm:ss past an
// hour; "-:--" before the first file is done).  The line is drawn again at
// most ten times a second, over "\r", and cut to the terminal's width (79
// columns when it is unknown); spaces over it erase it, which every
// terminal understands.  A failed write ends the line for the run, the
// batch goes on.  One thread calls it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace wad {

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    ProgressLine(OutputFile& standardError, size_t files);
    // With the clock of the rate and of the redraws, for tests.
    ProgressLine(OutputFile& standardError, size_t files, Clock clock);
    // Erases the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // done files of the batch are complete; current is being read.
    void update(size_t done, std::string_view current);
    // Erases the line (before any other text on standard error, and at the
    // end); the next update shows it again.
    void erase();

private:
    std::string text(size_t done, std::string_view current, std::chrono::steady_clock::duration elapsed) const;
    void put(const std::string& bytes);

    OutputFile& standardError_;
    size_t files_;
    Clock clock_;
    bool active_;
    size_t width_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
    size_t shownColumns_ = 0;
    bool shown_ = false;
};

}  // namespace wad
