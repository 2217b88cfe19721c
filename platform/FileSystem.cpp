/*
 * Tests a path by opening it for reading; a failed close also gives false.
 */
#include "platform/FileSystem.h"

namespace wad {

bool fileExists(FileSystem& fileSystem, const std::string& path) {
    if (path.empty()) return false;
    std::unique_ptr<InputFile> file;
    if (fileSystem.openInput(path, file) != 0) return false;
    return file->close() == 0;
}

}  // namespace wad
