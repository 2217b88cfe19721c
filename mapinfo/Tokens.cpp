#include "mapinfo/Tokens.h"

#include <algorithm>

namespace wad::names {

namespace {

bool isPunct(char c) {
    switch (c) {
        case '{':
        case '}':
        case '=':
        case ';':
        case ',':
        case '[':
        case ']':
        case '(':
        case ')': return true;
        default: return false;
    }
}

bool isSpace(char c) { return static_cast<uint8_t>(c) <= 0x20; }

// Whether a byte ends a word (the slash is looked at apart).
bool endsWord(char c) { return isSpace(c) || c == '"' || isPunct(c) || c == '/'; }

}  // namespace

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

void Tokenizer::normal(char c) {
    if (isSpace(c)) return;
    if (c == '"') {
        state_ = State::String;
    } else if (c == '/') {
        state_ = State::Slash;
    } else if (isPunct(c)) {
        punct(c);
    } else {
        state_ = State::Word;
        text_.add(c);
    }
}

void Tokenizer::read(std::span<const uint8_t> bytes) {
    const char* at = reinterpret_cast<const char*>(bytes.data());
    const char* const end = at + bytes.size();
    while (at < end) {
        switch (state_) {
            case State::Normal: normal(*at++); break;
            case State::Word: {
                const char* stop = std::find_if(at, end, endsWord);
                text_.add(std::string_view(at, static_cast<size_t>(stop - at)));
                at = stop;
                if (at == end) break;
                if (*at == '/') {
                    state_ = State::WordSlash;
                    ++at;
                } else {
                    state_ = State::Normal;
                    emit(Token::Kind::Word);
                }
                break;
            }
            case State::Slash:
            case State::WordSlash: {
                const char c = *at;
                const bool inWord = state_ == State::WordSlash;
                if (c == '/' || c == '*') {
                    if (inWord) emit(Token::Kind::Word);
                    state_ = c == '/' ? State::LineComment : State::BlockComment;
                    ++at;
                } else {
                    // A slash of its own is part of a word.
                    text_.add('/');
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
