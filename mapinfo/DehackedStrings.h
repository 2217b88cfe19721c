// What a DEHACKED patch says of the maps: the BEX [STRINGS] section's map
// names (HUSTR_E1M1 to HUSTR_E4M9 name E1M1 to E4M9; HUSTR_1 to HUSTR_33
// name MAP01 to MAP33, and PHUSTR_1 to PHUSTR_32 and THUSTR_1 to
// THUSTR_32 MAP01 to MAP32, as the ports' string tables have them), and
// the [PARS] section's par times (`par E M seconds` for E1M1 to E4M9,
// `par M seconds` for MAP01 to MAP32).  Everything else is read past; a
// `Text` block's lengths count bytes across lines, so its contents never
// name a map.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "mapinfo/NameText.h"
#include "mapinfo/NamesKept.h"

namespace wad::names {

// Reads one patch's text, as it comes in pieces of any size: the bytes
// kept are a line's first kHeadBytes and a name's first kKeptBytes.
//
// A line is read as the Boom family reads it: `#` in its first column
// makes it a comment; a heading (`[STRINGS]`, `[PARS]`, another `[...]`
// section, or a line whose first word is a DEHACKED block's: Thing,
// Frame, Pointer, Sound, Ammo, Weapon, Sprite, Cheat, Misc, Text, Include)
// starts a section, which lasts until the next heading, blank lines and
// all.  In [STRINGS], `KEY = value`: keys in any case, the value without
// its leading and trailing blanks; a value whose last byte is `\` goes on
// at the next line (which loses its leading blanks), until a line that
// does not end so; comment lines in between are passed over.  In [PARS],
// a line `par` (any case) and two or three numbers as C's %i reads them;
// what follows them (a comment) is ignored.  A line whose `=` comes after
// its first kHeadBytes bytes is read past.
class DehackedStrings {
public:
    explicit DehackedStrings(NamesKept& kept) : kept_(kept) {}
    DehackedStrings(const DehackedStrings&) = delete;
    DehackedStrings& operator=(const DehackedStrings&) = delete;

    void read(std::span<const uint8_t> bytes);
    // At the end of the text: its last line, or value, when unended.
    void finish();

    static constexpr size_t kHeadBytes = 256;

private:
    enum class Section : uint8_t { Other, Strings, Pars };
    enum class Mode : uint8_t { LineStart, Head, Skip, Value };

    void step(char c);
    void head(char c);
    void headLine();
    void parLine(std::string_view line);
    void startValue(std::string_view key);
    void value(char c);
    void solid(char c);
    void commitValue();

    NamesKept& kept_;
    Section section_ = Section::Other;
    Mode mode_ = Mode::LineStart;
    std::string head_;
    uint64_t textLeft_ = 0;  // the bytes of a Text block's contents still to pass
    // The value being read: the map it names, kept only when the file
    // holds that map; its bytes so far, the blanks after them (dropped
    // when nothing follows), a `\` that may end its line and the blanks
    // after that.
    bool continuing_ = false;
    bool keep_ = false;
    Slot slot_ = Slot::Dehacked;
    std::string map_;
    bool started_ = false;
    bool held_ = false;
    KeptText value_;
    KeptText pending_;
    KeptText after_;
};

}  // namespace wad::names
