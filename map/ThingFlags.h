// What a thing's flags say, decoded once for each map format: the skills
// it appears on, whether it exists only in multiplayer games, whether it is
// friendly, and UDMF's nocount and countsecret.  What the rules make of
// friends, nocount and countsecret is theirs (rules/Rules.h).
#pragma once

#include <bit>
#include <cstdint>

#include "map/MapModel.h"

namespace wad {

struct ThingFlags {
    uint8_t skills = 0;            // bit 0 skill 1 ... bit 4 skill 5
    bool multiplayerOnly = false;  // absent from single-player games
    bool friendly = false;
    bool nocount = false;      // UDMF only
    bool countsecret = false;  // UDMF only
};

// The skills of each skill group of the binary formats.
inline constexpr uint8_t kEasySkills = 0b00011;    // skills 1 and 2
inline constexpr uint8_t kMediumSkills = 0b00100;  // skill 3
inline constexpr uint8_t kHardSkills = 0b11000;    // skills 4 and 5 (UV and NM)

// The flag bits of a binary format's THINGS: one bit for each skill group;
// the bit that decides single-player or multiplayer games, and whether a
// thing with it set or clear exists only in multiplayer games; the friend
// bit, and a bit that, when set, masks the flags with 31 (so no friend).
struct BinaryFlagBits {
    uint16_t easy, medium, hard;
    uint16_t multiplayer;
    bool multiplayerWhenSet;
    uint16_t friendly;
    uint16_t friendMask;  // 0: none
};

// DOOM: skills 1, 2, 4; the netgame-only bit 16; friend 128 unless 256.
inline constexpr BinaryFlagBits kDoomFlagBits{1, 2, 4, 16, true, 128, 256};
// Hexen: the same skill bits; a thing without the single-player bit 0x0100
// exists only in multiplayer games; friend 0x2000.
inline constexpr BinaryFlagBits kHexenFlagBits{1, 2, 4, 0x0100, false, 0x2000, 0};

// The flags of a binary thing.
constexpr ThingFlags decodeBinaryFlags(const BinaryFlagBits& bits, uint16_t flags) {
    ThingFlags decoded;
    decoded.skills =
        static_cast<uint8_t>(((flags & bits.easy) ? kEasySkills : 0) | ((flags & bits.medium) ? kMediumSkills : 0) |
                             ((flags & bits.hard) ? kHardSkills : 0));
    decoded.multiplayerOnly = ((flags & bits.multiplayer) != 0) == bits.multiplayerWhenSet;
    decoded.friendly = (flags & bits.friendly) != 0 && (flags & bits.friendMask) == 0;
    return decoded;
}

// Moves the one bit of `from` in value to the one bit of `to`, without a
// branch: the record loops class things by their flags so.
template <uint32_t kFrom, uint32_t kTo>
constexpr uint32_t moveBit(uint32_t value) {
    static_assert(std::has_single_bit(kFrom) && std::has_single_bit(kTo));
    constexpr int kShift = std::countr_zero(kTo) - std::countr_zero(kFrom);
    if constexpr (kShift >= 0)
        return (value << kShift) & kTo;
    else
        return (value >> -kShift) & kTo;
}

// The keys of a UDMF thing block that say what its flags say.
enum class UdmfThingKey : uint8_t { Skill1, Skill2, Skill3, Skill4, Skill5, Single, Friend, Nocount, Countsecret };

// A UDMF thing's flags, set key by key as the block is read: skillN, single
// (a thing not in single-player games exists only in multiplayer games),
// friend, nocount and countsecret, each true or not.
constexpr void setUdmfFlag(ThingFlags& flags, UdmfThingKey key, bool isTrue) {
    // The skills first: most of a thing's keys.
    if (key <= UdmfThingKey::Skill5) {
        const auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(key));
        flags.skills = static_cast<uint8_t>(isTrue ? flags.skills | bit : flags.skills & ~bit);
    } else if (key == UdmfThingKey::Single) {
        flags.multiplayerOnly = !isTrue;
    } else if (key == UdmfThingKey::Friend) {
        flags.friendly = isTrue;
    } else if (key == UdmfThingKey::Nocount) {
        flags.nocount = isTrue;
    } else {
        flags.countsecret = isTrue;
    }
}

// A UDMF thing block's flags before any key: no skill, not single.
inline constexpr ThingFlags kUdmfThingDefaults{0, true, false, false, false};

}  // namespace wad
