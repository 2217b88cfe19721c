// The grammar of UDMF text: global assignments, and blocks of assignments
// whose named keys go to the handler.  Its statements come from three
// sources, tried in turn where the buffer holds them whole: the fast
// layer's memos, which know what a statement comes to, the scans, which
// find its key and value or its block's name, and else the tokens.  The
// grammar alone checks where a statement may stand and tells the handler.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "map/udmf/FastLayer.h"
#include "map/udmf/Keys.h"
#include "map/udmf/Reader.h"
#include "map/udmf/Scan.h"
#include "map/udmf/Udmf.h"
#include "map/udmf/Values.h"

namespace wad {

using udmf::kNone;
using udmf::Outcome;
using udmf::Span;
using udmf::Tok;
using udmf::Token;

std::string invalidTextmapLine(const std::string& currentMap, uint32_t line) {
    return "The TEXTMAP of " + currentMap + " is not valid UDMF (line " + std::to_string(line) + ").";
}

namespace {

class Grammar {
public:
    Grammar(WadFile& file, const DirectoryEntry& entry, std::span<const UdmfBlockKeys> schema, UdmfHandler& handler)
        : reader_(file, entry.filePos, static_cast<uint64_t>(entry.size)),
          schema_(schema.first(std::min(schema.size(), packed_.size()))),
          handler_(handler),
          fast_(packed_) {
        for (size_t b = 0; b < schema_.size(); ++b) {
            packed_[b] = udmf::packKeys(schema_[b].keys);
            if (schema_[b].block.size() <= udmf::kPackedName)
                blockWords_[b] = udmf::packName(schema_[b].block.data(), schema_[b].block.size());
        }
    }

    UdmfResult read() {
        for (;;) {
            if (!fromBuffer()) break;
            const Token first = reader_.next();
            if (first.kind == Tok::End && !inBlock_) return {};
            if (!fromTokens(first)) break;
        }
        return {false, reader_.lineAt(errorAt_)};
    }

private:
    // The statements read straight from the buffer while it holds kFastRoom
    // bytes ahead: the fast layer's, then the scans'.  False at an error.
    bool fromBuffer() {
        const uint8_t* p = reader_.cursor();
        const uint8_t* const bufferEnd = reader_.bufferEnd();
        bool valid = true;
        while (static_cast<size_t>(bufferEnd - p) >= udmf::kFastRoom) {
            if (inBlock_) {
                const uint8_t* const start = p;
                udmf::Window window = fast_.window(p);
                while (const Outcome* const outcome = fast_.assignment(window, p)) blockValue(*outcome);
                // A window read to its end: the next one.
                if (window.ends == 0 && p != start) continue;
                if (const uint8_t* const after = fast_.closing(p)) {
                    p = after;
                    closeBlock();
                    continue;
                }
            } else {
                size_t block = kNone;
                if (const uint8_t* const brace = fast_.sameHeader(p, block)) {
                    p = brace + 1;
                    opened(block);
                    continue;
                }
            }
            const uint8_t* const start = p;
            const Span span = udmf::scanStatement(p, p + udmf::kFastRoom - 8);
            if (span.kind == Span::Kind::None) break;
            p = span.end;
            if (!fromSpan(span, start)) {
                valid = false;
                break;
            }
        }
        reader_.moveTo(p);
        return valid;
    }

    // A statement the scans found from `start`.
    bool fromSpan(const Span& span, const uint8_t* start) {
        switch (span.kind) {
            case Span::Kind::Assignment: {
                // A global key as the tokens keep it: its first kMaxStringText bytes.
                const Outcome outcome = !inBlock_         ? Outcome{kNone, classifyUdmfWord(span.word)}
                                        : block_ != kNone ? udmf::outcomeInBuffer(packed_[block_], span.key, span.word)
                                                          : Outcome{};
                assigned(span.key.substr(0, udmf::kMaxStringText), outcome, {});
                return true;
            }
            case Span::Kind::Open: {
                if (inBlock_) return invalid(reader_.offsetOf(span.end - 1));
                const size_t block = blockNamed(span.key, true);
                fast_.rememberHeader(start, span, block);
                opened(block);
                return true;
            }
            case Span::Kind::Close: return closed(reader_.offsetOf(span.end - 1));
            case Span::Kind::None: break;
        }
        return false;
    }

    // A statement read by tokens from its first: a block's opening "name {",
    // an assignment "key = value ;" or a closing brace.
    bool fromTokens(const Token& first) {
        if (first.kind == Tok::Close) return closed(first.offset);
        if (first.kind != Tok::Word || !first.identifier) return invalid(first.offset);
        // The name's text lasts until the next token: a key is looked up and
        // a global one kept (its first kMaxStringText bytes), a block's name
        // looked up, before it.  A long word names no block or key.
        const size_t index = first.longWord    ? kNone
                             : !inBlock_       ? blockNamed(first.text, false)
                             : block_ != kNone ? udmf::findKey(packed_[block_], first.text)
                                               : kNone;
        const std::string globalKey =
            inBlock_ ? std::string() : std::string(first.text.substr(0, udmf::kMaxStringText));
        const Token second = reader_.next();
        if (second.kind == Tok::Open) {
            if (inBlock_) return invalid(second.offset);
            opened(index);
            return true;
        }
        if (second.kind != Tok::Equals) return invalid(second.offset);
        const Token value = reader_.next();
        if (value.kind != Tok::Word && value.kind != Tok::String) return invalid(value.offset);
        // The value's text lasts until the next token too.
        Outcome outcome{inBlock_ ? index : kNone, {}};
        std::string text;
        bool longer = false;
        if (!inBlock_ || outcome.key != kNone) {
            if (value.kind == Tok::String) {
                outcome.value.kind = UdmfValue::Kind::String;
                text = value.text;
                longer = reader_.stringWasLong();
            } else {
                outcome.value = value.longWord ? reader_.longWordValue() : classifyUdmfWord(value.text);
            }
        }
        const Token end = reader_.next();
        if (end.kind != Tok::Semicolon) return invalid(end.offset);
        assigned(globalKey, outcome, {text, longer});
        return true;
    }

    // The events of an assignment, whichever source read it: in a block,
    // value() for a key the caller reads; outside, globalValue() with the
    // key as written and a String's text.
    void assigned(std::string_view globalKey, const Outcome& outcome, const UdmfText& text) {
        if (inBlock_)
            blockValue(outcome);
        else
            handler_.globalValue(globalKey, outcome.value, text);
    }

    void blockValue(const Outcome& outcome) {
        if (outcome.key != kNone) handler_.value(block_, outcome.key, outcome.value);
    }

    void opened(size_t block) {
        fast_.entered(block);
        inBlock_ = true;
        block_ = block;
        if (block != kNone) handler_.beginBlock(block);
    }

    // A closing brace at the lump offset: the end of the block, or an error
    // outside one.
    bool closed(uint64_t offset) {
        if (!inBlock_) return invalid(offset);
        closeBlock();
        return true;
    }

    void closeBlock() {
        inBlock_ = false;
        if (block_ != kNone) handler_.endBlock(block_);
    }

    bool invalid(uint64_t offset) {
        errorAt_ = offset;
        return false;
    }

    // The schema's entry of a block name (the last, if the schema names it
    // twice), or kNone; a name in the buffer has bytes to spare behind it.
    size_t blockNamed(std::string_view name, bool inBuffer) const {
        const uint64_t word =
            !inBuffer || name.size() > udmf::kPackedName ? 0 : udmf::packNameInBuffer(name.data(), name.size());
        size_t block = kNone;
        for (size_t b = 0; b < schema_.size(); ++b)
            if (word != 0 ? word == blockWords_[b] : udmf::sameLowerName(name, schema_[b].block)) block = b;
        return block;
    }

    udmf::Reader reader_;
    std::array<udmf::PackedKeys, kMaxUdmfBlocks> packed_{};
    std::array<uint64_t, kMaxUdmfBlocks> blockWords_{};  // the packed block names; 0 for a long one
    std::span<const UdmfBlockKeys> schema_;
    UdmfHandler& handler_;
    udmf::FastLayer fast_;
    bool inBlock_ = false;
    size_t block_ = kNone;  // the block's entry in the schema, or kNone
    uint64_t errorAt_ = 0;
};

}  // namespace

UdmfResult readUdmf(WadFile& file, const DirectoryEntry& entry, std::span<const UdmfBlockKeys> schema,
                    UdmfHandler& handler) {
    if (entry.size <= 0) return {};
    return Grammar(file, entry, schema, handler).read();
}

}  // namespace wad
