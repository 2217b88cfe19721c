// The progress of a batch on a terminal: one line on standard error,
// updated in place and erased at the end,
//   "[  812/20000]  4%  0:12 left  maps/foo.wad"
// shown only when standard error is a terminal and the batch has more than
// one file.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/FileSystem.h"

namespace wad {

class ProgressLine {
public:
    ProgressLine(OutputFile& standardError, size_t files);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // done files of the batch are complete; current is being read.
    void update(size_t done, std::string_view current);
    // Erases the line (before any other text on standard error, and at the
    // end); the next update shows it again.
    void erase();

private:
    OutputFile& standardError_;
    size_t files_;
    bool shown_ = false;
};

}  // namespace wad
