#include "rules/Dehacked.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/Ascii.h"

namespace korva {

namespace {

// The stock DOOM things, by thing number from 1: editor number, spawn
// health and flags.
constexpr EngineThing kStockThings[] = {
    {-1, 100, 0x02000c06},     // 1 MT_PLAYER
    {3004, 20, 0x00400006},    // 2 MT_POSSESSED
    {9, 30, 0x00400006},       // 3 MT_SHOTGUY
    {64, 700, 0x00400006},     // 4 MT_VILE
    {-1, 1000, 0x00000210},    // 5 MT_FIRE
    {66, 300, 0x00400006},     // 6 MT_UNDEAD
    {-1, 1000, 0x00010610},    // 7 MT_TRACER
    {-1, 1000, 0x00000210},    // 8 MT_SMOKE
    {67, 600, 0x00400006},     // 9 MT_FATSO
    {-1, 1000, 0x00010610},    // 10 MT_FATSHOT
    {65, 70, 0x00400006},      // 11 MT_CHAINGUY
    {3001, 60, 0x00400006},    // 12 MT_TROOP
    {3002, 150, 0x00400006},   // 13 MT_SERGEANT
    {58, 150, 0x00440006},     // 14 MT_SHADOWS
    {3005, 400, 0x00404206},   // 15 MT_HEAD
    {3003, 1000, 0x00400006},  // 16 MT_BRUISER
    {-1, 1000, 0x00010610},    // 17 MT_BRUISERSHOT
    {69, 500, 0x00400006},     // 18 MT_KNIGHT
    {3006, 100, 0x00004206},   // 19 MT_SKULL
    {7, 3000, 0x00400006},     // 20 MT_SPIDER
    {68, 500, 0x00400006},     // 21 MT_BABY
    {16, 4000, 0x00400006},    // 22 MT_CYBORG
    {71, 400, 0x00404206},     // 23 MT_PAIN
    {84, 50, 0x00400006},      // 24 MT_WOLFSS
    {72, 100, 0x00400306},     // 25 MT_KEEN
    {88, 250, 0x00000006},     // 26 MT_BOSSBRAIN
    {89, 1000, 0x00000018},    // 27 MT_BOSSSPIT
    {87, 1000, 0x00000018},    // 28 MT_BOSSTARGET
    {-1, 1000, 0x00011610},    // 29 MT_SPAWNSHOT
    {-1, 1000, 0x00000210},    // 30 MT_SPAWNFIRE
    {2035, 20, 0x00080006},    // 31 MT_BARREL
    {-1, 1000, 0x00010610},    // 32 MT_TROOPSHOT
    {-1, 1000, 0x00010610},    // 33 MT_HEADSHOT
    {-1, 1000, 0x00010610},    // 34 MT_ROCKET
    {-1, 1000, 0x00010610},    // 35 MT_PLASMA
    {-1, 1000, 0x00010610},    // 36 MT_BFG
    {-1, 1000, 0x00010610},    // 37 MT_ARACHPLAZ
    {-1, 1000, 0x00000210},    // 38 MT_PUFF
    {-1, 1000, 0x00000010},    // 39 MT_BLOOD
    {-1, 1000, 0x00000210},    // 40 MT_TFOG
    {-1, 1000, 0x00000210},    // 41 MT_IFOG
    {14, 1000, 0x00000018},    // 42 MT_TELEPORTMAN
    {-1, 1000, 0x00000210},    // 43 MT_EXTRABFG
    {2018, 1000, 0x00000001},  // 44 MT_MISC0
    {2019, 1000, 0x00000001},  // 45 MT_MISC1
    {2014, 1000, 0x00800001},  // 46 MT_MISC2
    {2015, 1000, 0x00800001},  // 47 MT_MISC3
    {5, 1000, 0x02000001},     // 48 MT_MISC4
    {13, 1000, 0x02000001},    // 49 MT_MISC5
    {6, 1000, 0x02000001},     // 50 MT_MISC6
    {39, 1000, 0x02000001},    // 51 MT_MISC7
    {38, 1000, 0x02000001},    // 52 MT_MISC8
    {40, 1000, 0x02000001},    // 53 MT_MISC9
    {2011, 1000, 0x00000001},  // 54 MT_MISC10
    {2012, 1000, 0x00000001},  // 55 MT_MISC11
    {2013, 1000, 0x00800001},  // 56 MT_MISC12
    {2022, 1000, 0x00800001},  // 57 MT_INV
    {2023, 1000, 0x00800001},  // 58 MT_MISC13
    {2024, 1000, 0x00800001},  // 59 MT_INS
    {2025, 1000, 0x00000001},  // 60 MT_MISC14
    {2026, 1000, 0x00800001},  // 61 MT_MISC15
    {2045, 1000, 0x00800001},  // 62 MT_MISC16
    {83, 1000, 0x00800001},    // 63 MT_MEGA
    {2007, 1000, 0x00000001},  // 64 MT_CLIP
    {2048, 1000, 0x00000001},  // 65 MT_MISC17
    {2010, 1000, 0x00000001},  // 66 MT_MISC18
    {2046, 1000, 0x00000001},  // 67 MT_MISC19
    {2047, 1000, 0x00000001},  // 68 MT_MISC20
    {17, 1000, 0x00000001},    // 69 MT_MISC21
    {2008, 1000, 0x00000001},  // 70 MT_MISC22
    {2049, 1000, 0x00000001},  // 71 MT_MISC23
    {8, 1000, 0x00000001},     // 72 MT_MISC24
    {2006, 1000, 0x00000001},  // 73 MT_MISC25
    {2002, 1000, 0x00000001},  // 74 MT_CHAINGUN
    {2005, 1000, 0x00000001},  // 75 MT_MISC26
    {2003, 1000, 0x00000001},  // 76 MT_MISC27
    {2004, 1000, 0x00000001},  // 77 MT_MISC28
    {2001, 1000, 0x00000001},  // 78 MT_SHOTGUN
    {82, 1000, 0x00000001},    // 79 MT_SUPERSHOTGUN
    {85, 1000, 0x00000002},    // 80 MT_MISC29
    {86, 1000, 0x00000002},    // 81 MT_MISC30
    {2028, 1000, 0x00000002},  // 82 MT_MISC31
    {30, 1000, 0x00000002},    // 83 MT_MISC32
    {31, 1000, 0x00000002},    // 84 MT_MISC33
    {32, 1000, 0x00000002},    // 85 MT_MISC34
    {33, 1000, 0x00000002},    // 86 MT_MISC35
    {37, 1000, 0x00000002},    // 87 MT_MISC36
    {36, 1000, 0x00000002},    // 88 MT_MISC37
    {41, 1000, 0x00000002},    // 89 MT_MISC38
    {42, 1000, 0x00000002},    // 90 MT_MISC39
    {43, 1000, 0x00000002},    // 91 MT_MISC40
    {44, 1000, 0x00000002},    // 92 MT_MISC41
    {45, 1000, 0x00000002},    // 93 MT_MISC42
    {46, 1000, 0x00000002},    // 94 MT_MISC43
    {55, 1000, 0x00000002},    // 95 MT_MISC44
    {56, 1000, 0x00000002},    // 96 MT_MISC45
    {57, 1000, 0x00000002},    // 97 MT_MISC46
    {47, 1000, 0x00000002},    // 98 MT_MISC47
    {48, 1000, 0x00000002},    // 99 MT_MISC48
    {34, 1000, 0x00000000},    // 100 MT_MISC49
    {35, 1000, 0x00000002},    // 101 MT_MISC50
    {49, 1000, 0x00000302},    // 102 MT_MISC51
    {50, 1000, 0x00000302},    // 103 MT_MISC52
    {51, 1000, 0x00000302},    // 104 MT_MISC53
    {52, 1000, 0x00000302},    // 105 MT_MISC54
    {53, 1000, 0x00000302},    // 106 MT_MISC55
    {59, 1000, 0x00000300},    // 107 MT_MISC56
    {60, 1000, 0x00000300},    // 108 MT_MISC57
    {61, 1000, 0x00000300},    // 109 MT_MISC58
    {62, 1000, 0x00000300},    // 110 MT_MISC59
    {63, 1000, 0x00000300},    // 111 MT_MISC60
    {22, 1000, 0x00000000},    // 112 MT_MISC61
    {15, 1000, 0x00000000},    // 113 MT_MISC62
    {18, 1000, 0x00000000},    // 114 MT_MISC63
    {21, 1000, 0x00000000},    // 115 MT_MISC64
    {23, 1000, 0x00000000},    // 116 MT_MISC65
    {20, 1000, 0x00000000},    // 117 MT_MISC66
    {19, 1000, 0x00000000},    // 118 MT_MISC67
    {10, 1000, 0x00000000},    // 119 MT_MISC68
    {12, 1000, 0x00000000},    // 120 MT_MISC69
    {28, 1000, 0x00000002},    // 121 MT_MISC70
    {24, 1000, 0x00000000},    // 122 MT_MISC71
    {27, 1000, 0x00000002},    // 123 MT_MISC72
    {29, 1000, 0x00000002},    // 124 MT_MISC73
    {25, 1000, 0x00000002},    // 125 MT_MISC74
    {26, 1000, 0x00000002},    // 126 MT_MISC75
    {54, 1000, 0x00000002},    // 127 MT_MISC76
    {70, 1000, 0x00000002},    // 128 MT_MISC77
    {73, 1000, 0x00000302},    // 129 MT_MISC78
    {74, 1000, 0x00000302},    // 130 MT_MISC79
    {75, 1000, 0x00000302},    // 131 MT_MISC80
    {76, 1000, 0x00000302},    // 132 MT_MISC81
    {77, 1000, 0x00000302},    // 133 MT_MISC82
    {78, 1000, 0x00000302},    // 134 MT_MISC83
    {79, 1000, 0x00000010},    // 135 MT_MISC84
    {80, 1000, 0x00000010},    // 136 MT_MISC85
    {81, 1000, 0x00000010},    // 137 MT_MISC86
};
static_assert(std::size(kStockThings) == 137);

// MBF's extras, thing numbers 138 to 143 as the ports have them at every
// complevel: the helper dog, two beta plasma balls, the sceptre, the bible
// and the music source.
constexpr EngineThing kMbfThings[] = {
    {888, 500, 0x00400006},   {-1, 1000, 0x20010610},   {-1, 1000, 0x20010610},
    {2016, 1000, 0x00800001}, {2017, 1000, 0x00800001}, {14164, 1000, 0x00000018},
};
constexpr uint32_t kFirstMbfThing = 138;
// Up to DEHEXTRA's last thing the ports' entries spawn nothing by default;
// beyond it (DSDHacked) an entry starts out all zero.
constexpr uint32_t kLastExtraThing = 250;
constexpr EngineThing kExtraThing{-1, 1000, 0};
constexpr EngineThing kDsdhackedThing{0, 0, 0};

// The lost soul, which the ZDoom family counts as a kill.
constexpr uint32_t kLostSoul = 19;

// The map things that the engines take as player and deathmatch starts
// before they look for an entry.
constexpr uint32_t kStartTypes[] = {1, 2, 3, 4, 11};

struct BitName {
    std::string_view name;
    uint32_t mask;
};

// The mnemonics of a Bits field.
constexpr BitName kBitNames[] = {
    {"SPECIAL", 0x00000001},      {"SOLID", 0x00000002},     {"SHOOTABLE", 0x00000004},   {"NOSECTOR", 0x00000008},
    {"NOBLOCKMAP", 0x00000010},   {"AMBUSH", 0x00000020},    {"JUSTHIT", 0x00000040},     {"JUSTATTACKED", 0x00000080},
    {"SPAWNCEILING", 0x00000100}, {"NOGRAVITY", 0x00000200}, {"DROPOFF", 0x00000400},     {"PICKUP", 0x00000800},
    {"NOCLIP", 0x00001000},       {"SLIDE", 0x00002000},     {"FLOAT", 0x00004000},       {"TELEPORT", 0x00008000},
    {"MISSILE", 0x00010000},      {"DROPPED", 0x00020000},   {"SHADOW", 0x00040000},      {"NOBLOOD", 0x00080000},
    {"CORPSE", 0x00100000},       {"INFLOAT", 0x00200000},   {"COUNTKILL", 0x00400000},   {"COUNTITEM", 0x00800000},
    {"SKULLFLY", 0x01000000},     {"NOTDMATCH", 0x02000000}, {"TRANSLATION", 0x04000000}, {"UNUSED1", 0x08000000},
    {"TOUCHY", 0x10000000},       {"BOUNCES", 0x20000000},   {"FRIEND", 0x40000000},      {"TRANSLUCENT", 0x80000000},
};

// The headings of the other blocks, which end a Thing block; the BEX
// sections start with "[".
constexpr std::string_view kBlockNames[] = {"Frame", "Pointer", "Sound",  "Ammo",    "Weapon",
                                            "Cheat", "Misc",    "Sprite", "Include", "Thing"};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return wad::asciiUpper(x) == wad::asciiUpper(y); });
}

// A number as the rule's engines read it: leading blanks, an optional
// sign, then decimal digits (under doom), or also 0x hexadecimal and
// leading-0 octal; 0 when no digit follows.  It wraps modulo 2^32.  The
// rest of the text is left unread; `rest` gets it.
uint32_t readNumber(std::string_view text, secrets::Rule rule, std::string_view* rest = nullptr) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t base = 10;
    if (rule != secrets::Rule::Doom && i < text.size() && text[i] == '0') {
        base = 8;
        if (i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit =
            base == 16 ? wad::hexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) break;
        value = value * base + static_cast<uint32_t>(digit);
    }
    if (rest != nullptr) *rest = text.substr(i);
    return negative ? 0u - value : value;
}

bool startsNumber(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// A Bits value: a number, or, except under doom (whose engines read a
// number alone), mnemonics joined by +, |, commas or blanks in any case;
// an unknown mnemonic adds no bit.
uint32_t readBits(std::string_view value, secrets::Rule rule) {
    if (rule == secrets::Rule::Doom || startsNumber(value)) return readNumber(value, rule);
    uint32_t bits = 0;
    constexpr std::string_view kSeparators = "+|, \t\r\f\v";
    size_t at = 0;
    while (at < value.size()) {
        const size_t start = value.find_first_not_of(kSeparators, at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(value.find_first_of(kSeparators, start), value.size());
        const std::string_view word = value.substr(start, end - start);
        for (const BitName& name : kBitNames)
            if (sameWord(word, name.name)) bits |= name.mask;
        at = end;
    }
    return bits;
}

}  // namespace

EngineThings::EngineThings(secrets::Rule rule) : rule_(rule), stock_(std::begin(kStockThings), std::end(kStockThings)) {
    if (rule != secrets::Rule::Doom) {
        stock_.insert(stock_.end(), std::begin(kMbfThings), std::end(kMbfThings));
        if (rule == secrets::Rule::Zdoom) stock_[kLostSoul - 1].flags |= kCountKillFlag;
    }
}

EngineThing& EngineThings::entry(uint32_t number) {
    if (number - 1 < stock_.size()) return stock_[number - 1];
    EngineThing defaults = kDsdhackedThing;
    if (number >= kFirstMbfThing && number < kFirstMbfThing + std::size(kMbfThings))
        defaults = kMbfThings[number - kFirstMbfThing];
    else if (number <= kLastExtraThing)
        defaults = kExtraThing;
    return named_.try_emplace(number, defaults).first->second;
}

bool EngineThings::spawns(uint32_t type, const EngineThing& thing) const {
    return thing.editorNumber >= 0 && static_cast<uint32_t>(thing.editorNumber) == type &&
           std::find(std::begin(kStartTypes), std::end(kStartTypes), type) == std::end(kStartTypes);
}

const EngineThing* EngineThings::spawned(uint32_t type) const {
    const bool first = rule_ == secrets::Rule::Doom;
    const EngineThing* spawner = nullptr;
    const auto enter = [&](const EngineThing& thing) {
        if (spawns(type, thing) && (!first || spawner == nullptr)) spawner = &thing;
    };
    for (const EngineThing& thing : stock_) enter(thing);
    for (const auto& [number, thing] : named_) enter(thing);
    return spawner;
}

std::vector<const EngineThing*> EngineThings::spawners() const {
    const bool first = rule_ == secrets::Rule::Doom;
    std::vector<const EngineThing*> spawners(65536, nullptr);
    // The entries in table order, each over the type it spawns.
    const auto enter = [&](const EngineThing& thing) {
        if (thing.editorNumber < 0 || static_cast<uint32_t>(thing.editorNumber) >= spawners.size()) return;
        const EngineThing*& spawner = spawners[static_cast<size_t>(thing.editorNumber)];
        if (!first || spawner == nullptr) spawner = &thing;
    };
    for (const EngineThing& thing : stock_) enter(thing);
    for (const auto& [number, thing] : named_) enter(thing);
    for (const uint32_t start : kStartTypes) spawners[start] = nullptr;
    return spawners;
}

std::vector<TallyRole> EngineThings::roles(const ThingTable& table) const {
    // An entry's FRIEND bit counts where a DOOM-format thing's friend flag does.
    const bool friends = secrets::friendsAreNoKills(rule_, wad::MapFormat::Doom);
    std::vector<TallyRole> roles(65536, TallyRole::None);
    // Each type takes the role of the entry that spawns it (spawners):
    // the entries are entered over one another, from the far end of the
    // table where the first one spawns.  A run makes this table for every
    // file of a batch, so it walks the entries, not the types.
    const auto enter = [&](const EngineThing& thing) {
        if (thing.editorNumber < 0 || static_cast<uint32_t>(thing.editorNumber) >= roles.size()) return;
        TallyRole role = TallyRole::None;
        if ((thing.flags & kCountKillFlag) != 0 && !(friends && (thing.flags & kFriendFlag) != 0))
            role = TallyRole::Kill;
        else if ((thing.flags & kCountItemFlag) != 0)
            role = TallyRole::Item;
        roles[static_cast<size_t>(thing.editorNumber)] = role;
    };
    if (rule_ == secrets::Rule::Doom) {
        for (auto named = named_.rbegin(); named != named_.rend(); ++named) enter(named->second);
        for (auto stock = stock_.rbegin(); stock != stock_.rend(); ++stock) enter(*stock);
    } else {
        for (const EngineThing& thing : stock_) enter(thing);
        for (const auto& [number, thing] : named_) enter(thing);
    }
    for (const uint32_t start : kStartTypes) roles[start] = TallyRole::None;
    for (const TypeMeaning& meaning : table.types())
        if (meaning.role == TallyRole::Secret) roles[meaning.type] = TallyRole::Secret;
    return roles;
}

void DehackedReader::read(std::span<const uint8_t> bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        if (textLeft_ > 0) {
            const size_t passed = static_cast<size_t>(std::min<uint64_t>(textLeft_, bytes.size() - at));
            textLeft_ -= passed;
            at += passed;
            continue;
        }
        const uint8_t* start = bytes.data() + at;
        const auto* end = static_cast<const uint8_t*>(std::memchr(start, '\n', bytes.size() - at));
        const size_t length = end == nullptr ? bytes.size() - at : static_cast<size_t>(end - start);
        if (!overlong_) {
            if (line_.size() + length > kLongestLine)
                overlong_ = true;
            else
                line_.append(reinterpret_cast<const char*>(start), length);
        }
        at += length;
        if (end != nullptr) {
            ++at;
            endLine();
        }
    }
}

void DehackedReader::finish() {
    if (!line_.empty() || overlong_) endLine();
    textLeft_ = 0;
}

void DehackedReader::endLine() {
    const bool overlong = overlong_;
    overlong_ = false;
    const std::string line = std::move(line_);
    line_.clear();
    if (overlong) return;
    const std::string_view text = trimmed(line);
    // A blank line ends a block.
    if (text.empty()) {
        thing_ = nullptr;
        return;
    }
    if (text.front() == '#') return;
    if (const size_t equals = text.find('='); equals != std::string_view::npos) {
        if (thing_ != nullptr) assign(trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1)));
        return;
    }
    // A line without an assignment: a block's heading, or a line that
    // cannot be read, which is skipped.  A Thing heading opens the block of
    // its entry, a Text heading's lengths give the bytes of its contents,
    // which follow its line end whatever lines they make up; any other
    // heading ends the Thing block.
    const size_t space = text.find_first_of(" \t");
    const std::string_view word = text.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : text.substr(space);
    const secrets::Rule rule = things_.rule();
    if (sameWord(word, "Thing") && startsNumber(trimmed(rest))) {
        const uint32_t number = readNumber(rest, rule);
        thing_ = number >= 1 && number <= 0x7FFFFFFF ? &things_.entry(number) : nullptr;
        return;
    }
    if (sameWord(word, "Text")) {
        std::string_view after;
        const uint32_t from = readNumber(rest, rule, &after);
        const uint32_t to = readNumber(after, rule);
        textLeft_ = uint64_t{from} + to;
        thing_ = nullptr;
        return;
    }
    if (text.front() == '[' || std::any_of(std::begin(kBlockNames), std::end(kBlockNames),
                                           [&](std::string_view name) { return sameWord(word, name); }))
        thing_ = nullptr;
}

void DehackedReader::assign(std::string_view key, std::string_view value) {
    const secrets::Rule rule = things_.rule();
    if (sameWord(key, "ID #"))
        thing_->editorNumber = static_cast<int32_t>(readNumber(value, rule));
    else if (sameWord(key, "Bits"))
        thing_->flags = readBits(value, rule);
    else if (sameWord(key, "Hit points"))
        thing_->hitPoints = static_cast<int32_t>(readNumber(value, rule));
}

void applyDehacked(EngineThings& things, std::span<const uint8_t> text) {
    DehackedReader reader(things);
    reader.read(text);
    reader.finish();
}

}  // namespace korva
