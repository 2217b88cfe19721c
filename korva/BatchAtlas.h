// The atlas of a batch (/Ohtml /B, /Osvg /B): into the folder /R names,
// one page per file, exactly the page a single /Ohtml run of the file
// writes, and index.html, a table of the files that links to their pages;
// for /Osvg a subfolder per file, named as its page, holding the pictures
// a single /Osvg run of the file writes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "frame/BatchJoin.h"
#include "frame/ReportOutput.h"
#include "korva/Atlas.h"
#include "korva/Tables.h"

namespace korva {

// The names of a batch's pages, one for each file in the batch's order,
// from the file's path: its last part without the extension (from the last
// "."), every byte but letters, digits, "-", "_" and "." as "_", a leading
// or trailing "." as "_", cut to 100 bytes, a name that Windows reserves
// for a device (CON, NUL, COM1 and so on, before the first ".") with "_"
// after that part, no name as "_".  A name met before, whatever its case
// (for the file systems that ignore case), or "index" gets "-2", "-3" and
// so on: the first free one.  So a name is never index.html, never leaves
// the folder and never stands for another file's page.
class PageNames {
public:
    // The page's name, without ".html".
    std::string next(std::string_view path);

private:
    std::unordered_set<std::string> taken_;            // in lower case
    std::unordered_map<std::string, uint32_t> tried_;  // the last suffix tried of each name, in lower case
};

// index.html of a batch's atlas: the page begins naming the batch, then a
// row for each file as it comes, and the totals of the batch at the end.
// It holds only the totals, whatever the number of files.
class AtlasIndex {
public:
    // The title names the batch: its number of files and the first three.
    AtlasIndex(wad::ReportOutput& out, std::span<const std::string> files);

    void begin();
    // A file's row: its path (as given or as found under a folder), linking
    // to its page when it has one, its maps and their totals; with a
    // failure, its message in place of them.
    void file(std::string_view path, std::string_view page, const AtlasSummary& summary, std::string_view failure = {});
    // The totals of the batch, and the end of the page.
    void end();

private:
    wad::ReportOutput& out_;
    std::string title_;
    uint64_t files_ = 0;
    uint64_t failed_ = 0;
    uint64_t maps_ = 0;
    TableTotals totals_;
};

// The joining of a batch of the atlas (pictures false) or of the pictures,
// into the folder that the batch's /R names, which is there: each file's
// single run writes its page (or its pictures' subfolder) there by a /R of
// its own, and the atlas's index goes into out, which the caller points at
// index.html.
std::unique_ptr<wad::BatchJoiner> folderJoiner(wad::ReportOutput& out, const std::string& folder, bool pictures,
                                               std::span<const std::string> files);

}  // namespace korva
