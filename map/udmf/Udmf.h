// A streaming reader of UDMF text (a TEXTMAP lump), after the UDMF 1.1
// grammar: global assignments, which are skipped, and blocks of
// assignments.  It knows blocks, keys and values, not what they mean: the
// caller names the blocks and keys it reads, and receives their values and
// the end of each named block.  Everything else is checked and skipped.
//
// The lump is read through the WAD file's buffers, a window at a time; a
// token that straddles two windows is made whole by the file's buffer, and
// a word too long for it is classified as it comes without being kept, so
// memory does not grow with the lump.  Only the bytes needed are read: a
// byte needed past the end of the file is error 100.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "container/WadFile.h"
#include "container/WadFormat.h"

namespace wad {

struct UdmfValue {
    enum class Kind { Integer, Float, String, Keyword, Boolean };
    Kind kind = Kind::Keyword;
    int32_t integer = 0;   // an Integer
    double real = 0.0;     // a Float, the nearest double
    bool boolean = false;  // a Boolean: the keyword true or false
};

// The text of a String value, unescaped, valid during the call: at most 64
// bytes, and longer when the string was longer.
struct UdmfText {
    std::string_view text;
    bool longer = false;
};

// A block name and the keys of it that the caller reads (at most 16 keys,
// at most 4 of them longer than 8 bytes), in lower case; names compare
// case-insensitively.  A word of the text longer than 4096 bytes is not
// kept, and matches no name.
struct UdmfBlockKeys {
    std::string_view block;
    std::span<const std::string_view> keys;
};

class UdmfHandler {
public:
    virtual ~UdmfHandler() = default;
    // A block of schema entry `block` opens.
    virtual void beginBlock(size_t block) = 0;
    // An assignment to key number `key` of the block's entry.
    virtual void value(size_t block, size_t key, const UdmfValue& value) = 0;
    // The block's closing brace has been read.
    virtual void endBlock(size_t block) = 0;
    // A global assignment, outside every block, such as the namespace; the
    // key as written, and for a String its text.
    virtual void globalValue(std::string_view /*key*/, const UdmfValue& /*value*/, const UdmfText& /*text*/) {}
};

struct UdmfResult {
    bool valid = true;
    // For an invalid text: 1 plus the line feeds before the offending token,
    // or before the end of the lump when the text ends too early.
    uint32_t line = 0;
};

// The most blocks a schema names: readUdmf takes entries past them for
// blocks that the schema does not name, checked and skipped.
inline constexpr size_t kMaxUdmfBlocks = 4;

// Reads the lump of the entry; at most kMaxUdmfBlocks blocks in the
// schema.  A size of 0 or less is an empty, valid text.
UdmfResult readUdmf(WadFile& file, const DirectoryEntry& entry, std::span<const UdmfBlockKeys> schema,
                    UdmfHandler& handler);

// "The TEXTMAP of MAP01 is not valid UDMF (line N)." for the current map.
std::string invalidTextmapLine(const std::string& currentMap, uint32_t line);

// The value kinds of a word, as the grammar writes them: integers (decimal,
// 0x hex, 0 octal, fitting signed 32 bits), floats (digits, a point,
// optional digits and exponent), and keywords, true and false being the
// booleans.  Exposed for the tests.
UdmfValue classifyUdmfWord(std::string_view word);

}  // namespace wad
