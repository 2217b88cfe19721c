#include "platform/Failure.h"

#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "platform/Process.h"
#endif

namespace wad {

size_t failureLine(const RuntimeError& error, char* text) {
    const auto code = static_cast<uint32_t>(error.site());
    // An error number has three digits; errno values above 999 do not occur,
    // but the field is clamped so the line keeps its shape whatever happens.
    int number = error.errorNumber();
    if (number < 0 || number > 999) number = 999;
    const int length = std::snprintf(text, kFailureLineSize, "Runtime error %03d at %04X:%04X.", number,
                                     static_cast<unsigned>(code >> 16), static_cast<unsigned>(code & 0xFFFFu));
    return static_cast<size_t>(length);
}

std::string systemErrorText(int errorNumber) {
#ifdef _WIN32
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(errorNumber), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length == 0 ? std::string() : utf8FromWide(text);
    LocalFree(text);
    if (message.empty()) message = "Win32 error " + std::to_string(errorNumber);
#else
    std::string message = std::generic_category().message(errorNumber);
#endif
    // Windows ends its texts with a period and a line end.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

}  // namespace wad
