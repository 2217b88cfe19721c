/*
 * Joins names onto paths in the style the user typed: the separator that joiningSeparator finds in
 * a path can be handed to joinedPath, which adds it only where the path ends in a name.
 */
#include "platform/PathNames.h"

namespace wad {

namespace {

#ifdef _WIN32
constexpr char kOwnSeparator = '\\';
#else
constexpr char kOwnSeparator = '/';
#endif

// True when the path needs no separator before a name joined onto it.
bool endsAName(std::string_view path) {
    if (path.empty() || isPathSeparator(path.back())) return false;
#ifdef _WIN32
    // "C:" alone means the drive's current folder, so "a" joins as "C:a"; "C:\a" would lie in the
    // root.
    if (path.size() == 2 && path[1] == ':') return false;
#endif
    return true;
}

}  // namespace

bool isPathSeparator(char c) { return c == '/' || (kOwnSeparator == '\\' && c == '\\'); }

char joiningSeparator(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (isPathSeparator(path[i - 1])) return path[i - 1];
    return kOwnSeparator;
}

std::string joinedPath(std::string_view path, char separator, std::string_view name) {
    std::string joined;
    joined.reserve(path.size() + 1 + name.size());
    joined.append(path);
    if (endsAName(path)) joined += separator;
    joined.append(name);
    return joined;
}

}  // namespace wad
