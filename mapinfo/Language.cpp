/*
 * Collects from LANGUAGE sections the strings that kept names look up. Tokens drive a small state
 * machine from heading to key to value, and commit() stores a wanted value in answers_, which the
 * readers of all the lumps share, so ranks are compared across lumps too.
 */
#include "mapinfo/Readers.h"
#include "platform/Ascii.h"

namespace wad::names {

namespace {

// The ranks of the sections whose strings answer a lookup.
constexpr uint8_t kDefaultRank = 1;
constexpr uint8_t kEnglishRank = 2;

}  // namespace

void LanguageReader::token(const Token& token) {
    switch (state_) {
        case State::Section:
            if (token.is(']')) {
                state_ = State::Top;
            } else if (token.kind == Token::Kind::Word) {
                if (sameLowerName(token.text, "enu")) rank_ = kEnglishRank;
                // `[enu default]` and `[default enu]` both rank 2, since default never lowers a
                // rank already set.
                if (sameLowerName(token.text, "default") && rank_ < kDefaultRank) rank_ = kDefaultRank;
            }
            return;
        case State::Value:
            if (token.kind == Token::Kind::String) {
                value_.add(token.text);
                strings_ = true;
                return;
            }
            // Anything else ends the value: a `;` as it should, or the next
            // key's word, or a section heading, where the `;` is missing.
            commit();
            state_ = State::Top;
            if (token.is(';')) return;
            break;
        case State::Top: break;
    }
    if (token.is('[')) {
        state_ = State::Section;
        rank_ = 0;
        word_.reset();
    } else if (token.kind == Token::Kind::Word) {
        word_.reset();
        if (!token.overlong) word_ = upperName(token.text);
    } else if (token.is('=')) {
        if (word_) {
            key_ = std::move(*word_);
            state_ = State::Value;
            value_.clear();
            strings_ = false;
        }
        // Moving from *word_ leaves the optional engaged; unless emptied, a second `=` would take
        // the moved-from text as a key.
        word_.reset();
    } else {
        word_.reset();
    }
}

void LanguageReader::commit() {
    // strings_ tells `KEY = "";`, a real but empty answer, from a key with no string after it.
    if (rank_ == 0 || !strings_ || !wanted_.contains(key_)) return;
    const auto [found, added] = answers_.try_emplace(key_);
    // Rank 2 replaces rank 1 but not the reverse; at equal rank the later definition wins.
    if (added || rank_ >= found->second.rank) found->second = Answer{value_.text(), rank_, source_};
}

void LanguageReader::finish() {
    tokens_.finish();
    if (state_ == State::Value) commit();
    state_ = State::Top;
}

}  // namespace wad::names
