// Archives made on a Mac and folders for one game, in both programs: the
// Finder's __MACOSX/ folder and ._NAME files are no part of the content
// and leave the common top folder to be found; those named as a WAD, and
// the WADs under filter/, are skipped with their reasons, in the text and
// in the documents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/Run.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;
using json = nlohmann::json;

namespace {

// The resource fork of a file, as the Finder writes it: no WAD.
const Bytes kAppleDouble = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};

// What a Mac's zip of the folder mymod holds: the Finder's files first and
// between the content's, the content under mymod/.
Bytes macArchive() {
    return ZipBuilder()
        .entry("__MACOSX/", {}, 0)
        .entry("__MACOSX/mymod/maps/._MAP01.wad", kAppleDouble)
        .entry("mymod/maps/MAP01.wad", oneImpMapWad("MAP01"))
        .entry("mymod/maps/._MAP02.WAD", kAppleDouble, 0)
        .entry("__MACOSX/mymod/._readme.txt", kAppleDouble)
        .entry("mymod/._episode.wad", kAppleDouble)
        .entry("mymod/filter/doom.doom2/maps/MAP01.wad", oneImpMapWad("MAP01"))
        .entry("mymod/filter/doom.doom2/readme.txt", Bytes(4, 'a'))
        .entry("mymod/maps/MAP02.wad", oneImpMapWad("MAP02"), 0)
        .build();
}

const std::vector<std::pair<std::string, std::string>> kSkipped = {
    {"__MACOSX/mymod/maps/._MAP01.wad", "it is a Finder resource file"},
    {"mymod/maps/._MAP02.WAD", "it is a Finder resource file"},
    {"mymod/._episode.wad", "it is a Finder resource file"},
    {"mymod/filter/doom.doom2/maps/MAP01.wad", "it is for one game only"},
};

// The lines that name an entry, in order.
std::vector<std::string> entryLines(const ProgramRun& r) {
    std::vector<std::string> lines;
    for (const std::string& line : r.lines)
        if (startsWith(line, "Skipped ") || startsWith(line, "Analyzing things for ") ||
            startsWith(line, "Finding secrets for "))
            lines.push_back(line);
    return lines;
}

TEST(FinderFiles, AreSkippedAndLeaveTheTopFolder) {
    const Bytes pk3 = macArchive();
    std::vector<std::string> skips;
    for (const auto& [entry, reason] : kSkipped) skips.push_back("Skipped " + entry + ": " + reason + ".");
    const ProgramRun text = run(korva::runKorva, "m.pk3", pk3, {"/D1"});
    EXPECT_EQ(text.status, 0) << text.out;
    EXPECT_EQ(entryLines(text),
              (std::vector<std::string>{skips[0], "Analyzing things for MAP01 of M.PK3 (mymod/maps/MAP01.wad)...",
                                        skips[1], skips[2], skips[3],
                                        "Analyzing things for MAP02 of M.PK3 (mymod/maps/MAP02.wad)..."}));
    const ProgramRun secrets = run(talmorix::runTalmorix, "m.pk3", pk3);
    EXPECT_EQ(secrets.status, 0) << secrets.out;
    EXPECT_EQ(
        entryLines(secrets),
        (std::vector<std::string>{skips[0], "Finding secrets for MAP01 of m.pk3 (mymod/maps/MAP01.wad)...", skips[1],
                                  skips[2], skips[3], "Finding secrets for MAP02 of m.pk3 (mymod/maps/MAP02.wad)..."}));

    json expected = json::array();
    for (const auto& [entry, reason] : kSkipped) expected.push_back({{"entry", entry}, {"reason", reason}});
    for (const Program program : {korva::runKorva, talmorix::runTalmorix}) {
        const ProgramRun doc = run(program, "m.pk3", pk3, {"/Ojson"});
        ASSERT_EQ(doc.status, 0) << doc.out;
        const json parsed = json::parse(doc.out);
        EXPECT_EQ(parsed["skipped"], expected);
        ASSERT_EQ(parsed["maps"].size(), 2u);
        EXPECT_EQ(parsed["maps"][1]["entry"], "mymod/maps/MAP02.wad");
        // CSV leaves the skips out, as any other.
        const ProgramRun csv = run(program, "m.pk3", pk3, {"/Ocsv"});
        EXPECT_EQ(csv.status, 0);
        EXPECT_EQ(csv.out.find("Finder"), std::string::npos) << csv.out;
        EXPECT_EQ(csv.out.find("filter/"), std::string::npos) << csv.out;
    }
}

// An archive of the Finder's files alone has no content: its WAD-named
// entries are skipped, the others passed over in silence.
TEST(FinderFiles, AnArchiveOfThemAloneHasNoContent) {
    const Bytes pk3 = ZipBuilder()
                          .entry("__MACOSX/maps/._map01.wad", kAppleDouble)
                          .entry("._doom.wad", kAppleDouble, 0)
                          .entry("__MACOSX/._notes.txt", kAppleDouble)
                          .build();
    const ProgramRun r = run(talmorix::runTalmorix, "m.pk3", pk3);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(entryLines(r),
              (std::vector<std::string>{"Skipped __MACOSX/maps/._map01.wad: it is a Finder resource file.",
                                        "Skipped ._doom.wad: it is a Finder resource file."}));
}

// A name shorter than the top folder, outside it: a Finder file at the
// root beside a folder's content.
TEST(FinderFiles, AShortNameOutsideTheTopFolder) {
    const Bytes pk3 =
        ZipBuilder().entry("longfoldername/maps/map01.wad", oneImpMapWad("MAP01")).entry("._a", kAppleDouble).build();
    const ProgramRun r = run(korva::runKorva, "m.pk3", pk3, {"/D1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(entryLines(r),
              (std::vector<std::string>{"Analyzing things for MAP01 of M.PK3 (longfoldername/maps/map01.wad)..."}));
}

}  // namespace
