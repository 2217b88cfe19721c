// The engine's thing table as DEHACKED patches leave it, and the reader of
// a patch's text.  Each entry is one thing of the engine: the editor number
// that spawns it, its spawn health and its flags, which tell whether it is
// a kill, an item or a friend.  Only `Thing N` blocks change the table;
// everything else in a patch is read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "rules/Rules.h"
#include "rules/ThingTable.h"

namespace korva {

// The flags of an entry that decide the tallies.
inline constexpr uint32_t kCountKillFlag = 0x00400000;
inline constexpr uint32_t kCountItemFlag = 0x00800000;
inline constexpr uint32_t kFriendFlag = 0x40000000;

struct EngineThing {
    int32_t editorNumber = -1;  // -1: spawned by no map thing
    int32_t hitPoints = 0;
    uint32_t flags = 0;
};

// The entries, numbered from 1 as patches number them: the stock DOOM
// table, and under boom, mbf and zdoom MBF's extras (the helper dog, the
// sceptre, the bible).  An entry beyond those exists once a patch names it,
// with the defaults the ports give it; memory grows with the entries
// named, whatever their numbers.
class EngineThings {
public:
    explicit EngineThings(secrets::Rule rule);

    secrets::Rule rule() const { return rule_; }
    // The entry of thing number (1 and up), made when first named.
    EngineThing& entry(uint32_t number);

    // The entry that a map thing of the type spawns (none for a type that
    // no entry spawns, and for the player and deathmatch starts): under
    // doom the first entry in table order with the type's editor number,
    // under the other rules the last.
    const EngineThing* spawned(uint32_t type) const;
    // The same for every type 0 to 65535 at once, in one pass over the
    // entries.
    std::vector<const EngineThing*> spawners() const;

    // What a thing of each type 0 to 65535 counts as under the rule: a kill
    // by COUNTKILL (a friend is none where the rule knows friends), an item
    // by COUNTITEM, the table's secret things as they are; nothing for a
    // type no entry spawns.
    std::vector<TallyRole> roles(const ThingTable& table) const;

private:
    // Whether a map thing of the type spawns the entry, were it the one.
    bool spawns(uint32_t type, const EngineThing& thing) const;

    secrets::Rule rule_;
    std::vector<EngineThing> stock_;
    std::map<uint32_t, EngineThing> named_;
};

// Reads one patch's text into the table, line by line, as it comes in
// pieces of any size: memory stays flat however long the text or its
// lines.  A line or a value it cannot read is skipped.  Values are read
// as the rule's engines read them: under doom leading decimal digits with
// an optional sign (0 when there are none), under the other rules also
// 0x hexadecimal and leading-0 octal, and Bits also as mnemonics.
class DehackedReader {
public:
    explicit DehackedReader(EngineThings& things) : things_(things) {}
    DehackedReader(const DehackedReader&) = delete;
    DehackedReader& operator=(const DehackedReader&) = delete;

    void read(std::span<const uint8_t> bytes);
    // At the end of the text: its last line, when it has no line end.
    void finish();

    // The longest line kept; a longer one is skipped whole.
    static constexpr size_t kLongestLine = 1024;

private:
    void endLine();
    void assign(std::string_view key, std::string_view value);

    EngineThings& things_;
    std::string line_;
    bool overlong_ = false;
    uint64_t textLeft_ = 0;         // the bytes of a Text block's contents still to pass
    EngineThing* thing_ = nullptr;  // the Thing block being read
};

// A whole patch's text read into the table.
void applyDehacked(EngineThings& things, std::span<const uint8_t> text);

}  // namespace korva
