// The reason of each failure: every site that the README's failure table
// names has a reason of its own for a file that ends early and for an
// error of the system, and a site of no row still gets a sensible one.
#include <gtest/gtest.h>

#include <cerrno>

#include "container/zip/ZipArchive.h"
#include "frame/Failures.h"
#include "korva/FailureReasons.h"
#include "korva/Patches.h"
#include "korva/Tally.h"
#include "talmorix/Talmorix.h"
#include "testkit/TestText.h"

using namespace wadtest;

namespace {

constexpr wad::Site kUnknownSite = wad::programSite(0x0042, 0x0001);

struct ReasonCase {
    std::string label;
    wad::Site site;
    int error;
    std::string reason;  // before ": " and the system's text, where systemText
    bool systemText;
};

class FailureReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(FailureReasonTest, IsTheSitesOwn) {
    const ReasonCase& c = GetParam();
    const std::string expected = c.systemText ? c.reason + ": " + wad::systemErrorText(c.error) : c.reason;
    EXPECT_EQ(wad::failureReason(wad::RuntimeError(c.error, c.site), korva::failureReasons()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, FailureReasonTest,
    testing::Values(
        ReasonCase{"directoryCut", wad::Site::WadDirectoryEntry, 100, "the directory runs past the end of the file",
                   false},
        ReasonCase{"directoryUnread", wad::Site::WadDirectoryEntry, EIO, "the directory could not be read", true},
        ReasonCase{"openDenied", wad::Site::WadOpen, EACCES, "the file could not be opened", true},
        ReasonCase{"aFolderAsTheWad", wad::Site::WadIdentification, EISDIR, "the file could not be read", true},
        ReasonCase{"thingsCut", korva::kMapSites.things, 100, "a THINGS record runs past the end of the file", false},
        ReasonCase{"patchUnread", korva::kPatchFileRead, EIO, "the patch file could not be read", true},
        ReasonCase{"reportFull", wad::Site::ReportWrite, wad::kErrorReportWrite, "the report file could not be written",
                   false},
        ReasonCase{"consoleGone", wad::Site::ConsoleWrite, EPIPE, "standard output could not be written", true},
        // Memory that runs out says so, without the system's text.
        ReasonCase{"outOfMemory", wad::Site::OutOfMemory, ENOMEM, "memory ran out", false},
        ReasonCase{"zipOverlap", wad::zip::kOverlap, 100, "entries of the zip archive share bytes", false},
        // A site of no row: the reason of its kind.
        ReasonCase{"unknownCut", kUnknownSite, 100, "the file ends before what was being read", false},
        ReasonCase{"unknownSystem", kUnknownSite, EIO, "a file operation failed", true},
        // A row without the text of the failure's kind.
        ReasonCase{"openCut", wad::Site::WadOpen, 100, "the file ends before what was being read", false}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.label; });

// Every site of the README's failure table, the programs' own included, has
// a reason of its own for both kinds of failure where it meets them.
TEST(FailureReasons, EverySiteOfTheTableHasItsOwn) {
    const std::string genericCut = wad::failureReason(wad::RuntimeError(100, kUnknownSite), {});
    const std::string genericSystem = wad::failureReason(wad::RuntimeError(EIO, kUnknownSite), {});
    struct Named {
        wad::Site site;
        bool cutShort;  // a file that ends early fails here
        std::span<const wad::SiteReason> own;
    };
    const std::span<const wad::SiteReason> korva = korva::failureReasons();
    const std::span<const wad::SiteReason> talmorix = talmorix::failureReasons();
    const Named sites[] = {
        {wad::Site::WadOpen, false, {}},
        {wad::Site::WadIdentification, true, {}},
        {wad::Site::WadLumpCount, true, {}},
        {wad::Site::WadDirectoryOffset, true, {}},
        {wad::Site::WadDirectoryEntry, true, {}},
        {wad::Site::WadClose, false, {}},
        {wad::Site::WadResourceData, true, {}},
        {wad::Site::WadNameSource, true, {}},
        {wad::Site::ConsoleWrite, false, {}},
        {wad::Site::ReportCreate, false, {}},
        {wad::Site::ReportClose, false, {}},
        {wad::Site::ErrorWrite, false, {}},
        {wad::Site::FolderCreate, false, {}},
        {wad::Site::PartSpill, false, {}},
        {wad::Site::TextmapRead, true, {}},
        {wad::zip::kEndRecord, true, {}},
        {wad::zip::kCentralDirectory, true, {}},
        {wad::zip::kLocalHeader, true, {}},
        {wad::zip::kEntryData, true, {}},
        {wad::zip::kOverlap, true, {}},
        {korva::kMapSites.things, true, korva},
        {korva::kMapSites.sectors, true, korva},
        {korva::kMapSites.linedefs, true, korva},
        {korva::kMapSites.sidedefs, true, korva},
        {korva::kMapSites.vertexes, true, korva},
        {korva::kPatchFileRead, false, korva},
        {korva::kPatchFileClose, false, korva},
        {wad::programSite(0x0004, 0x0001), true, talmorix},
        {wad::programSite(0x0004, 0x0002), true, talmorix},
        {wad::programSite(0x0004, 0x0003), true, talmorix},
        {wad::programSite(0x0004, 0x0004), true, talmorix},
    };
    for (const Named& named : sites) {
        char line[wad::kFailureLineSize];
        SCOPED_TRACE(std::string(line, wad::failureLine(wad::RuntimeError(100, named.site), line)));
        const std::string system = wad::failureReason(wad::RuntimeError(EIO, named.site), named.own);
        EXPECT_NE(system, genericSystem);
        EXPECT_TRUE(system.ends_with(": " + wad::systemErrorText(EIO))) << system;
        if (named.cutShort) {
            const std::string cut = wad::failureReason(wad::RuntimeError(100, named.site), named.own);
            EXPECT_NE(cut, genericCut);
        }
    }
    // A program's table names the program's sites: korva's THINGS record is
    // no site of talmorix.
    EXPECT_EQ(wad::failureReason(wad::RuntimeError(100, korva::kMapSites.things), talmorix), genericCut);
}

TEST(FailureReasons, TheSystemsTextHasNoPeriodNorLineEnd) {
    for (const int error : {ENOENT, EACCES, EIO, ENOSPC, EPIPE, 12345}) {
        const std::string text = wad::systemErrorText(error);
        ASSERT_FALSE(text.empty()) << error;
        EXPECT_NE(text.back(), '.');
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
}

TEST(FailureReasons, TheLinesAndTheSentence) {
    const wad::RuntimeError error(100, wad::Site::WadDirectoryEntry);
    const wad::ProgramFailures program{"korva", korva::failureReasons()};
    EXPECT_EQ(wad::reasonLine(program, "MYMAP.WAD", error),
              "korva: MYMAP.WAD: the directory runs past the end of the file.");
    // A failure of the run itself names no file.
    EXPECT_EQ(wad::reasonLine(program, "", wad::RuntimeError(wad::kErrorReportWrite, wad::Site::ReportWrite)),
              "korva: the report file could not be written.");
    const wad::FailureText text = korva::failureText(error);
    EXPECT_EQ(text.status, 100);
    EXPECT_EQ(text.message, "Runtime error 100 at 0001:0005.");
    EXPECT_EQ(text.reason, "the directory runs past the end of the file");
    EXPECT_EQ(text.sentence(), "Runtime error 100 at 0001:0005. The directory runs past the end of the file.");
}

}  // namespace
