#include "platform/Failure.h"

#include <cstdio>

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

}  // namespace wad
