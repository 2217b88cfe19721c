// The reasons of korva's own places of failure (frame/Failures.h): its
// map records (korva/Tally.h) and its /X file (korva/Patches.h).
#pragma once

#include <span>

#include "frame/Failures.h"

namespace korva {

std::span<const wad::SiteReason> failureReasons();

// A failure as korva's documents write it.
wad::FailureText failureText(const wad::RuntimeError& error);

}  // namespace korva
