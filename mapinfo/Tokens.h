// The lexing that UMAPINFO, ZMAPINFO, MAPINFO and LANGUAGE share: words,
// quoted strings and punctuation, with `//` and `/* */` comments, read
// from text that comes in pieces of any size.  A token keeps at most its
// first kKeptBytes bytes, so a word or string of any length costs the
// same.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "mapinfo/NameText.h"

namespace wad::names {

struct Token {
    enum class Kind : uint8_t { Word, String, Punct };
    Kind kind = Kind::Word;
    char punct = 0;         // for Punct: one of { } = ; , [ ] ( )
    std::string_view text;  // for Word and String: the bytes kept
    bool overlong = false;  // more bytes came than were kept

    bool is(char c) const { return kind == Kind::Punct && punct == c; }
    bool isText() const { return kind != Kind::Punct; }
};

class TokenSink {
public:
    virtual ~TokenSink() = default;
    virtual void token(const Token& token) = 0;
};

// A word is a run of bytes other than blanks (bytes up to 0x20), quotes
// and punctuation.  A string runs from `"` to the next `"` that no `\`
// escapes; `\"` and `\\` stand for the byte after the backslash, any
// other `\` stays as it is.  A string or a `/* */` comment that the text
// does not close is dropped.
class Tokenizer {
public:
    explicit Tokenizer(TokenSink& sink) : sink_(sink) {}
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    void read(std::span<const uint8_t> bytes);
    // At the end of the text: a word there is a token.
    void finish();

private:
    enum class State : uint8_t { Normal, Word, Slash, WordSlash, String, Escape, LineComment, BlockComment, Star };

    void emit(Token::Kind kind);
    void punct(char c);
    void normal(char c);

    TokenSink& sink_;
    State state_ = State::Normal;
    KeptText text_;
};

}  // namespace wad::names
