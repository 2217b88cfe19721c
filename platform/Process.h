// The process around a program: its arguments as UTF-8 and the signals
// that would end it on a failed write.
#pragma once

#include <string>
#include <vector>

namespace wad {

// The arguments after the program name, as they are.
std::vector<std::string> processArguments(int argc, char** argv);
#ifdef _WIN32
// The Windows entry (wmain): UTF-16 arguments, turned into UTF-8.
std::vector<std::string> processArguments(int argc, wchar_t** argv);
// The UTF-8 form of a NUL-terminated UTF-16 text.
std::string utf8FromWide(const wchar_t* text);
#endif

// A closed pipe or a file-size limit becomes a failed write (and so the
// failure line) rather than a signal.
void ignoreWriteSignals();

}  // namespace wad
