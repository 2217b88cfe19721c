// What must hold after every run of a program, whatever the input: the
// output is whole CR LF lines, and the run either ended normally or ended
// with exactly one failure line, as its last line, matching the status.  A
// structured document keeps the failure line off standard output: it is
// on standard error, before the reason line.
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

inline size_t failureLines(const std::vector<std::string>& lines) {
    size_t failures = 0;
    for (const std::string& line : lines) failures += wadtest::startsWith(line, "Runtime error ");
    return failures;
}

inline void checkFailureLine(int status, const std::string& line, const std::string& out) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "Runtime error %03d at ", status);
    if (!wadtest::startsWith(line, expected) || line.size() != 31 || line.back() != '.')
        broken("the failure line is not the one of the status", out);
}

inline void checkRun(int status, const std::string& out) {
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) broken("output does not end in CR LF", out);
    const auto lines = wadtest::splitLines(out);
    const size_t failures = failureLines(lines);
    if (status == 0 || status == 1) {
        if (failures != 0) broken("failure line after a normal end", out);
        return;
    }
    if (failures != 1) broken("not exactly one failure line", out);
    checkFailureLine(status, lines.back(), out);
}

// A structured document's run: the document is whole lines, with no
// failure line, which is on standard error followed by its reason.
inline void checkDocumentRun(int status, const std::string& out, const std::string& err) {
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) broken("output does not end in CR LF", out);
    if (failureLines(wadtest::splitLines(out)) != 0) broken("a failure line in the document", out);
    const auto lines = wadtest::splitLines(err);
    const size_t failures = failureLines(lines);
    if (status == 0 || status == 1) {
        if (failures != 0) broken("failure line after a normal end", err);
        return;
    }
    if (failures != 1 || lines.size() < 2) broken("not one failure line and its reason", err);
    checkFailureLine(status, lines[lines.size() - 2], err);
}

// True when the injected failure hit a write to standard output.
inline bool failedOnStandardOutput(const wadtest::MemoryFileSystem& fs, uint64_t failedCall) {
    const auto& log = fs.callLog();
    return failedCall >= 1 && failedCall <= log.size() && log[failedCall - 1] == "write <stdout>";
}

}  // namespace fuzzcheck
