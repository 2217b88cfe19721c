// korva's switch and number parser over arbitrary text: one argument per
// line.  The settings must stay in their ranges, and every number read must
// read back the same from its decimal and hexadecimal forms.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "korva/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        arguments.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }

    korva::AnalyzerSettings settings;
    size_t redirects = 0;
    korva::parseSwitches(arguments, settings, [&](const std::string&) {
        ++redirects;
        return true;
    });
    if (settings.detailLevel < 1 || settings.detailLevel > 5) std::abort();
    if (settings.painElementalSouls > 50) std::abort();
    if (settings.findItemType < -1 || settings.findItemType > 4999) std::abort();
    if (settings.skillLevel > 5) std::abort();
    if (redirects > arguments.size()) std::abort();

    for (const std::string& argument : arguments) {
        const auto number = korva::parseNumber(argument);
        if (!number) continue;
        if (korva::parseNumber(std::to_string(*number)) != number) std::abort();
        char hex[16];
        std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(*number));
        if (korva::parseNumber(hex) != number) std::abort();
    }
    const std::string display = korva::makeDisplayName(text);
    if (display.size() < 4 || display.size() > 36 || display.compare(display.size() - 4, 4, ".WAD") != 0) std::abort();
    return 0;
}
