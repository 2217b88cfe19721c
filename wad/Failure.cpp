#include "Failure.h"

#include <cstdio>

namespace wad {

std::string failureLine(const RuntimeError& error) {
    const auto code = static_cast<uint32_t>(error.site());
    // An error number has three digits; errno values above 999 do not occur,
    // but the field is clamped so the line keeps its shape whatever happens.
    int number = error.errorNumber();
    if (number < 0 || number > 999) number = 999;
    char text[48];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number, static_cast<unsigned>(code >> 16),
                  static_cast<unsigned>(code & 0xFFFFu));
    return text;
}

}  // namespace wad
