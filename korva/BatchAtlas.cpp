#include "korva/BatchAtlas.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

// The files the title names, then how many more there are.
constexpr size_t kTitleFiles = 3;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), wad::asciiLower);
    return lower;
}

std::string title(std::span<const std::string> files) {
    std::string text = joined("Atlas of ", std::to_string(files.size()), files.size() == 1 ? " file" : " files");
    for (size_t i = 0; i < files.size() && i < kTitleFiles; ++i)
        text.append(i == 0 ? ": " : ", ").append(wad::htmlEscaped(files[i]));
    if (files.size() > kTitleFiles) text.append(joined(" and ", std::to_string(files.size() - kTitleFiles), " more"));
    return text;
}

// What the index shows of a failure: its message, and why.
std::string failureText(const wad::BatchPart& part) {
    if (part.reason.empty()) return part.message;
    return joined(part.message, " (", part.reason, ")");
}

class FolderJoiner final : public wad::BatchJoiner {
public:
    FolderJoiner(wad::ReportOutput& out, const std::string& folder, bool pictures, std::span<const std::string> files)
        : folder_(folder), pictures_(pictures) {
        if (!pictures) index_.emplace(out, files);
    }

    // The batch's /R gives way to the file's page, or its subfolder.
    std::vector<std::string> fileSwitches(size_t index, const std::string& path,
                                          std::vector<std::string> switches) override {
        switches = BatchJoiner::fileSwitches(index, path, std::move(switches));
        std::string name = names_.next(path);
        switches.push_back("/R" + inFolder(folder_, pictures_ ? name : name + ".html"));
        if (!pictures_) {
            const std::lock_guard lock(mutex_);
            pages_.emplace(index, std::move(name));
        }
        return switches;
    }

    void begin() override {
        if (index_) index_->begin();
    }

    // A file whose page was written, whole or as far as a failure, has
    // handed its summary over; a file that has none has no page to link.
    void file(wad::BatchPart& part) override {
        if (!index_) return;
        std::string page;
        {
            const std::lock_guard lock(mutex_);
            const auto named = pages_.find(part.index);
            page = std::move(named->second);
            pages_.erase(named);
        }
        std::optional<AtlasSummary> summary;
        part.forEachLine([&](std::string_view line) {
            if (!summary) summary = readSummaryLine(line);
        });
        if (!summary) page.clear();
        if (part.failed)
            index_->file(part.path, page, {}, failureText(part));
        else
            index_->file(part.path, page, summary.value_or(AtlasSummary{}));
    }

    void end(const wad::BatchSummary&) override {
        if (index_) index_->end();
    }

private:
    std::string folder_;
    bool pictures_;
    std::optional<AtlasIndex> index_;
    PageNames names_;  // in the order the files are handed out, one at a time
    std::mutex mutex_;
    // The names of the pages handed out and not yet in the index: as many as
    // the files in flight.
    std::unordered_map<size_t, std::string> pages_;
};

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

AtlasIndex::AtlasIndex(wad::ReportOutput& out, std::span<const std::string> files) : out_(out), title_(title(files)) {}

void AtlasIndex::begin() {
    out_.line("<!DOCTYPE html>");
    out_.line("<html lang=\"en\">");
    out_.line("<head>");
    out_.line("<meta charset=\"utf-8\">");
    out_.line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    out_.line(joined("<title>", title_, "</title>"));
    out_.line("<style>");
    for (const std::string_view rule : atlasPageStyle()) out_.line(rule);
    out_.line("tr.failed td{color:#a00000}");
    out_.line("</style>");
    out_.line("</head>");
    out_.line("<body>");
    out_.line(joined("<h1>", title_, "</h1>"));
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

std::unique_ptr<wad::BatchJoiner> folderJoiner(wad::ReportOutput& out, const std::string& folder, bool pictures,
                                               std::span<const std::string> files) {
    return std::make_unique<FolderJoiner>(out, folder, pictures, files);
}

}  // namespace korva
