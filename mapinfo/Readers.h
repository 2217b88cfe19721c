// The readers of the map-information dialects, each fed a source's text
// in pieces of any size and telling the names kept (NamesKept) what the
// source says of the file's maps.  Each is text written by hand: a token
// or line that cannot be read is skipped, a block left open at the end
// keeps what it said, and reading goes on.  The DEHACKED reader is in
// mapinfo/DehackedStrings.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "mapinfo/NameText.h"
#include "mapinfo/NamesKept.h"
#include "mapinfo/Tokens.h"

namespace wad::names {

// UMAPINFO: `MAP MAP01 { levelname = "..." label = "..." partime = N }`,
// keys in any case, values quoted strings, numbers or words.  The name is
// the label (by default the map's lump name), ": " and the levelname;
// `label = clear` leaves the levelname alone.  A definition without a
// levelname names nothing; every other key, and every block of another
// kind, is read past.
class UmapinfoReader final : private TokenSink {
public:
    explicit UmapinfoReader(NamesKept& kept) : kept_(kept), tokens_(*this) {}
    void read(std::span<const uint8_t> bytes) { tokens_.read(bytes); }
    void finish();

private:
    enum class State : uint8_t { Top, MapName, Brace, Block, Skip };
    enum class Step : uint8_t { Key, Equals, Value, AfterValue };
    enum class Key : uint8_t { Other, Levelname, Label, Partime };

    void token(const Token& token) override;
    void top(const Token& token);
    void block(const Token& token);
    void commit();

    NamesKept& kept_;
    Tokenizer tokens_;
    State state_ = State::Top;
    uint32_t depth_ = 0;
    Step step_ = Step::Key;
    Key key_ = Key::Other;
    std::string map_;
    std::optional<std::string> levelname_;
    std::optional<std::string> label_;
    bool clear_ = false;
    std::optional<int32_t> par_;
};

// ZMAPINFO and MAPINFO, in the new form (`map MAP01 "Name" { par = 30 }`,
// `map MAP01 lookup "KEY" { ... }`) and the old one without braces, where
// the map's properties (`par 30`) follow its line up to the next
// definition; Hexen's `map 1 "NAME"` names MAP01.  A name that begins with
// `$` is looked up, as a lookup is.  `include`, `defaultmap`,
// `adddefaultmap`, `gamedefaults`, `clusterdef`, `episode`,
// `clearepisodes` and the other top-level definitions end an old-form
// map; every block of another kind (`cluster 5 { ... }`) is read past.
class MapinfoReader final : private TokenSink {
public:
    // slot: Zmapinfo or Mapinfo.
    MapinfoReader(NamesKept& kept, Slot slot) : kept_(kept), slot_(slot), tokens_(*this) {}
    void read(std::span<const uint8_t> bytes) { tokens_.read(bytes); }
    void finish() { tokens_.finish(); }

private:
    enum class State : uint8_t { Top, MapName, Title, Lookup, AfterTitle, Block, Skip, OldPar };

    void token(const Token& token) override;
    void top(const Token& token);
    void afterTitle(const Token& token);
    void block(const Token& token);
    void title(const Token& token);

    NamesKept& kept_;
    Slot slot_;
    Tokenizer tokens_;
    State state_ = State::Top;
    uint32_t depth_ = 0;
    uint8_t parStep_ = 0;  // in a block: 1 after `par`, 2 after its `=`
    std::string map_;
    std::optional<std::string> oldMap_;  // the old-form map whose properties are being read
};

// EMAPINFO: `[MAP01]` sections of `key = value` lines; `levelname` names
// the map (its value without the blanks around it, or the text between
// quotes), `partime` gives its par.  Lines whose first non-blank bytes are
// `#`, `;` or `//` are comments.
class EmapinfoReader {
public:
    explicit EmapinfoReader(NamesKept& kept) : kept_(kept) {}
    void read(std::span<const uint8_t> bytes);
    void finish();

    static constexpr size_t kHeadBytes = 256;

private:
    enum class Mode : uint8_t { LineStart, Head, Skip, Value, Quoted, AfterQuote };
    enum class Key : uint8_t { Levelname, Partime };

    void step(char c);
    void headLine();
    void commit();

    NamesKept& kept_;
    Mode mode_ = Mode::LineStart;
    std::string head_;
    std::optional<std::string> map_;
    bool held_ = false;  // the file holds the section's map
    Key key_ = Key::Levelname;
    KeptText value_;
    KeptText pending_;
};

// A LANGUAGE string as it answers a lookup: [enu] (rank 2) before
// [default] (rank 1).
struct Answer {
    std::string text;
    uint8_t rank = 0;
    uint32_t source = 0;
};
using Answers = std::map<std::string, Answer, std::less<>>;

// LANGUAGE: `[enu default]` section headings, `KEY = "text" "more";`.
// Only the keys asked for (upper-cased) are kept; of a key's definitions
// the one of the higher rank wins, and among those of one rank the last.
// Sections of other languages are read past.
class LanguageReader final : private TokenSink {
public:
    LanguageReader(const std::set<std::string, std::less<>>& wanted, Answers& answers, uint32_t source)
        : wanted_(wanted), answers_(answers), source_(source), tokens_(*this) {}
    void read(std::span<const uint8_t> bytes) { tokens_.read(bytes); }
    void finish();

private:
    enum class State : uint8_t { Top, Section, Value };

    void token(const Token& token) override;
    void commit();

    const std::set<std::string, std::less<>>& wanted_;
    Answers& answers_;
    uint32_t source_;
    Tokenizer tokens_;
    State state_ = State::Top;
    uint8_t rank_ = 0;
    std::optional<std::string> word_;  // the last word: the key if `=` follows
    std::string key_;
    KeptText value_;
    bool strings_ = false;
};

}  // namespace wad::names
