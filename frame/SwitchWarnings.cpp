/*
 * Runs command-line switches past a list of checks and words a warning for each value that a check
 * does not know. A check ties a switch letter to a test of the text after it and to the noun the
 * warning uses. The builders below make such checks for switchWarnings, which only reads its
 * input.
 */
#include "frame/SwitchWarnings.h"

#include "rules/Rules.h"

namespace wad {

std::vector<std::string> switchWarnings(std::span<const CheckedSwitch> checked, std::span<const std::string> switches) {
    std::vector<std::string> warnings;
    for (const std::string& argument : switches) {
        // A bare "/C" passes this test, so its check is asked about an empty value.
        if (argument.size() < 2 || argument[0] != '/') continue;
        for (const CheckedSwitch& check : checked) {
            if (asciiUpper(argument[1]) != check.letter || check.known(std::string_view(argument).substr(2))) continue;
            warnings.push_back(argument + ": no such " + check.noSuch + "; it changes nothing.");
        }
    }
    return warnings;
}

std::string nameList(std::span<const std::string_view> names) {
    std::string list;
    for (const std::string_view name : names) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}

CheckedSwitch ruleSwitch() {
    return {'C', "rule (" + nameList(secrets::ruleNames()) + ")",
            [](std::string_view value) { return secrets::ruleNamed(value).has_value(); }};
}

std::optional<int32_t> fileCount(std::string_view value) {
    if (value.empty()) return std::nullopt;
    int64_t count = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        // The limit is tested after each digit, so even a very long value cannot overflow the 64
        // bits.
        count = count * 10 + (c - '0');
        if (count > INT32_MAX) return std::nullopt;
    }
    if (count < 1) return std::nullopt;
    return static_cast<int32_t>(count);
}

CheckedSwitch fileCountSwitch() {
    return {'J', "count (1 or more)", [](std::string_view value) { return fileCount(value).has_value(); }};
}

}  // namespace wad
