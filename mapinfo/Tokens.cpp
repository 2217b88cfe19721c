/*
 * Turns bytes into tokens with a state machine. The state and the unfinished token outlast each
 * call of read, so a piece may end anywhere, even between the two bytes that open a comment. In
 * read, runs of blanks, words, strings and comments are scanned in one go, and normal decides what
 * a byte outside them begins. Finished tokens go to the sink at once, from within read. The caller
 * ends with finish, without which a word that touches the end of the text would not be delivered.
 */
#include "mapinfo/Tokens.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace wad::names {

namespace {

// What each byte is to the lexing.
enum class ByteClass : uint8_t { WordByte, Space, Quote, Punct, Slash };

// WordByte is the zero value, so every byte not set here belongs to words, including backslashes
// and bytes from 0x80 up.
constexpr std::array<ByteClass, 256> kClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (size_t c = 0; c <= 0x20; ++c) classes[c] = ByteClass::Space;
    for (const char c : std::string_view("{}=;,[]()")) classes[static_cast<uint8_t>(c)] = ByteClass::Punct;
    classes['"'] = ByteClass::Quote;
    classes['/'] = ByteClass::Slash;
    return classes;
}();

// The cast matters where char is signed: byte 0xE9 would otherwise be a negative index.
ByteClass classOf(char c) { return kClasses[static_cast<uint8_t>(c)]; }

}  // namespace

// The text is cleared as soon as the sink returns, so a sink copies what it wants to keep.
void Tokenizer::emit(Token::Kind kind) {
    Token token;
    token.kind = kind;
    token.text = text_.text();
    token.overlong = text_.overlong();
    sink_.token(token);
    text_.clear();
}

void Tokenizer::punct(char c) {
    Token token;
    token.kind = Token::Kind::Punct;
    token.punct = c;
    sink_.token(token);
}

// Takes the first byte after a blank or a finished token. A quote or slash is not stored: the
// quote is no part of the string, and the slash may yet open a comment.
void Tokenizer::normal(char c) {
    switch (classOf(c)) {
        case ByteClass::Space: return;
        case ByteClass::Quote: state_ = State::String; return;
        case ByteClass::Slash: state_ = State::Slash; return;
        case ByteClass::Punct: punct(c); return;
        case ByteClass::WordByte:
            state_ = State::Word;
            text_.add(c);
            return;
    }
}

void Tokenizer::read(std::span<const uint8_t> bytes) {
    const char* at = reinterpret_cast<const char*>(bytes.data());
    const char* const end = at + bytes.size();
    while (at < end) {
        switch (state_) {
            case State::Normal:
                while (at < end && classOf(*at) == ByteClass::Space) ++at;
                if (at < end) normal(*at++);
                break;
            case State::Word: {
                const char* stop = std::find_if(at, end, [](char c) { return classOf(c) != ByteClass::WordByte; });
                text_.add(std::string_view(at, static_cast<size_t>(stop - at)));
                at = stop;
                // The piece ended inside the word. The state stays Word, and the next piece adds
                // to the same text.
                if (at == end) break;
                if (*at == '/') {
                    state_ = State::WordSlash;
                    ++at;
                } else {
                    // The byte that ended the word is not consumed: in `MAP01{` the brace is read
                    // next, in Normal.
                    state_ = State::Normal;
                    emit(Token::Kind::Word);
                }
                break;
            }
            case State::Slash:
            case State::WordSlash: {
                const char c = *at;
                // The two states differ in whether text_ already holds a word, which a comment
                // ends: `MAP01//x` gives the word MAP01.
                const bool inWord = state_ == State::WordSlash;
                if (c == '/' || c == '*') {
                    if (inWord) emit(Token::Kind::Word);
                    state_ = c == '/' ? State::LineComment : State::BlockComment;
                    ++at;
                } else {
                    // A slash of its own is part of a word.
                    text_.add('/');
                    // The byte after the slash is left for Word to judge, so `a/b` is one word
                    // while `a/"` ends the word `a/` and opens a string.
                    state_ = State::Word;
                }
                break;
            }
            case State::String: {
                const char* stop = std::find_if(at, end, [](char c) { return c == '"' || c == '\\'; });
                text_.add(std::string_view(at, static_cast<size_t>(stop - at)));
                at = stop;
                if (at == end) break;
                if (*at++ == '"') {
                    state_ = State::Normal;
                    emit(Token::Kind::String);
                } else {
                    state_ = State::Escape;
                }
                break;
            }
            case State::Escape:
                // `\"` adds only the quote, but `\n` adds both the backslash and the n.
                if (*at != '"' && *at != '\\') text_.add('\\');
                text_.add(*at++);
                state_ = State::String;
                break;
            case State::LineComment:
                at = std::find(at, end, '\n');
                if (at != end) {
                    ++at;
                    state_ = State::Normal;
                }
                break;
            case State::BlockComment:
                at = std::find(at, end, '*');
                if (at != end) {
                    ++at;
                    state_ = State::Star;
                }
                break;
            case State::Star:
                if (*at == '/')
                    state_ = State::Normal;
                else if (*at != '*')
                    state_ = State::BlockComment;
                ++at;
                break;
        }
    }
}

// A slash at the very end can no longer open a comment, so it joins the word. Clearing the text
// drops an unclosed string and leaves the tokenizer ready for another text.
void Tokenizer::finish() {
    if (state_ == State::Slash || state_ == State::WordSlash) {
        text_.add('/');
        state_ = State::Word;
    }
    if (state_ == State::Word) emit(Token::Kind::Word);
    text_.clear();
    state_ = State::Normal;
}

}  // namespace wad::names
