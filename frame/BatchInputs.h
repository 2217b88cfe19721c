// The inputs of a batch: the files each argument names, a folder walked for
// the files of the programs' kinds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace wad {

struct BatchInput {
    std::string path;
    int error = 0;  // a folder that could not be listed (the error number)
};

// Appends the inputs the argument names, in order: a file (or a missing
// name) as given; a folder walked for the files whose names end in .wad,
// .pk3, .pke or .zip (in any case), all the way down.  Within a folder the
// names go in byte order, files and folders alike, and a folder's files
// come where its name falls.  A name is joined onto the argument as typed,
// with the last separator it holds ('/' when it holds none; '\' on
// Windows).  A symbolic link to a folder inside the walk is not followed,
// one to a file is; the argument itself may be a link to a folder.  A
// folder that cannot be listed is an input with its error.  A tree of
// folders is listed on as many threads (the batch's workers), the order
// the same.
void collectBatchInputs(FileSystem& fileSystem, const std::string& argument, std::vector<BatchInput>& inputs,
                        size_t threads = 1);

// Under /B: whether an argument that starts with '/' names an existing file
// or folder (or anything else the system knows by that name, or cannot
// tell about, so that such an input fails where it shows).
bool namesExistingPath(FileSystem& fileSystem, const std::string& argument);

}  // namespace wad
