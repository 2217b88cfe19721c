// Small helpers for comparing program output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wadtest {

// The lines joined, each ended with CR LF.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The text split at CR LF; a last piece without CR LF is kept as it is.
inline std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The last of the lines, or "" when there are none, so that a run that
// wrote nothing fails its checks instead of crashing the test.
inline std::string lastLine(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.back(); }

inline bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace wadtest
