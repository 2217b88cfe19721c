// How each family of engines counts a map: which sectors are secret, which
// things are kills, items and secrets.  `doom` is the original game's
// rule, `boom` Boom 2.02's (PrBoom+ and DSDA-Doom at complevel 9), `mbf`
// MBF's (MBF21 and the Boom family's ports at their default complevel),
// `zdoom` the ZDoom family's (GZDoom and its forks).  Shared by korva and
// talmorix.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "map/MapMarkers.h"
#include "map/MapModel.h"
#include "map/udmf/Udmf.h"

namespace secrets {

enum class Rule : uint8_t { Doom, Boom, Mbf, Zdoom };

// "doom", "boom", "mbf" or "zdoom".
std::string_view ruleName(Rule rule);

// The names of every rule, by Rule.
std::span<const std::string_view> ruleNames();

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

// A sector's special as a secret test: special == equal, or any of bits
// set; with boomNine, the special read as a signed 16-bit number, as the
// Boom family's engines hold it, matches in place of equal when it is below
// 32 and its low five bits are 9.
struct SecretTest {
    uint32_t equal;  // 0x10000 and above: no special equals it
    uint32_t bits;
    bool boomNine = false;

    // The secrets the sector adds: one for each part of the test it meets
    // (so two, under Boom, for a negative special of low bits 9 with bit
    // 128).  Without a branch: the record loops test every sector.
    constexpr uint32_t count(uint32_t special) const {
        const bool nine = boomNine ? signedNine(special) : special == equal;
        return static_cast<uint32_t>(nine) + static_cast<uint32_t>((special & bits) != 0);
    }
    constexpr bool operator()(uint32_t special) const { return count(special) != 0; }

    // Whether the special's low 16 bits, read signed, are below 32 with
    // the low five bits 9.
    static constexpr bool signedNine(uint32_t special) {
        const uint32_t low = special & 0xFFFF;
        return static_cast<bool>(static_cast<int>((low & 31) == 9) &
                                 (static_cast<int>(low < 32) | static_cast<int>(low >= 0x8000)));
    }

    bool operator==(const SecretTest&) const = default;
};

// Calls f with the test as a function of the special alone, in the shape
// the test takes (special 9 alone, bits alone, Boom's, or both), so that a
// record loop does no more a record than its test needs: the common test
// of special 9 costs one comparison.
template <typename F>
void withTestShape(SecretTest test, F&& f) {
    if (test.bits == 0)
        f([equal = test.equal](uint32_t special) { return special == equal; });
    else if (test.equal > 0xFFFF)
        f([bits = test.bits](uint32_t special) { return (special & bits) != 0; });
    else if (test.boomNine)
        // The low five bits first: most specials are no 9 there.
        f([bits = test.bits](uint32_t special) {
            return (special & bits) != 0 || ((special & 31) == 9 && SecretTest::signedNine(special));
        });
    else
        f([equal = test.equal, bits = test.bits](uint32_t special) {
            return static_cast<bool>(static_cast<int>(special == equal) | static_cast<int>((special & bits) != 0));
        });
}

inline constexpr SecretTest kDoomSecrets{9, 0};
inline constexpr SecretTest kBoomSecrets{9, 128, true};
// zdoom's test of a DOOM-format map: special 9 (unsigned), or bit 128.
inline constexpr SecretTest kZdoomDoomSecrets{9, 128};
inline constexpr SecretTest kZdoomSecrets{0x10000, 1024};

// The test for the sectors of a map of the format (and, for UDMF, of the
// namespace) under the rule: doom, special 9; boom and mbf, bit 128, and
// a signed special below 32 whose low five bits are 9; zdoom, special 9 or
// bit 128 in DOOM format and in a UDMF namespace doom, heretic, strife or
// zdoomtranslated, else bit 1024.
constexpr SecretTest secretTest(Rule rule, wad::MapFormat format, UdmfNamespace ns = UdmfNamespace::None) {
    if (rule == Rule::Doom) return kDoomSecrets;
    if (rule == Rule::Boom || rule == Rule::Mbf) return kBoomSecrets;
    if (format == wad::MapFormat::Doom) return kZdoomDoomSecrets;
    const bool boomNamespace = ns == UdmfNamespace::Doom || ns == UdmfNamespace::Heretic ||
                               ns == UdmfNamespace::Strife || ns == UdmfNamespace::ZdoomTranslated;
    return format == wad::MapFormat::Udmf && boomNamespace ? kZdoomDoomSecrets : kZdoomSecrets;
}

// Whether friendly monsters (DOOM format: flag 128 unless flag 256 is set;
// Hexen format: flag 0x2000; UDMF: friend = true) are no kills: under mbf
// (not in Hexen format) and zdoom.  Boom 2.02 knows no friends.
bool friendsAreNoKills(Rule rule, wad::MapFormat format);

// Whether `nocount = true` makes a UDMF thing neither kill nor item.
bool honoursNocount(Rule rule, UdmfNamespace ns);

// Whether `countsecret = true` makes a UDMF thing a secret.
bool honoursCountsecret(Rule rule, UdmfNamespace ns);

// Whether things count as secrets at all (type 9046 and countsecret).
inline bool countsSecretThings(Rule rule) { return rule == Rule::Zdoom; }

// The map markers of the rule: under zdoom, as the ZDoom family finds
// maps, any entry right before a THINGS or TEXTMAP entry too.
inline wad::MarkerRule markerRule(Rule rule) {
    return rule == Rule::Zdoom ? wad::MarkerRule::AnyNameBeforeMap : wad::MarkerRule::Classic;
}

}  // namespace secrets
