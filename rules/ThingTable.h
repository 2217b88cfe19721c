// What the thing types of a game mean: for each counted kind its name (the
// JSON key and CSV column), the report's label, one thing's name, the
// atlas's mark and its hit points; for each thing type its kind and what
// it counts as on the intermission screen.  The table is a value, built
// once per run (doomThingTable) and handed to whatever reads it: the tally,
// the totals, the documents and the atlas.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rules/Rules.h"

namespace korva {

// How the atlas marks a thing: by its group (Ammo: ammunition and
// backpacks), keys in their key colour; the player starts and the secret
// thing are drawn though no kind counts them.
enum class MarkKind : uint8_t {
    Monster,
    Weapon,
    Ammo,
    Health,
    Armor,
    PowerUp,
    BlueKey,
    RedKey,
    YellowKey,
    PlayerStart,
    SecretThing
};

// The kinds korva counts, in the order of the documents: the slots of
// ThingCounts, and the names the totals and the report's blocks use.
enum ThingKind : uint8_t {
    BulletBoxes,
    BulletClips,
    ShellBoxes,
    FourShells,
    RocketBoxes,
    SingleRockets,
    EnergyPacks,
    EnergyCells,
    Chainsaws,
    Shotguns,
    SuperShotguns,
    Chainguns,
    RocketLaunchers,
    PlasmaGuns,
    Bfg9000s,
    Backpacks,
    Stimpaks,
    Medikits,
    HealthPotions,
    SpiritualArmor,
    GreenArmor,
    BlueArmor,
    Megaspheres,
    SoulSpheres,
    BerserkPacks,
    Troopers,
    Sergeants,
    Imps,
    SsSoldiers,
    HeavyWeaponDudes,
    Demons,
    Spectres,
    LostSouls,
    Cacodemons,
    HellKnights,
    BaronsOfHell,
    Arachnotrons,
    ArchViles,
    PainElementals,
    Revenants,
    Mancubi,
    Spiderdemons,
    Cyberdemons,
    Invulnerabilities,
    PartialInvisibilities,
    RadiationSuits,
    ComputerMaps,
    LightVisors,
    BlueKeys,
    BlueSkullkeys,
    RedKeys,
    RedSkullkeys,
    YellowKeys,
    YellowSkullkeys,
};

inline constexpr size_t kThingKindCount = YellowSkullkeys + 1;

// The things of a map, counted by kind; every count wraps modulo 2^32.
using ThingCounts = std::array<int32_t, kThingKindCount>;

// No kind: a type the table does not count by kind.
inline constexpr uint8_t kNoKind = kThingKindCount;

// What a thing of a type counts as for the kills, items and secrets: a
// kill under every rule, a kill under zdoom only (the lost soul), an item,
// a secret (under the rules that count secret things), or nothing.
enum class TallyRole : uint8_t { None, Kill, ZdoomKill, Item, Secret };
inline constexpr size_t kTallyRoles = 5;

// Whether a thing of the role is a kill under the rule.
constexpr bool isKill(TallyRole role, secrets::Rule rule) {
    return role == TallyRole::Kill || (role == TallyRole::ZdoomKill && rule == secrets::Rule::Zdoom);
}

struct KindMeaning {
    std::string_view name;   // the JSON key and CSV column
    std::string_view label;  // the report's
    std::string_view one;    // one thing of the kind, as the atlas names it
    MarkKind mark;
    // What one monster adds to the monster strength; 0 for no monster.
    uint32_t hitPoints = 0;
    uint16_t radius = 20;      // in map units, the atlas's mark
    uint32_t spawnHealth = 0;  // a monster's, which shades its mark; 0 for no monster
};

// A type the atlas draws that no kind counts: one thing's name, its mark
// and its radius.
struct DrawnType {
    uint16_t type;
    std::string_view one;
    MarkKind mark;
    uint16_t radius;
};

struct TypeMeaning {
    uint16_t type;
    uint8_t kind;  // a ThingKind, or kNoKind for a type that only the tallies count
    TallyRole role;
};

class ThingTable {
public:
    // Every kind's meaning, and the types: each type once, and the types
    // of one kind in one role.
    // The drawn types are none of the types' kinds.
    ThingTable(const std::array<KindMeaning, kThingKindCount>& kinds, std::vector<TypeMeaning> types,
               std::vector<DrawnType> drawn = {});

    std::span<const KindMeaning> kinds() const { return kinds_; }
    // The kinds marked as monsters, with their hit points, in kind order.
    struct Monster {
        uint8_t kind;
        uint32_t hitPoints;
    };
    std::span<const Monster> monsters() const { return monsters_; }
    const KindMeaning& kind(size_t kind) const { return kinds_[kind]; }
    // The types the table knows, in ascending order.
    std::span<const TypeMeaning> types() const { return types_; }
    // The type's meaning, or null for a type the table does not know
    // (every type above 65535: UDMF has 32-bit types).
    const TypeMeaning* find(uint32_t type) const;
    // The kind that counts a type, or kNoKind.
    uint8_t kindOf(uint32_t type) const {
        const TypeMeaning* meaning = find(type);
        return meaning == nullptr ? kNoKind : meaning->kind;
    }

    // How the atlas draws a type no kind counts, or null.
    const DrawnType* drawn(uint32_t type) const;
    std::span<const DrawnType> drawnTypes() const { return drawn_; }

private:
    std::array<KindMeaning, kThingKindCount> kinds_;
    std::vector<Monster> monsters_;
    std::vector<TypeMeaning> types_;
    std::vector<DrawnType> drawn_;
};

// The stock DOOM things.
ThingTable doomThingTable();

}  // namespace korva
