/*
 * Reads map definitions token by token and reports each one when its block ends. The tokenizer
 * calls token, which passes through the states Top, MapName, Brace and Block, while blocks of
 * other kinds go through Skip. Inside a block, step_ follows the order key, `=`, value, and the
 * values are gathered in fields. Since label and levelname may come in either order, commit joins
 * them only at the closing brace, at the next definition or in finish.
 */
#include "mapinfo/Readers.h"
#include "platform/Ascii.h"

namespace wad::names {

// The tokenizer finishes first, because its last word may still be a value of the open block, as
// in `partime = 30` at the end of the text.
void UmapinfoReader::finish() {
    tokens_.finish();
    if (state_ == State::Block) commit();
    state_ = State::Top;
}

void UmapinfoReader::token(const Token& token) {
    switch (state_) {
        case State::Top: top(token); return;
        case State::MapName:
            if (token.isText()) {
                map_ = std::string(token.text);
                state_ = State::Brace;
                return;
            }
            // A token that does not fit is judged again as a top-level one, so the block of `map
            // {` is skipped with its braces counted.
            state_ = State::Top;
            top(token);
            return;
        case State::Brace:
            if (token.is('{')) {
                state_ = State::Block;
                depth_ = 1;
                step_ = Step::Key;
                // Values of the previous map must not carry over, and commit leaves them set.
                levelname_.reset();
                label_.reset();
                clear_ = false;
                par_.reset();
                return;
            }
            state_ = State::Top;
            top(token);
            return;
        case State::Block: block(token); return;
        case State::Skip:
            if (token.is('{')) ++depth_;
            if (token.is('}') && --depth_ == 0) state_ = State::Top;
            return;
    }
}

// Only an unquoted `map` opens a definition.
void UmapinfoReader::top(const Token& token) {
    if (token.kind == Token::Kind::Word && sameLowerName(token.text, "map")) {
        state_ = State::MapName;
    } else if (token.is('{')) {
        state_ = State::Skip;
        depth_ = 1;
    }
}

void UmapinfoReader::block(const Token& token) {
    if (token.is('{')) {
        ++depth_;
        return;
    }
    if (token.is('}')) {
        if (--depth_ == 0) {
            commit();
            state_ = State::Top;
        }
        step_ = Step::Key;
        return;
    }
    // Tokens of a nested block are ignored, and its closing brace makes the next word a key again.
    if (depth_ != 1) return;
    const bool word = token.kind == Token::Kind::Word;
    // A word where a key may stand starts a statement: after a value, or
    // after a key that had none.
    if (word && (step_ == Step::Key || step_ == Step::Equals || step_ == Step::AfterValue)) {
        // `map` does not open a definition while a key awaits its `=`, nor as a value: `label =
        // map` sets the label.
        if (sameLowerName(token.text, "map") && step_ != Step::Equals) {
            // A block left open: the next definition begins.
            commit();
            state_ = State::MapName;
            return;
        }
        key_ = sameLowerName(token.text, "levelname") ? Key::Levelname
               : sameLowerName(token.text, "label")   ? Key::Label
               : sameLowerName(token.text, "partime") ? Key::Partime
                                                      : Key::Other;
        step_ = Step::Equals;
        return;
    }
    if (step_ == Step::Equals) {
        step_ = token.is('=') ? Step::Value : Step::Key;
        return;
    }
    if (step_ == Step::AfterValue) {
        // Further values of a list are read past.
        if (token.is(',')) {
            // Only the first value of a list counts: `levelname = "A", "B"` keeps A.
            key_ = Key::Other;
            step_ = Step::Value;
        }
        return;
    }
    if (step_ != Step::Value) return;
    step_ = Step::AfterValue;
    if (!token.isText()) return;
    switch (key_) {
        case Key::Levelname: levelname_ = std::string(token.text); break;
        case Key::Label:
            // Only the bare word clears; a quoted "clear" is an ordinary label. The last label
            // statement decides.
            clear_ = word && sameLowerName(token.text, "clear");
            if (clear_)
                label_.reset();
            else
                label_ = std::string(token.text);
            break;
        case Key::Partime:
            if (const std::optional<int32_t> seconds = wholeNumber(token.text)) par_ = seconds;
            break;
        case Key::Other: break;
    }
}

// For MAP01 with the levelname Hall the name is "MAP01: Hall", with the label One it is "One:
// Hall", and with `label = clear` just "Hall".
void UmapinfoReader::commit() {
    if (levelname_) {
        kept_.forEachHeld(map_, [&](const std::string& walkName) {
            kept_.nameOf(Slot::Umapinfo, walkName,
                         clear_ ? *levelname_ : (label_ ? *label_ : walkName) + ": " + *levelname_);
        });
    }
    // The par stands on its own, so a definition without a levelname still gives it.
    if (par_) kept_.par(Slot::Umapinfo, map_, *par_);
}

}  // namespace wad::names
