// The names of paths as the user types them: which characters separate
// the names of a path, and how a name is joined onto a folder's path.
#pragma once

#include <string>
#include <string_view>

namespace wad {

// True for '/', and on Windows for '\\' too.
bool isPathSeparator(char c);

// The separator that joins names onto a path as the user typed it: the
// last separator the path holds, else the platform's own ('/', or '\\' on
// Windows).
char joiningSeparator(std::string_view path);

// The path of the entry name of the folder at path: the separator between
// them unless the path ends in a separator (or, on Windows, names a drive
// alone, as "C:").
std::string joinedPath(std::string_view path, char separator, std::string_view name);

}  // namespace wad
