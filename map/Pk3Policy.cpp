#include "map/Pk3Policy.h"

#include "container/zip/EntryInput.h"
#include "platform/Ascii.h"

namespace wad {

namespace {

bool endsWithWad(std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".wad"; }

// What a Mac's Finder adds to an archive it makes: the __MACOSX/ folder and
// the ._NAME files beside the entries, resource forks, never the content.
bool isFinderFile(std::string_view normal) {
    const size_t slash = normal.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? normal : normal.substr(slash + 1);
    return normal.compare(0, 9, "__macosx/") == 0 || last.compare(0, 2, "._") == 0;
}

// By EntryRole.
constexpr std::string_view kSkippedRoleReasons[] = {"", "", "", "it is a Finder resource file",
                                                    "it is for one game only"};

}  // namespace

Archive openArchive(WadFile& file, uint64_t fileSize, const zip::Directory& directory) {
    Archive archive{directory, fileSize, {}, {}};
    std::string top;
    bool common = true;
    bool first = true;  // no entry of the content seen yet
    // An entry at a time, so that nothing past the first entry outside a
    // common folder is read here.
    uint64_t next = directory.offset;
    for (uint64_t i = 0; i < directory.entries && common; ++i) {
        const std::string name = zip::normalName(zip::readEntry(file, directory, next, fileSize).storedName);
        if (isFinderFile(name)) continue;
        const size_t slash = name.find('/');
        if (slash == std::string::npos || (!first && name.compare(0, slash + 1, top) != 0)) common = false;
        if (first && slash != std::string::npos) top = name.substr(0, slash + 1);
        first = false;
    }
    if (common && !first && top != "maps/") archive.top = top;
    return archive;
}

std::string policyName(const Archive& archive, const zip::Entry& entry) {
    std::string name = zip::normalName(entry.storedName);
    if (name.compare(0, archive.top.size(), archive.top) == 0) name.erase(0, archive.top.size());
    return name;
}

EntryRole entryRole(const Archive& archive, const zip::Entry& entry) {
    const std::string normal = zip::normalName(entry.storedName);
    if (isFinderFile(normal)) return endsWithWad(normal) ? EntryRole::FinderFile : EntryRole::Other;
    // Every entry of the content lies under the top folder.
    const std::string_view name = std::string_view(normal).substr(archive.top.size());
    if (name.compare(0, 5, "maps/") == 0 && name.find('/', 5) == std::string_view::npos && endsWithWad(name.substr(5)))
        return EntryRole::Map;
    if (name.find('/') == std::string_view::npos && endsWithWad(name)) return EntryRole::RootWad;
    if (name.compare(0, 7, "filter/") == 0 && endsWithWad(name)) return EntryRole::OneGame;
    return EntryRole::Other;
}

std::string_view skippedRoleReason(EntryRole role) { return kSkippedRoleReasons[static_cast<size_t>(role)]; }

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
