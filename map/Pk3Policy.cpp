#include "map/Pk3Policy.h"

#include "container/zip/EntryInput.h"
#include "platform/Ascii.h"

namespace wad {

namespace {

bool endsWithWad(std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".wad"; }

}  // namespace

Archive openArchive(WadFile& file, uint64_t fileSize, const zip::Directory& directory) {
    Archive archive{directory, fileSize, {}};
    std::string top;
    bool common = directory.entries > 0;
    // An entry at a time, so that nothing past the first entry outside a
    // common folder is read here.
    uint64_t next = directory.offset;
    for (uint64_t i = 0; i < directory.entries && common; ++i) {
        const std::string name = zip::normalName(zip::readEntry(file, directory, next, fileSize).storedName);
        const size_t slash = name.find('/');
        if (slash == std::string::npos || (i > 0 && name.compare(0, slash + 1, top) != 0)) common = false;
        if (i == 0 && slash != std::string::npos) top = name.substr(0, slash + 1);
    }
    if (common && top != "maps/") archive.top = top;
    return archive;
}

std::string policyName(const Archive& archive, const zip::Entry& entry) {
    return zip::normalName(entry.storedName).substr(archive.top.size());
}

EntryRole entryRole(std::string_view name) {
    if (name.compare(0, 5, "maps/") == 0 && name.find('/', 5) == std::string_view::npos && endsWithWad(name.substr(5)))
        return EntryRole::Map;
    if (name.find('/') == std::string_view::npos && endsWithWad(name)) return EntryRole::RootWad;
    return EntryRole::Other;
}

std::string unreadableReason(const zip::Entry& entry) {
    if (entry.flags & 1) return "it is encrypted";
    if (entry.method != 0 && entry.method != 8)
        return "compression method " + std::to_string(entry.method) + " is not supported";
    if (entry.method == 8 && entry.size > zip::kMaxInflated) return "too large";
    return {};
}

std::string entryMapName(const std::string& stored) {
    std::string name = stored.substr(stored.find_last_of("/\\") + 1);
    name.resize(name.size() - 4);
    for (char& c : name) c = asciiUpper(c);
    return name;
}

}  // namespace wad
