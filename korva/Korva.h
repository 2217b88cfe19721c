// korva from its entry to its exit, over a file layer that tests and
// fuzzers can substitute.
#pragma once

#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace korva {

std::string banner();

// The arguments after the program name.  Returns the exit status.
int runKorva(const std::vector<std::string>& arguments, wad::FileSystem& fileSystem);

}  // namespace korva
