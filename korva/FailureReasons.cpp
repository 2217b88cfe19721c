/*
 * Words the failures of korva's map records and patch file from one table, which serves both the
 * program's own failure messages and those in korva's documents.
 */
#include "korva/FailureReasons.h"

#include "korva/Patches.h"
#include "korva/Tally.h"

namespace korva {

namespace {

// Each row gives the site, the text for a record cut off by the file's end, then the text for a
// failed read.
constexpr wad::SiteReason kReasons[] = {
    {kMapSites.things, "a THINGS record runs past the end of the file", "a THINGS record could not be read"},
    {kMapSites.sectors, "a SECTORS record runs past the end of the file", "a SECTORS record could not be read"},
    {kMapSites.linedefs, "a LINEDEFS record runs past the end of the file", "a LINEDEFS record could not be read"},
    {kMapSites.sidedefs, "a SIDEDEFS record runs past the end of the file", "a SIDEDEFS record could not be read"},
    {kMapSites.vertexes, "a VERTEXES record runs past the end of the file", "a VERTEXES record could not be read"},
    {kPatchFileRead, "", "the patch file could not be read"},
    {kPatchFileClose, "", "the patch file could not be closed"},
};

}  // namespace

std::span<const wad::SiteReason> failureReasons() { return kReasons; }

wad::FailureText failureText(const wad::RuntimeError& error) { return wad::failureText(error, kReasons); }

}  // namespace korva
