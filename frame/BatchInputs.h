// The inputs of a batch (/B): the files each argument names, a folder's
// walked for the files that the programs read.
#pragma once

#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace wad {

struct BatchInput {
    std::string path;
    int error = 0;  // error: a folder that could not be listed (errno)
};

// Appends the inputs the argument names, in order: a file (or a missing name) as given; a
// folder walked recursively for files ending in .wad .pk3 .pke .zip (any case), in byte order of
// the names within each folder, symbolic links to folders not followed.
void collectBatchInputs(FileSystem& fileSystem, const std::string& argument, std::vector<BatchInput>& inputs);

// Under /B: whether an argument that starts with '/' names an existing file or folder.
bool namesExistingPath(FileSystem& fileSystem, const std::string& argument);

}  // namespace wad
