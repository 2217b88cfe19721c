// The token reader of the UDMF grammar: whitespace and comments, the
// one-byte tokens, words and strings, read through the WAD file's buffers
// a window at a time.  It knows tokens only; the grammar reads statements
// straight from its buffer where the buffer holds them whole.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "container/WadFile.h"
#include "map/udmf/Scan.h"
#include "map/udmf/Values.h"

namespace wad::udmf {

enum class Tok { End, Open, Close, Semicolon, Equals, Word, String, Stray, Unterminated };

// The kind of a token that is one byte long; Word for every other byte.
inline constexpr auto kOneByteToken = [] {
    std::array<Tok, 256> table{};
    table.fill(Tok::Word);
    table['{'] = Tok::Open;
    table['}'] = Tok::Close;
    table[';'] = Tok::Semicolon;
    table['='] = Tok::Equals;
    for (const char c : std::string_view("()'")) table[static_cast<uint8_t>(c)] = Tok::Stray;
    return table;
}();

struct Token {
    Tok kind = Tok::End;
    uint64_t offset = 0;    // in the lump
    std::string_view text;  // a Word's text, valid until the next token
    bool identifier = false;
    // A Word longer than kMaxWord, which is not kept: its text is its first
    // kMaxStringText bytes, and the reader's longWordValue() its value.
    bool longWord = false;
};

class Reader {
public:
    Reader(WadFile& file, uint64_t start, uint64_t size) : file_(file), start_(start), size_(size) {}

    Token next() {
        if (!skipSpaceAndComments()) return {unterminated_ ? Tok::Unterminated : Tok::End, size_, {}, false};
        Token token;
        token.offset = bufOffset_ + i_;
        const uint8_t c = buf_[i_];
        if (c == '"') return string(token);
        token.kind = kOneByteToken[c];
        if (token.kind == Tok::Word) return word(token);
        ++i_;
        return token;
    }

    // The reader's place in the buffer and the buffer's end, for the
    // statements read straight from the buffer, which move the place
    // themselves; and the lump offset of a byte in the buffer.
    const uint8_t* cursor() const { return buf_ + i_; }
    const uint8_t* bufferEnd() const { return buf_ + bufLen_; }
    void moveTo(const uint8_t* p) { i_ = static_cast<size_t>(p - buf_); }
    uint64_t offsetOf(const uint8_t* p) const { return bufOffset_ + static_cast<uint64_t>(p - buf_); }

    // Whether the last string read was longer than the text kept of it.
    bool stringWasLong() const { return stringLong_; }

    // The value of the last long word read, until the next token.
    UdmfValue longWordValue() const { return longWord_.value(); }

    // 1 plus the line feeds before the lump offset.  Only a message about
    // an invalid text needs it, so the lines are not counted as the text is
    // read: the bytes before the offset, all read once already, are read
    // again and counted.  The reader is done with the lump after this.
    uint32_t lineAt(uint64_t offset) {
        uint64_t lines = 0;
        forEachPiece(file_, start_, offset, Site::TextmapRead,
                     [&lines](const uint8_t* bytes, size_t count) { lines += countLineFeeds(bytes, bytes + count); });
        return static_cast<uint32_t>(std::min<uint64_t>(lines + 1, std::numeric_limits<uint32_t>::max()));
    }

private:
    // Skips whitespace and comments up to the next token's first byte.
    // False at the end of the lump, or inside an unterminated comment.
    bool skipSpaceAndComments() {
        for (;;) {
            while (i_ < bufLen_ && (kClass[buf_[i_]] & kSpace)) ++i_;
            if (i_ == bufLen_) {
                if (!extend(bufOffset_ + i_)) return false;
                continue;
            }
            if (buf_[i_] != '/') return true;
            const int second = peek(1, bufOffset_ + i_);
            if (second == '/') {
                i_ += 2;
                skipLine();
            } else if (second == '*') {
                i_ += 2;
                if (!skipBlockComment()) {
                    unterminated_ = true;
                    return false;
                }
            } else {
                return true;  // a word that starts with '/'
            }
        }
    }

    void skipLine() {
        for (;;) {
            const void* found = std::memchr(buf_ + i_, '\n', bufLen_ - i_);
            if (found != nullptr) {
                i_ = static_cast<size_t>(static_cast<const uint8_t*>(found) - buf_) + 1;
                return;
            }
            i_ = bufLen_;
            if (!extend(bufOffset_ + i_)) return;  // the text ends inside the comment
        }
    }

    bool skipBlockComment() {
        for (;;) {
            const void* found = std::memchr(buf_ + i_, '*', bufLen_ - i_);
            if (found == nullptr) {
                i_ = bufLen_;
                if (!extend(bufOffset_ + i_)) return false;
                continue;
            }
            i_ = static_cast<size_t>(static_cast<const uint8_t*>(found) - buf_);
            const int after = peek(1, bufOffset_ + i_);
            if (after == '/') {
                i_ += 2;
                return true;
            }
            if (after < 0) return false;
            ++i_;
        }
    }

    Token string(Token token) {
        ++i_;
        bool escaped = false;
        stringText_.clear();
        stringLong_ = false;
        for (;;) {
            if (i_ == bufLen_ && !extend(bufOffset_ + i_)) {
                token.kind = Tok::Unterminated;
                token.offset = size_;
                return token;
            }
            const uint8_t b = buf_[i_++];
            if (!escaped && b == '"') {
                token.kind = Tok::String;
                token.text = stringText_;
                return token;
            }
            if (!escaped && b == '\\') {
                escaped = true;
                continue;
            }
            escaped = false;
            // The text of a string, for the few callers that read one, up
            // to kMaxStringText bytes: an escaped byte stands for itself.
            if (stringText_.size() < kMaxStringText)
                stringText_.push_back(static_cast<char>(b));
            else
                stringLong_ = true;
        }
    }

    Token word(Token token) {
        token.kind = Tok::Word;
        token.identifier = (kClass[buf_[i_]] & kIdentStart) != 0;
        spilled_ = false;
        for (;;) {
            while (i_ < bufLen_) {
                const uint8_t b = buf_[i_];
                const uint8_t cls = kClass[b];
                if (cls & (kSpace | kDelimiter)) return finishWord(token);
                if (b == '/') {
                    // "//" and "/*" start a comment even inside a word.
                    const int after = peek(1, keepOfWord(token));
                    if (after == '/' || after == '*') return finishWord(token);
                }
                if (!(cls & kIdentChar)) token.identifier = false;
                ++i_;
            }
            if (!extend(keepOfWord(token))) return finishWord(token);
        }
    }

    // Before the buffer is read on inside a word: the lump offset from
    // which it must keep the bytes.  A word is kept in the buffer up to
    // kMaxWord bytes; a longer one goes to longWord_ piece by piece, which
    // classifies it without keeping it, so that memory stays flat whatever
    // its length and its kind and value never depend on where the windows
    // fall.
    uint64_t keepOfWord(const Token& token) {
        const uint64_t here = bufOffset_ + i_;
        if (!spilled_) {
            if (here - token.offset < kMaxWord) return token.offset;
            const auto start = static_cast<size_t>(token.offset - bufOffset_);
            longWord_.begin();
            longWord_.add(buf_ + start, i_ - start);
            spilled_ = true;
        } else {
            const auto start = static_cast<size_t>(spillFrom_ - bufOffset_);
            longWord_.add(buf_ + start, i_ - start);
        }
        spillFrom_ = here;
        return here;
    }

    Token finishWord(Token token) {
        if (spilled_) {
            const auto start = static_cast<size_t>(spillFrom_ - bufOffset_);
            longWord_.add(buf_ + start, i_ - start);
            token.text = longWord_.head();
            token.longWord = true;
        } else {
            const size_t start = static_cast<size_t>(token.offset - bufOffset_);
            token.text = std::string_view(reinterpret_cast<const char*>(buf_) + start, i_ - start);
        }
        return token;
    }

    // The byte at i_ + ahead, reading on and keeping the bytes from the
    // lump offset keep; -1 at the end of the lump.
    int peek(size_t ahead, uint64_t keep) {
        while (i_ + ahead >= bufLen_)
            if (!extend(keep)) return -1;
        return buf_[i_ + ahead];
    }

    // Makes at least one byte more available behind the buffer, keeping the
    // bytes from the lump offset keep (at most kMaxWord of them).  False
    // at the end of the lump; a byte past the end of the file is error 100.
    bool extend(uint64_t keep) {
        const uint64_t bufferEnd = bufOffset_ + bufLen_;
        if (bufferEnd >= size_) return false;
        const auto held = static_cast<size_t>(bufferEnd - keep);
        const uint64_t left = size_ - keep;
        file_.seekTo(start_ + keep);
        bufLen_ = file_.viewBytes(held + 1, static_cast<size_t>(std::min<uint64_t>(left, WadFile::kMaxView)), buf_,
                                  Site::TextmapRead);
        i_ = static_cast<size_t>(bufOffset_ + i_ - keep);
        bufOffset_ = keep;
        return true;
    }

    WadFile& file_;
    uint64_t start_;
    uint64_t size_;
    const uint8_t* buf_ = nullptr;
    uint64_t bufOffset_ = 0;  // the lump offset of buf_[0]
    size_t bufLen_ = 0;
    size_t i_ = 0;
    bool unterminated_ = false;
    // The text of the last string, unescaped, at most kMaxStringText bytes.
    std::string stringText_;
    bool stringLong_ = false;
    // A word longer than kMaxWord: read into longWord_ up to spillFrom_.
    bool spilled_ = false;
    uint64_t spillFrom_ = 0;
    LongWord longWord_;
};

}  // namespace wad::udmf
