/*
 * Reads both forms of map definition and reports titles, lookups and pars as soon as their tokens
 * arrive, so nothing waits for a block to end. After a map's name and title, afterTitle decides
 * the form: a brace opens a block, and anything else makes the map the old-form one, held in
 * oldMap_. Its properties are then read by top among the top-level words, until another definition
 * or a brace resets oldMap_. Inside a block, parStep_ follows `par = N` instead.
 */
#include <algorithm>
#include <string_view>

#include "mapinfo/Readers.h"
#include "platform/Ascii.h"

namespace wad::names {

namespace {

// The top-level definitions other than a map's: each ends an old-form
// map's properties.  (`cluster` is no such word: in the old form it is a
// map's property, and a cluster's block is read past as a block.)
constexpr std::string_view kOtherDefinitions[] = {
    "include",         "defaultmap", "adddefaultmap", "gamedefaults",    "clusterdef",   "episode",
    "clearepisodes",   "skill",      "clearskills",   "gameinfo",        "intermission", "automap",
    "automap_overlay", "doomednums", "spawnnums",     "conversationids", "damagetype",   "lock",
};

// A quoted string never counts as a keyword, so a map may be titled "lookup" or "map".
bool isWord(const Token& token, std::string_view lowerName) {
    return token.kind == Token::Kind::Word && sameLowerName(token.text, lowerName);
}

// A map named by a number, as Hexen names them: 1 is MAP01.
std::string mapOf(std::string_view name) {
    // Nine digits at most keep the number within 32 bits; a longer one stays as text. Leading
    // zeros vanish: `1` and `001` both give MAP01, and `12` gives MAP12.
    if (name.empty() || name.size() > 9 || !std::all_of(name.begin(), name.end(), isDigit)) return std::string(name);
    uint32_t number = 0;
    for (const char c : name) number = number * 10 + static_cast<uint32_t>(c - '0');
    return (number < 10 ? "MAP0" : "MAP") + std::to_string(number);
}

}  // namespace

void MapinfoReader::token(const Token& token) {
    switch (state_) {
        case State::Top: top(token); return;
        case State::MapName:
            if (token.isText()) {
                map_ = mapOf(token.text);
                state_ = State::Title;
                return;
            }
            // No name came, so the token is judged again at the top level, where a brace starts a
            // skipped block.
            state_ = State::Top;
            top(token);
            return;
        case State::Title:
            if (isWord(token, "lookup")) {
                state_ = State::Lookup;
                return;
            }
            if (token.isText()) {
                title(token);
                state_ = State::AfterTitle;
                return;
            }
            // The title is missing, but the definition still counts, in whichever form this token
            // shows.
            afterTitle(token);
            return;
        case State::Lookup:
            if (token.isText()) {
                kept_.lookup(slot_, map_, token.text, token.overlong);
                state_ = State::AfterTitle;
                return;
            }
            afterTitle(token);
            return;
        case State::AfterTitle: afterTitle(token); return;
        case State::Block: block(token); return;
        case State::Skip:
            if (token.is('{')) ++depth_;
            if (token.is('}') && --depth_ == 0) state_ = State::Top;
            return;
        case State::OldPar:
            // A number is used up here and the old-form map goes on. Any other token is judged
            // again by top, so `par map MAP02` still begins MAP02. top enters this state only with
            // oldMap_ set, which allows reading it unchecked.
            state_ = State::Top;
            if (token.kind == Token::Kind::Word) {
                if (const std::optional<int32_t> seconds = wholeNumber(token.text)) {
                    kept_.par(slot_, *oldMap_, *seconds);
                    return;
                }
            }
            top(token);
            return;
    }
}

// `$KEY` asks for the string KEY, without the dollar sign; other text is the name itself.
void MapinfoReader::title(const Token& token) {
    if (!token.text.empty() && token.text.front() == '$')
        kept_.lookup(slot_, map_, token.text.substr(1), token.overlong);
    else
        kept_.name(slot_, map_, token.text);
}

// Words that match nothing here, such as an old-form map's other properties and their values,
// leave oldMap_ as it is. `par` counts only while oldMap_ is set.
void MapinfoReader::top(const Token& token) {
    if (isWord(token, "map")) {
        oldMap_.reset();
        state_ = State::MapName;
    } else if (oldMap_ && isWord(token, "par")) {
        state_ = State::OldPar;
    } else if (token.kind == Token::Kind::Word &&
               std::any_of(std::begin(kOtherDefinitions), std::end(kOtherDefinitions),
                           [&](std::string_view name) { return sameLowerName(token.text, name); })) {
        oldMap_.reset();
    } else if (token.is('{')) {
        oldMap_.reset();
        state_ = State::Skip;
        depth_ = 1;
    }
}

void MapinfoReader::afterTitle(const Token& token) {
    if (token.is('{')) {
        state_ = State::Block;
        depth_ = 1;
        parStep_ = 0;
        return;
    }
    // No brace: the old form, whose properties follow.
    oldMap_ = map_;
    // The token is already the first one after the title, so it goes on to top: in `map MAP01
    // "Hall" par 30` it is the `par`.
    state_ = State::Top;
    top(token);
}

void MapinfoReader::block(const Token& token) {
    if (token.is('{')) {
        ++depth_;
        // A brace breaks off a `par` statement, so its parts are not joined across a nested block.
        parStep_ = 0;
        return;
    }
    if (token.is('}')) {
        if (--depth_ == 0) state_ = State::Top;
        parStep_ = 0;
        return;
    }
    if (depth_ != 1) return;
    // Right after `par =` the word stands as a value and opens no definition.
    if (isWord(token, "map") && parStep_ != 2) {
        // A block left open: the next definition begins.
        state_ = State::MapName;
        return;
    }
    if (parStep_ == 2 && token.kind == Token::Kind::Word) {
        if (const std::optional<int32_t> seconds = wholeNumber(token.text)) kept_.par(slot_, map_, *seconds);
        parStep_ = 0;
        return;
    }
    if (parStep_ == 1 && token.is('=')) {
        parStep_ = 2;
        return;
    }
    // A block's par needs its `=`: in `par 30` the number resets the step and nothing is reported.
    parStep_ = isWord(token, "par") ? 1 : 0;
}

}  // namespace wad::names
