#include "korva/BatchAtlas.h"

#include <algorithm>
#include <iterator>

#include "frame/TextEscape.h"
#include "korva/Korva.h"
#include "korva/MapDrawing.h"
#include "korva/Settings.h"
#include "platform/Ascii.h"

namespace korva {

namespace {

// The longest name made from a file's, before a suffix: far below what
// the file systems allow.
constexpr size_t kMaxPageName = 100;

// The names Windows gives its devices, in any case and with any extension.
constexpr std::string_view kDeviceNames[] = {
    "con",  "prn",  "aux",  "nul",  "com0", "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt0", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9",
};

// The inputs the title names, then how many more there are.
constexpr size_t kTitleInputs = 3;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), wad::asciiLower);
    return lower;
}

std::string title(std::span<const std::string> inputs) {
    std::string text = "Atlas of a batch";
    for (size_t i = 0; i < inputs.size() && i < kTitleInputs; ++i)
        text.append(i == 0 ? ": " : ", ").append(wad::htmlEscaped(inputs[i]));
    if (inputs.size() > kTitleInputs)
        text.append(joined(" and ", std::to_string(inputs.size() - kTitleInputs), " more"));
    return text;
}

}  // namespace

std::string PageNames::next(std::string_view path) {
    if (taken_.empty()) taken_.insert("index");
    std::string_view last = lastNamePart(path);
    if (const size_t dot = last.rfind('.'); dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
    std::string name = plainName(last.substr(0, kMaxPageName));
    if (name.empty()) name.push_back('_');
    if (name.front() == '.') name.front() = '_';
    if (name.back() == '.') name.back() = '_';
    const size_t device = std::min(name.find('.'), name.size());
    const std::string_view base(name.data(), device);
    if (std::any_of(std::begin(kDeviceNames), std::end(kDeviceNames),
                    [&](std::string_view reserved) { return wad::sameLowerName(base, reserved); }))
        name.insert(device, 1, '_');

    const std::string key = lowerCase(name);
    if (taken_.insert(key).second) return name;
    // The suffixes tried before for the name are taken.
    uint32_t& suffix = tried_[key];
    for (;;) {
        suffix = std::max<uint32_t>(suffix, 1) + 1;
        const std::string numbered = joined(name, "-", std::to_string(suffix));
        if (taken_.insert(lowerCase(numbered)).second) return numbered;
    }
}

void AtlasIndex::begin(std::span<const std::string> inputs) {
    const std::string name = title(inputs);
    out_.line("<!DOCTYPE html>");
    out_.line("<html lang=\"en\">");
    out_.line("<head>");
    out_.line("<meta charset=\"utf-8\">");
    out_.line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    out_.line(joined("<title>", name, "</title>"));
    out_.line("<style>");
    for (const std::string_view rule : atlasPageStyle()) out_.line(rule);
    out_.line("tr.failed td{color:#a00000}");
    out_.line("</style>");
    out_.line("</head>");
    out_.line("<body>");
    out_.line(joined("<h1>", name, "</h1>"));
    out_.line("<main>");
    out_.line("<table class=\"files\">");
    std::string heading = "<thead><tr><th>File</th><th>Maps</th>";
    for (const TableColumn& column : kTableColumns) heading.append("<th>").append(column.heading).append("</th>");
    out_.line(heading.append("</tr></thead>"));
    out_.line("<tbody>");
}

void AtlasIndex::file(std::string_view path, std::string_view page, const AtlasSummary& summary,
                      std::string_view failure) {
    ++files_;
    std::string cell = wad::htmlEscaped(path);
    // A page name is a plain name: it needs no escape.
    if (!page.empty()) cell = joined("<a href=\"", page, ".html\">", cell, "</a>");
    if (!failure.empty()) {
        ++failed_;
        out_.line(joined("<tr class=\"failed\"><td class=\"text\">", cell, "</td><td class=\"text\" colspan=\"",
                         std::to_string(std::size(kTableColumns) + 1), "\">", wad::htmlEscaped(failure), "</td></tr>"));
        return;
    }
    maps_ += summary.maps;
    totals_.add(summary.totals);
    std::string row = joined("<tr><td class=\"text\">", cell, "</td><td>", std::to_string(summary.maps), "</td>");
    for (const int32_t value : summary.totals) row.append("<td>").append(std::to_string(value)).append("</td>");
    out_.line(row.append("</tr>"));
}

void AtlasIndex::end() {
    out_.line("</tbody>");
    std::string totals = joined("<tfoot><tr><th>Total: ", std::to_string(files_), files_ == 1 ? " file" : " files");
    if (failed_ > 0) totals.append(joined(", ", std::to_string(failed_), " failed"));
    totals.append(joined("</th><td>", std::to_string(maps_), "</td>"));
    for (const int32_t value : totals_.totals()) totals.append("<td>").append(std::to_string(value)).append("</td>");
    out_.line(totals.append("</tr></tfoot>"));
    out_.line("</table>");
    out_.line("</main>");
    out_.line(joined("<footer><p>", wad::htmlEscaped(banner()), "</p></footer>"));
    out_.line("</body>");
    out_.line("</html>");
}

}  // namespace korva
