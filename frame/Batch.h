// The runner of a batch (/B): every file the arguments name (a folder's
// found in it) is a single run of that file, read by one of n workers
// (/Jn), written into its own part, and the form's joiner writes the parts
// in the order of the arguments, whatever n is.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frame/ProgramEntry.h"

namespace wad {

// Runs the batch of the arguments' files: fileSystem is the platform's
// files as they are, which every worker reads through; out is the batch's
// output, whose banner the skeleton has written.  structured tells how a
// single run of the switches writes its messages.  Returns the exit
// status: 0, or the status of the first file that failed.
int runBatch(const ProgramDescription& program, const RunArguments& arguments, bool structured, FileSystem& fileSystem,
             ReportOutput& out);

}  // namespace wad
