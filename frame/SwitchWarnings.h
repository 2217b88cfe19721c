// The switches whose values are names or counts (/C, /O, /L, /J): a value
// that names nothing changes nothing, and is warned of on standard error,
// before the run's output.  The other switches keep their silent rule.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/OutputForms.h"
#include "platform/Ascii.h"

namespace wad {

struct CheckedSwitch {
    char letter;         // in upper case
    std::string noSuch;  // "rule (doom, boom, mbf, zdoom)"
    std::function<bool(std::string_view value)> known;
};

// "/Cgzdoom: no such rule (doom, boom, mbf, zdoom); it changes nothing.",
// for each switch among them with a value that the checks do not know, in
// their order.
std::vector<std::string> switchWarnings(std::span<const CheckedSwitch> checked, std::span<const std::string> switches);

// "a, b, c": the names, for a warning's list.
std::string nameList(std::span<const std::string_view> names);

// /C: the rules' names.
CheckedSwitch ruleSwitch();

// The count of files a /J value names: decimal digits of a number from 1
// to 2^31 - 1, and nothing else; none for any other value.
std::optional<int32_t> fileCount(std::string_view value);

// /J: a count of files read at once.
CheckedSwitch fileCountSwitch();

// /O: the forms of the program's table.
template <typename Make>
CheckedSwitch formSwitch(std::span<const OutputForm<Make>> forms) {
    std::vector<std::string_view> names;
    for (const OutputForm<Make>& form : forms) names.push_back(form.name);
    return {'O', "form (" + nameList(names) + ")", [forms](std::string_view value) {
                for (const OutputForm<Make>& form : forms)
                    if (sameLowerName(value, form.name)) return true;
                return false;
            }};
}

}  // namespace wad
