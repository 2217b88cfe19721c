// How each family of engines counts a map: which sectors are secret, which
// things are kills, items and secrets.  `doom` is the original game's
// rule, `boom` the Boom/MBF family's (Boom, MBF, PrBoom+, DSDA-Doom),
// `zdoom` the ZDoom family's (GZDoom and its forks).  Shared by korva and
// talmorix.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "map/MapModel.h"
#include "map/udmf/Udmf.h"

namespace secrets {

enum class Rule : uint8_t { Doom, Boom, Zdoom };

// "doom", "boom" or "zdoom".
std::string_view ruleName(Rule rule);

// The rule a /C value names, in any case; none for any other value.
std::optional<Rule> ruleNamed(std::string_view value);

// The namespace of a TEXTMAP, as far as the rules tell namespaces apart:
// the value of its last global `namespace` assignment that is a string,
// in any case; None without one.
enum class UdmfNamespace : uint8_t { None, Doom, Heretic, Strife, Zdoom, ZdoomTranslated, Vavoom, Other };

UdmfNamespace namespaceNamed(std::string_view text);

// The namespace of a `namespace` assignment's string (Other for one
// longer than the reader keeps).
UdmfNamespace namespaceOf(const wad::UdmfText& text);

// A sector's special as a secret test: special == equal, or any of bits set.
struct SecretTest {
    uint32_t equal;  // 0x10000 and above: no special equals it
    uint32_t bits;

    // Without a branch: the record loops test every sector.
    bool operator()(uint32_t special) const {
        return static_cast<bool>(static_cast<int>(special == equal) | static_cast<int>((special & bits) != 0));
    }
};

inline constexpr SecretTest kDoomSecrets{9, 0};
inline constexpr SecretTest kBoomSecrets{9, 128};
inline constexpr SecretTest kZdoomSecrets{0x10000, 1024};

// The test for the sectors of a map of the format (and, for UDMF, of the
// namespace) under the rule: doom, special 9; boom, 9 or bit 128; zdoom,
// as boom in DOOM format and in a UDMF namespace doom, heretic, strife or
// zdoomtranslated, else bit 1024.
constexpr SecretTest secretTest(Rule rule, wad::MapFormat format, UdmfNamespace ns = UdmfNamespace::None) {
    if (rule == Rule::Doom) return kDoomSecrets;
    if (rule == Rule::Boom || format == wad::MapFormat::Doom) return kBoomSecrets;
    const bool boomNamespace = ns == UdmfNamespace::Doom || ns == UdmfNamespace::Heretic ||
                               ns == UdmfNamespace::Strife || ns == UdmfNamespace::ZdoomTranslated;
    return format == wad::MapFormat::Udmf && boomNamespace ? kBoomSecrets : kZdoomSecrets;
}

// Whether friendly monsters (DOOM format: flag 128 unless flag 256 is set;
// Hexen format: flag 0x2000; UDMF: friend = true) are no kills.
bool friendsAreNoKills(Rule rule, wad::MapFormat format);

// Whether `nocount = true` makes a UDMF thing neither kill nor item.
bool honoursNocount(Rule rule, UdmfNamespace ns);

// Whether `countsecret = true` makes a UDMF thing a secret.
bool honoursCountsecret(Rule rule, UdmfNamespace ns);

// Whether things count as secrets at all (type 9046 and countsecret).
inline bool countsSecretThings(Rule rule) { return rule == Rule::Zdoom; }

}  // namespace secrets
