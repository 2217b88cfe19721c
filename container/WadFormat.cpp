/*
 * Converts lump names between text and their fixed eight bytes, and recognises the IWAD and PWAD
 * identifications.
 */
#include "container/WadFormat.h"

namespace wad {

LumpName makeLumpName(std::string_view text) {
    LumpName name{};
    for (size_t i = 0; i < kLumpNameSize && i < text.size(); ++i) name[i] = static_cast<uint8_t>(text[i]);
    return name;
}

std::string mapNameOf(const LumpName& name) {
    std::string text;
    for (uint8_t byte : name) {
        // A name that fills all eight bytes has no NUL and is taken whole.
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

bool isWadIdentification(const std::array<uint8_t, 4>& id) {
    const bool wad = id[1] == 'W' && id[2] == 'A' && id[3] == 'D';
    return wad && (id[0] == 'I' || id[0] == 'P');
}

}  // namespace wad
