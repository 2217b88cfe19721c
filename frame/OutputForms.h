// A program's table of output forms: each row is a value of the /O switch
// and the document it makes.  The one table gives the switch's reading,
// the document of the run and the switch's help line; a form appended to
// it is known everywhere.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/BatchJoin.h"

namespace wad {

template <typename Make>
struct OutputForm {
    std::string_view name;  // the /O value, in lower case
    // A document that keeps standard output to itself: no banner, and the
    // messages of the run on standard error.
    bool structured;
    Make make;  // what makes the form's document
    // /R names a folder for files of the form's own, not the report.
    bool writesFolder = false;
    // The joining of a batch's files (/B); none where the form has no batch.
    MakeJoiner batch = nullptr;
};

// Whether the argument is /O (either case) with this value (any case).
bool namesForm(std::string_view argument, std::string_view name);

// The form of the last valid /O among the switches; the table's first
// form, the default, without one.
template <typename Make>
const OutputForm<Make>& chosenForm(std::span<const OutputForm<Make>> forms, std::span<const std::string> switches) {
    const OutputForm<Make>* chosen = &forms.front();
    for (const std::string& argument : switches)
        for (const OutputForm<Make>& form : forms)
            if (namesForm(argument, form.name)) chosen = &form;
    return *chosen;
}

// "/Oformat   - write the results as text, json or csv (default = text)":
// the forms in the table's order, the first the default.
std::string formHelpLine(std::span<const std::string_view> names);

template <typename Make>
std::string formHelpLine(std::span<const OutputForm<Make>> forms) {
    std::vector<std::string_view> names;
    for (const OutputForm<Make>& form : forms) names.push_back(form.name);
    return formHelpLine(names);
}

}  // namespace wad
