/*
 * Matches an argument against one /O value and words the help line for them all.
 */
#include "frame/OutputForms.h"

#include "platform/Ascii.h"

namespace wad {

bool namesForm(std::string_view argument, std::string_view name) {
    // The size test guards both index reads; "/O" alone is compared as an empty value.
    return argument.size() >= 2 && argument[0] == '/' && asciiUpper(argument[1]) == 'O' &&
           sameLowerName(argument.substr(2), name);
}

std::string formHelpLine(std::span<const std::string_view> names) {
    std::string line = "/Oformat   - write the results as ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) line += i + 1 == names.size() ? " or " : ", ";
        line += names[i];
    }
    // front() needs at least one name.
    return line.append(" (default = ").append(names.front()).append(")");
}

}  // namespace wad
