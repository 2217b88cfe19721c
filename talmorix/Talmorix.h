// talmorix from its entry to its exit: the secret sectors of every map.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "frame/Failures.h"
#include "platform/FileSystem.h"

namespace talmorix {

std::string banner();

// The reasons of talmorix's own places of failure: its map records.
std::span<const wad::SiteReason> failureReasons();

// The arguments after the program name; only the first is used.
// Returns the exit status.
int runTalmorix(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem);

}  // namespace talmorix
