// What must hold after every run of a program, whatever the input: the
// output is whole CR LF lines, and the run either ended normally or ended
// with exactly one failure line, as its last line, matching the status.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"

namespace fuzzcheck {

[[noreturn]] inline void broken(const char* what, const std::string& out) {
    std::fprintf(stderr, "broken invariant: %s\n--- output ---\n%s\n", what, out.c_str());
    std::abort();
}

inline void checkRun(int status, const std::string& out) {
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) broken("output does not end in CR LF", out);
    const auto lines = wadtest::splitLines(out);
    size_t failures = 0;
    for (const std::string& line : lines) failures += wadtest::startsWith(line, "Runtime error ");
    if (status == 0 || status == 1) {
        if (failures != 0) broken("failure line after a normal end", out);
        return;
    }
    if (failures != 1) broken("not exactly one failure line", out);
    char expected[32];
    std::snprintf(expected, sizeof expected, "Runtime error %03d at ", status);
    if (!wadtest::startsWith(lines.back(), expected) || lines.back().size() != 31 || lines.back().back() != '.')
        broken("last line is not the failure line of the status", out);
}

// True when the injected failure hit a write to standard output.
inline bool failedOnStandardOutput(const wadtest::MemoryFileSystem& fs, uint64_t failedCall) {
    const auto& log = fs.callLog();
    return failedCall >= 1 && failedCall <= log.size() && log[failedCall - 1] == "write <stdout>";
}

}  // namespace fuzzcheck
