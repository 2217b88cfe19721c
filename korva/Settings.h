// korva's options, its switches and the name under which the WAD is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Rules.h"

namespace korva {

struct AnalyzerSettings {
    std::string mapFilter;                     // /M, upper-cased after all switches; empty = every map
    int32_t findItemType = -1;                 // /F, 0..4999; -1 = no search
    bool ammoFromMonsters = true;              // /A clears
    bool allSkills = false;                    // /S sets
    bool netgameThings = false;                // /N sets
    bool startupHealthAmmo = true;             // /I clears
    uint8_t painElementalSouls = 2;            // /P, 0..50
    uint8_t detailLevel = 3;                   // /D, 1..5
    uint8_t skillLevel = 0;                    // /L, 1..5; 0 = UV/NM
    secrets::Rule rule = secrets::Rule::Doom;  // /C
    bool showTallies = false;                  // /T
    std::string folder;                        // /R under a form that writes a folder
    // /X, the last: a DEHACKED patch applied after the WAD's own; empty for
    // /X alone, which applies no patch at all; none without /X.
    std::optional<std::string> patchFile;

    bool operator==(const AnalyzerSettings&) const = default;
};

// A switch number: leading blanks, an optional sign, then decimal digits
// that fit a signed 32-bit value, or "$" and at most 8 significant hex
// digits.  Nothing may follow.  Anything else is no number.
std::optional<int32_t> parseNumber(std::string_view text);

// Whether a /L value names a skill level, as the switch reads it.
bool namesSkillLevel(std::string_view value);

// Carries out one /R with its value.  Returns false when the redirection
// was refused, which ends the run.
using RedirectReport = std::function<bool(const std::string& path)>;

// Reads the switches (the arguments after the WAD argument) into settings.
// Returns false when a /R was refused; the switches after it are not read.
bool parseSwitches(const std::vector<std::string>& switches, AnalyzerSettings& settings,
                   const RedirectReport& redirect);

// "a" to "z" become capitals; every other character stays.
std::string upperCase(std::string_view text);

// The last part of a file's name as given: after the last backslash, colon
// or slash.
std::string_view lastNamePart(std::string_view argument);

// The WAD argument's file name without directory and extension, cut to 8
// characters (see wad::utf8SequenceLength), upper-cased in ASCII only, with
// ".WAD" appended.  The directory part ends at
// the last backslash, colon or slash.
std::string makeDisplayName(std::string_view wadArgument, std::string_view extension = ".WAD");

}  // namespace korva
