#include "Udmf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wad {

namespace {

// Byte classes of the grammar.
constexpr uint8_t kSpace = 1;       // 9 to 13 and 32
constexpr uint8_t kDelimiter = 2;   // { } ( ) ; = " '  end a word
constexpr uint8_t kIdentStart = 4;  // A-Z a-z _
constexpr uint8_t kIdentChar = 8;   // A-Z a-z _ 0-9

constexpr auto kClass = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 9; c <= 13; ++c) table[c] = kSpace;
    table[' '] = kSpace;
    for (const char c : std::string_view("{}();=\"'")) table[static_cast<uint8_t>(c)] = kDelimiter;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = kIdentStart | kIdentChar;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = kIdentStart | kIdentChar;
    table['_'] = kIdentStart | kIdentChar;
    for (int c = '0'; c <= '9'; ++c) table[c] = kIdentChar;
    return table;
}();

// Words longer than this are kept no longer: they are keywords, never numbers.
constexpr size_t kMaxWord = 4096;

// The bytes ahead that the fast path of an assignment looks at.
constexpr size_t kFastRoom = 512;

// Bytes of a word that cannot end it (everything but whitespace, the
// delimiters and "/"), and whitespace, as tables of their own for the tight
// loops of the fast path.
constexpr auto kWordByte = [] {
    std::array<uint8_t, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) table[c] = !(kClass[c] & (kSpace | kDelimiter)) && c != '/';
    return table;
}();

// The first byte at or after p that is not of the table's kind, or limit.
inline const uint8_t* skipWhile(const std::array<uint8_t, 256>& table, const uint8_t* p, const uint8_t* limit) {
    while (p < limit && table[*p]) ++p;
    return p;
}

constexpr auto kSpaceByte = [] {
    std::array<uint8_t, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) table[c] = (kClass[c] & kSpace) != 0;
    return table;
}();

constexpr auto kIdentByte = [] {
    std::array<uint8_t, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) table[c] = (kClass[c] & kIdentChar) != 0;
    return table;
}();

// The line feeds in [p, end), eight bytes at a time: a byte equal to LF is
// a zero byte of x ^ LF, found exactly by the carry-free test below.
uint64_t countLineFeeds(const uint8_t* p, const uint8_t* end) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Aull;
    uint64_t count = 0;
#if defined(__SSE2__)
    // 16 bytes at a time: each match subtracts -1 from its byte's tally,
    // which is summed before it can reach 256.
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        __m128i tally = _mm_setzero_si128();
        for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            tally = _mm_sub_epi8(tally, _mm_cmpeq_epi8(v, lineFeed));
        }
        const __m128i sums = _mm_sad_epu8(tally, _mm_setzero_si128());
        count += static_cast<uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const uint64_t x = word ^ kLineFeeds;
        const uint64_t nonZero = ((x & kLow7) + kLow7) | x;
        // One bit per line feed at the top of its byte; the multiply adds the bytes.
        count += (((~nonZero & ~kLow7) >> 7) * 0x0101010101010101ull) >> 56;
    }
    for (; p < end; ++p) count += *p == '\n';
    return count;
}

#if defined(__SSE2__)
// An assignment "key = word;" with only whitespace between, wholly inside
// the 16 bytes at p (which must be readable), found with one load and a few
// masks, bit i standing for byte i.  False leaves it to the byte loops.
inline bool shortAssignment(const uint8_t* p, size_t& keyStart, size_t& keyLength, size_t& valueStart,
                            size_t& valueLength, size_t& end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    // lo <= byte <= hi, as unsigned bytes.
    const auto within = [&](uint8_t lo, uint8_t hi) {
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
    };
    const auto mask = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };
    const uint32_t semicolons = mask(is(';'));
    if (semicolons == 0) return false;
    const uint32_t space = mask(_mm_or_si128(within(9, 13), is(' ')));
    const uint32_t equals = mask(is('='));
    // The other delimiters and "/", taken in ranges that also hold a few
    // word bytes (# $ % & and |): those only send the text to the byte loops.
    const uint32_t others = mask(_mm_or_si128(_mm_or_si128(within('"', ')'), within('{', '}')), is('/')));
    // Letters: bit 5 set makes A-Z a-z.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i lowerDiff = _mm_sub_epi8(lower, _mm_set1_epi8('a'));
    const __m128i letters =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(lowerDiff, _mm_set1_epi8('z' - 'a')), lowerDiff), is('_'));
    const uint32_t identStart = mask(letters);
    const uint32_t ident = mask(_mm_or_si128(letters, within('0', '9')));
    const uint32_t word = ~(space | equals | semicolons | others) & 0xFFFFu;

    const auto semicolon = static_cast<unsigned>(__builtin_ctz(semicolons));
    const uint32_t before = (1u << semicolon) - 1;
    // No comment, string, brace or stray token before the ";", and one "=".
    if (others & before) return false;
    const uint32_t equalsBefore = equals & before;
    if (equalsBefore == 0 || (equalsBefore & (equalsBefore - 1)) != 0) return false;
    const auto equalsAt = static_cast<unsigned>(__builtin_ctz(equalsBefore));
    const uint32_t left = word & ((1u << equalsAt) - 1);
    const uint32_t right = word & before & ~((2u << equalsAt) - 1);
    if (left == 0 || right == 0) return false;
    // Each side one run of word bytes; the key an identifier.
    const auto k = static_cast<unsigned>(__builtin_ctz(left));
    const uint32_t keyRun = left >> k;
    if ((keyRun & (keyRun + 1)) != 0 || (left & ~ident) != 0 || !((identStart >> k) & 1)) return false;
    const auto w = static_cast<unsigned>(__builtin_ctz(right));
    const uint32_t valueRun = right >> w;
    if ((valueRun & (valueRun + 1)) != 0) return false;
    keyStart = k;
    keyLength = static_cast<size_t>(__builtin_ctz(keyRun + 1));
    valueStart = w;
    valueLength = static_cast<size_t>(__builtin_ctz(valueRun + 1));
    end = semicolon + 1;
    return true;
}
#endif

// Byte kinds of 16 bytes at once: bit i set for byte i of v that is of the
// kind.  Whitespace:
#if defined(__SSE2__)
inline uint32_t spaceBits(__m128i v) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(9));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(13 - 9)), d);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))));
}

// Identifier bytes: letters, digits and "_".
inline uint32_t identBits(__m128i v) {
    const __m128i lowerDiff = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i letters = _mm_cmpeq_epi8(_mm_min_epu8(lowerDiff, _mm_set1_epi8('z' - 'a')), lowerDiff);
    const __m128i digitDiff = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(digitDiff, _mm_set1_epi8(9)), digitDiff);
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letters, digits), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')))));
}

// Bytes that cannot be inside a word: whitespace, the delimiters and "/",
// and a few word bytes (# $ % & < |), which only send a line to the slower
// paths.
inline uint32_t nonWordBits(__m128i v) {
    const auto within = [&](uint8_t lo, uint8_t hi) {
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
    };
    const __m128i marks = _mm_or_si128(_mm_or_si128(within('"', ')'), within('{', '}')),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), within(';', '=')));
    return spaceBits(v) | static_cast<uint32_t>(_mm_movemask_epi8(marks));
}

// The bytes of plain numbers, all word bytes: "-", "." and the digits.
inline uint32_t numberBits(__m128i v) {
    const __m128i sign = _mm_sub_epi8(v, _mm_set1_epi8('-'));
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i number = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(sign, _mm_set1_epi8(1)), sign),
                                        _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit));
    return static_cast<uint32_t>(_mm_movemask_epi8(number));
}

// Line feeds.
inline uint32_t lineFeedBits(__m128i v) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
}

// The first byte at or after p that is not of the kind, or limit, 16 bytes
// at a time; the table finishes the last bytes.
template <uint32_t (*kBits)(__m128i)>
inline const uint8_t* skipWhileBits(const uint8_t* p, const uint8_t* limit, const std::array<uint8_t, 256>& table) {
    for (; limit - p >= 16; p += 16) {
        const uint32_t other = ~kBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) & 0xFFFFu;
        if (other != 0) return p + __builtin_ctz(other);
    }
    return skipWhile(table, p, limit);
}
#endif

inline const uint8_t* skipSpaces(const uint8_t* p, const uint8_t* limit) {
#if defined(__SSE2__)
    return skipWhileBits<spaceBits>(p, limit, kSpaceByte);
#else
    return skipWhile(kSpaceByte, p, limit);
#endif
}

inline const uint8_t* skipIdentifier(const uint8_t* p, const uint8_t* limit) {
#if defined(__SSE2__)
    return skipWhileBits<identBits>(p, limit, kIdentByte);
#else
    return skipWhile(kIdentByte, p, limit);
#endif
}

// The first line feed at or after p before limit, or null.
inline const uint8_t* findLineFeed(const uint8_t* p, const uint8_t* limit) {
#if defined(__SSE2__)
    for (; limit - p >= 16; p += 16) {
        const uint32_t found = lineFeedBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (found != 0) return p + __builtin_ctz(found);
    }
#endif
    return static_cast<const uint8_t*>(std::memchr(p, '\n', static_cast<size_t>(limit - p)));
}

enum class Tok { End, Open, Close, Semicolon, Equals, Word, String, Stray, Unterminated };

// The kind of a token that is one byte long; Word for every other byte.
constexpr auto kOneByteToken = [] {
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
    std::string_view text;  // a Word's text, valid until the next token; empty for a long word
    bool identifier = false;
};

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view word, std::string_view lowerName) {
    if (word.size() != lowerName.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lowerCase(word[i]) != lowerName[i]) return false;
    return true;
}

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

    enum class Fast { Assignment, Close, Fallback };

    // The common case, read straight from the buffer: an assignment
    // "key = word;" or the closing brace, with only whitespace between,
    // wholly inside the next kFastRoom bytes.  Anything else (a comment, a
    // string, an error, the end of the buffer) is left to next(), with
    // nothing consumed.
    Fast fastStep(std::string_view& key, std::string_view& value) {
        if (bufLen_ - i_ < kFastRoom) return Fast::Fallback;
        const uint8_t* p = buf_ + i_;
        const uint8_t* const limit = p + kFastRoom - 8;  // bytes to spare for a look at p[1], p[2]
        p = skipWhile(kSpaceByte, p, limit);
        if (p == limit) return Fast::Fallback;
        if (*p == '}') {
            i_ = static_cast<size_t>(p + 1 - buf_);
            return Fast::Close;
        }
        if (!(kClass[*p] & kIdentStart)) return Fast::Fallback;
        const uint8_t* const keyStart = p;
        p = skipWhile(kIdentByte, p + 1, limit);
        // The key must end where a word ends; anything else is for next().
        if (p == limit || kWordByte[*p]) return Fast::Fallback;
        key = std::string_view(reinterpret_cast<const char*>(keyStart), static_cast<size_t>(p - keyStart));
        if (p[0] == ' ' && p[1] == '=' && p[2] == ' ') {
            p += 3;  // as editors write it
        } else {
            p = skipWhile(kSpaceByte, p, limit);
            if (p == limit || *p != '=') return Fast::Fallback;
            p = skipWhile(kSpaceByte, p + 1, limit);
        }
        if (p == limit || !kWordByte[*p]) return Fast::Fallback;
        const uint8_t* const valueStart = p;
        p = skipWhile(kWordByte, p + 1, limit);
        value = std::string_view(reinterpret_cast<const char*>(valueStart), static_cast<size_t>(p - valueStart));
        if (p < limit && *p != ';') p = skipWhile(kSpaceByte, p, limit);
        if (p == limit || *p != ';') return Fast::Fallback;
        i_ = static_cast<size_t>(p + 1 - buf_);
        return Fast::Assignment;
    }

    // The reader's place in the buffer and the buffer's end, for the fast
    // paths, which move the place themselves.
    const uint8_t* cursor() const { return buf_ + i_; }
    const uint8_t* bufferEnd() const { return buf_ + bufLen_; }
    void moveTo(const uint8_t* p) { i_ = static_cast<size_t>(p - buf_); }

    // The common opening of a block, read straight from the buffer: an
    // identifier, whitespace and line comments, then "{".  Anything else is
    // left to next(), with nothing consumed.  The shape of the header is
    // given as well: its bytes up to its one line comment, through the
    // "//", or, with no comment, through the "{"; 0 for any other header.
    bool fastBlockOpen(std::string_view& name, const uint8_t*& header, size_t& shape, bool& comment) {
        if (bufLen_ - i_ < kFastRoom) return false;
        const uint8_t* p = buf_ + i_;
        header = p;
        shape = 0;
        comment = false;
        const uint8_t* const limit = p + kFastRoom - 8;
        p = skipSpaces(p, limit);
        if (p == limit || !(kClass[*p] & kIdentStart)) return false;
        const uint8_t* const nameStart = p;
        p = skipIdentifier(p + 1, limit);
        if (p == limit || kWordByte[*p]) return false;
        name = std::string_view(reinterpret_cast<const char*>(nameStart), static_cast<size_t>(p - nameStart));
        size_t comments = 0;
        for (;;) {
            p = skipSpaces(p, limit);
            if (p == limit) return false;
            if (*p == '{') break;
            if (p[0] != '/' || p[1] != '/') return false;
            if (comments++ == 0) shape = static_cast<size_t>(p + 2 - header);
            const uint8_t* const lineEnd = findLineFeed(p + 2, limit);
            if (lineEnd == nullptr) return false;
            p = lineEnd + 1;
        }
        if (comments == 0) shape = static_cast<size_t>(p + 1 - header);
        comment = comments == 1;
        if (comments > 1) shape = 0;
        i_ = static_cast<size_t>(p + 1 - buf_);
        return true;
    }

    // 1 plus the line feeds before the lump offset.  Only a message about
    // an invalid text needs it, so the lines are not counted as the text is
    // read: the bytes before the offset, all read once already, are read
    // again and counted.  The reader is done with the lump after this.
    uint32_t lineAt(uint64_t offset) {
        uint64_t lines = 0;
        for (uint64_t at = 0; at < offset;) {
            file_.seekTo(start_ + at);
            const uint8_t* bytes = nullptr;
            const size_t got = file_.viewBytes(
                1, static_cast<size_t>(std::min<uint64_t>(offset - at, WadFile::kMaxView)), bytes, Site::TextmapRead);
            lines += countLineFeeds(bytes, bytes + got);
            at += got;
        }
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
        for (;;) {
            if (i_ == bufLen_ && !extend(bufOffset_ + i_)) {
                token.kind = Tok::Unterminated;
                token.offset = size_;
                return token;
            }
            const uint8_t b = buf_[i_++];
            if (escaped) {
                escaped = false;
            } else if (b == '\\') {
                escaped = true;
            } else if (b == '"') {
                token.kind = Tok::String;
                return token;
            }
        }
    }

    Token word(Token token) {
        token.kind = Tok::Word;
        token.identifier = (kClass[buf_[i_]] & kIdentStart) != 0;
        bool kept = true;  // the word's bytes are still held from its start
        for (;;) {
            while (i_ < bufLen_) {
                const uint8_t b = buf_[i_];
                const uint8_t cls = kClass[b];
                if (cls & (kSpace | kDelimiter)) return finishWord(token, kept);
                if (b == '/') {
                    // "//" and "/*" start a comment even inside a word.
                    const int after = peek(1, kept ? token.offset : bufOffset_ + i_);
                    if (after == '/' || after == '*') return finishWord(token, kept);
                }
                if (!(cls & kIdentChar)) token.identifier = false;
                ++i_;
            }
            if (kept && bufOffset_ + i_ - token.offset >= kMaxWord) kept = false;
            if (!extend(kept ? token.offset : bufOffset_ + i_)) return finishWord(token, kept);
        }
    }

    Token finishWord(Token token, bool kept) {
        if (kept) {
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
    // bytes from the lump offset keep (at most kMaxWord + 1 of them).  False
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
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctal(char c) { return c >= '0' && c <= '7'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return lowerCase(c) - 'a' + 10;
}

constexpr size_t kNone = static_cast<size_t>(-1);

// Names of at most 8 bytes as one word, lower-cased: identifiers hold only
// letters, digits and "_", and setting bit 5 lower-cases the letters and
// leaves the digits, while "_" becomes a byte that no name holds.
constexpr size_t kPackedName = 8;

uint64_t packName(const char* text, size_t size) {
    uint64_t word = 0;
    for (size_t i = 0; i < size; ++i) word |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return word | (0x2020202020202020ull >> (8 * (kPackedName - size)));
}

// The same from a name with at least 8 readable bytes at text: one load.
uint64_t packNameInBuffer(const char* text, size_t size) {
    uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    const uint64_t mask = ~0ull >> (8 * (kPackedName - size));
    return (word | 0x2020202020202020ull) & mask;
}

// The packed names of a block's keys; 0 for a name that cannot be packed.
// The packed names of a block's keys, found by a small perfect hash: the
// top bits of name * multiplier, with a multiplier chosen so that no two
// keys share a bucket.  A bucket holds the key's index and packed name.
struct PackedKeys {
    static constexpr unsigned kBucketBits = 5;
    std::array<uint64_t, 1u << kBucketBits> words{};
    std::array<uint8_t, 1u << kBucketBits> index{};
    uint64_t multiplier = 0;

    static size_t bucket(uint64_t word, uint64_t multiplier) { return (word * multiplier) >> (64 - kBucketBits); }
};

PackedKeys packKeys(std::span<const std::string_view> names) {
    PackedKeys keys;
    // Names that cannot be packed are never matched.
    std::array<uint64_t, 16> words{};
    const size_t count = std::min(names.size(), words.size());
    for (size_t k = 0; k < count; ++k) {
        words[k] = names[k].size() <= kPackedName ? packName(names[k].data(), names[k].size()) : 0;
        for (size_t j = 0; j < k; ++j)
            if (words[j] == words[k]) words[k] = 0;  // a name given twice keeps its first index
    }
    for (uint64_t multiplier = 0x9E3779B97F4A7C15ull;; multiplier += 0x2545F4914F6CDD1Dull * 2) {
        std::array<bool, 1u << PackedKeys::kBucketBits> used{};
        bool clash = false;
        for (size_t k = 0; k < count && !clash; ++k) {
            if (words[k] == 0) continue;
            const size_t b = PackedKeys::bucket(words[k], multiplier);
            clash = used[b];
            used[b] = true;
        }
        if (clash) continue;
        keys.multiplier = multiplier;
        for (size_t k = 0; k < count; ++k) {
            if (words[k] == 0) continue;
            const size_t b = PackedKeys::bucket(words[k], multiplier);
            keys.words[b] = words[k];
            keys.index[b] = static_cast<uint8_t>(k);
        }
        return keys;
    }
}

size_t findPacked(const PackedKeys& keys, uint64_t word) {
    const size_t b = PackedKeys::bucket(word, keys.multiplier);
    return keys.words[b] == word && word != 0 ? keys.index[b] : kNone;
}

// The index of the identifier among the keys, or kNone.
size_t findKey(const PackedKeys& keys, std::string_view key) {
    if (key.empty() || key.size() > kPackedName) return kNone;
    return findPacked(keys, packName(key.data(), key.size()));
}

// The same for a key that the fast path found, with bytes to spare behind it.
size_t findKeyInBuffer(const PackedKeys& keys, std::string_view key) {
    if (key.size() > kPackedName) return kNone;
    return findPacked(keys, packNameInBuffer(key.data(), key.size()));
}

// The common integer, 1 to 9 decimal digits without a sign or a leading 0,
// read in place; false for any other word.
inline bool plainInteger(const uint8_t* word, size_t size, UdmfValue& value) {
    if (size > 9 || word[0] < '1' || word[0] > '9') return false;
    uint32_t number = 0;
    for (size_t k = 0; k < size; ++k) {
        const auto digit = static_cast<uint32_t>(word[k] - '0');
        if (digit > 9) return false;
        number = number * 10 + digit;
    }
    value = UdmfValue();
    value.kind = UdmfValue::Kind::Integer;
    value.integer = static_cast<int32_t>(number);
    return true;
}

#if defined(__SSE2__)
constexpr uint8_t kNoBlockTag = 4;
constexpr uint8_t kNoKey = 0xFF;
constexpr auto kLowBytes = [] {
    std::array<uint64_t, 9> masks{};
    for (size_t n = 0; n < 8; ++n) masks[n] = (1ull << (8 * n)) - 1;
    masks[8] = ~0ull;
    return masks;
}();

// The assignments of a block that have been read, by key: editors write
// the same lines again and again ("skill1 = true;"), and the same key
// spaced the same with another value ("x = 64.000;").  A line whose bytes
// equal a remembered one has its outcome; one whose bytes before the value
// equal a remembered one needs only its value checked.  Anything else goes
// through shortAssignment, and is remembered when that reads it.
class AssignmentMemo {
public:
    AssignmentMemo(const std::array<PackedKeys, 4>& keys, UdmfHandler& handler) : keys_(keys), handler_(handler) {}

    // The block being read: one of the schema's, or kNone.
    void enter(size_t block) {
        block_ = block;
        tagBit_ = 0x10000u << (block == kNone ? kNoBlockTag : block);
    }

    // Reads the assignment of `length` bytes (at most 16) at q, which ends
    // at its first ";" and has 16 readable bytes; false leaves it to the
    // slower paths, with nothing consumed.
    bool read(const uint8_t* q, unsigned length) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const auto equals = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('='))));
        uint64_t low = 0;
        std::memcpy(&low, q, sizeof low);
        // The bytes before the first "=", at most 8, pick the entry: every
        // value of a key meets the same one.
        const uint64_t keyPart = low & kLowBytes[static_cast<unsigned>(__builtin_ctz(equals | 0x100u))];
        Entry& m = lines_[(keyPart * 0x9E3779B97F4A7C15ull) >> (64 - kEntryBits)].entry;
        const auto same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, m.bytes))) | tagBit_;
        if ((same & m.line) == m.line) {
            if (m.key != kNoKey) handler_.value(block_, m.key, m.value);
            return true;
        }
        const unsigned semicolon = length - 1;
        if ((same & m.prefix) == m.prefix) {
            // The same key, spaced the same: the value must be one run of
            // word bytes up to the ";".
            const uint32_t valueBytes = ((1u << semicolon) - 1) & ~m.prefix;
            if (valueBytes != 0 && ((numberBits(v) & valueBytes) == valueBytes || (nonWordBits(v) & valueBytes) == 0)) {
                m.bytes = v;
                m.line = ((2u << semicolon) - 1) | tagBit_;
                if (m.key != kNoKey) {
                    const auto valueAt = static_cast<unsigned>(__builtin_ctz(valueBytes));
                    if (!plainInteger(q + valueAt, semicolon - valueAt, m.value))
                        m.value = classifyUdmfWord(
                            std::string_view(reinterpret_cast<const char*>(q) + valueAt, semicolon - valueAt));
                    handler_.value(block_, m.key, m.value);
                }
                return true;
            }
        }
        size_t keyAt = 0, keyLength = 0, valueAt = 0, valueLength = 0, end = 0;
        if (!shortAssignment(q, keyAt, keyLength, valueAt, valueLength, end)) return false;
        size_t key = kNone;
        UdmfValue value;
        if (block_ != kNone) {
            key = findKeyInBuffer(keys_[block_], std::string_view(reinterpret_cast<const char*>(q) + keyAt, keyLength));
            if (key != kNone)
                value = classifyUdmfWord(std::string_view(reinterpret_cast<const char*>(q) + valueAt, valueLength));
        }
        m.bytes = v;
        m.line = ((1u << end) - 1) | tagBit_;
        m.prefix = ((1u << valueAt) - 1) | tagBit_;
        m.key = static_cast<uint8_t>(key == kNone ? kNoKey : key);
        m.value = value;
        if (key != kNone) handler_.value(block_, key, value);
        return true;
    }

private:
    static constexpr unsigned kEntryBits = 8;
    struct Entry {
        __m128i bytes = _mm_setzero_si128();
        // Bit i for byte i of the assignment (line) or of the bytes before
        // its value (prefix), and the block's tag bit above them.
        uint32_t line = ~0u;  // matches nothing
        uint32_t prefix = ~0u;
        uint8_t key = kNoKey;
        UdmfValue value;
    };

    const std::array<PackedKeys, 4>& keys_;
    UdmfHandler& handler_;
    size_t block_ = kNone;
    uint32_t tagBit_ = 0;
    // On the heap, each entry on a cache line of its own: the stack would
    // put them where the program's arguments happen to leave it.
    struct alignas(64) Line {
        Entry entry;
    };
    static_assert(sizeof(Line) == 64);
    std::unique_ptr<Line[]> lines_ = std::make_unique<Line[]>(1u << kEntryBits);
};

// The header of the block last opened by the byte loops, as the text
// between a closing brace and the next block's "{": editors write the same
// one for every block of a kind ("\n\nthing // 12\n{").  A header whose
// bytes up to its line comment (or up to its "{") equal it opens the same
// block; the comment then runs to its line feed, and only whitespace may
// follow before the "{".
struct HeaderMemo {
    __m128i bytes = _mm_setzero_si128();
    uint32_t mask = ~0u;  // matches nothing
    size_t length = 0;
    bool comment = false;
    size_t block = kNone;

    void remember(const uint8_t* header, size_t shape, bool lineComment, size_t blockIndex) {
        if (shape == 0 || shape > 16) return;
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(header));
        mask = shape == 16 ? 0xFFFFu : (1u << shape) - 1;
        length = shape;
        comment = lineComment;
        block = blockIndex;
    }

    // The "{" of a header like it at h, which has 64 readable bytes, or null.
    const uint8_t* open(const uint8_t* h) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
        const auto same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bytes)));
        if ((same & mask) != mask) return nullptr;
        const uint8_t* p = h + length;
        if (!comment) return p - 1;
        const uint32_t lineFeeds = lineFeedBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (lineFeeds == 0) return nullptr;
        p += __builtin_ctz(lineFeeds) + 1;
        const uint32_t nonSpace = ~spaceBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) & 0xFFFFu;
        if (nonSpace == 0 || p[__builtin_ctz(nonSpace)] != '{') return nullptr;
        return p + __builtin_ctz(nonSpace);
    }
};

// Bit i set when p[i] is ";", for the 64 bytes at p.
inline uint64_t semicolonBits(const uint8_t* p) {
    const __m128i semicolon = _mm_set1_epi8(';');
    uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, semicolon))))
                << (16 * k);
    }
    return bits;
}
#endif

}  // namespace

std::string invalidTextmapLine(const std::string& currentMap, uint32_t line) {
    return "The TEXTMAP of " + currentMap + " is not valid UDMF (line " + std::to_string(line) + ").";
}

UdmfValue classifyUdmfWord(std::string_view word) {
    UdmfValue value;
    if (word.empty()) return value;
    if (plainInteger(reinterpret_cast<const uint8_t*>(word.data()), word.size(), value)) return value;
    const char first = word[0];
    if (!isDigit(first) && first != '+' && first != '-') {
        // A keyword; true and false are the booleans.
        if (word.size() == 4 && sameName(word, "true")) {
            value.kind = UdmfValue::Kind::Boolean;
            value.boolean = true;
        } else if (word.size() == 5 && sameName(word, "false")) {
            value.kind = UdmfValue::Kind::Boolean;
        }
        return value;
    }
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    const std::string_view digits = word.substr(i);
    if (digits.empty() || !isDigit(digits[0])) return value;  // a keyword

    // Integers: 0x and hex digits, 0 and octal digits, or 1 to 9 and decimal digits.
    uint64_t magnitude = 0;
    bool integer = true;
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    const auto accumulate = [&](uint64_t base, int digit) {
        magnitude = magnitude * base + static_cast<uint64_t>(digit);
        if (magnitude > limit) integer = false;
    };
    if (digits.size() > 2 && digits[0] == '0' && digits[1] == 'x') {
        for (size_t k = 2; k < digits.size() && integer; ++k) {
            if (!isHex(digits[k]))
                integer = false;
            else
                accumulate(16, hexValue(digits[k]));
        }
    } else if (digits[0] == '0') {
        for (size_t k = 1; k < digits.size() && integer; ++k) {
            if (!isOctal(digits[k]))
                integer = false;
            else
                accumulate(8, digits[k] - '0');
        }
    } else {
        for (size_t k = 0; k < digits.size() && integer; ++k) {
            if (!isDigit(digits[k]))
                integer = false;
            else
                accumulate(10, digits[k] - '0');
        }
    }
    if (integer) {
        value.kind = UdmfValue::Kind::Integer;
        const uint32_t bits = static_cast<uint32_t>(magnitude);
        value.integer = static_cast<int32_t>(negative ? 0u - bits : bits);
        return value;
    }

    // Floats: digits, a point, optional digits, an optional exponent.
    size_t k = 0;
    while (k < digits.size() && isDigit(digits[k])) ++k;
    if (k == digits.size() || digits[k] != '.') return value;
    ++k;
    while (k < digits.size() && isDigit(digits[k])) ++k;
    const bool exponent = k < digits.size() && (digits[k] == 'e' || digits[k] == 'E');
    if (exponent) {
        ++k;
        if (k < digits.size() && (digits[k] == '+' || digits[k] == '-')) ++k;
        const size_t exponentStart = k;
        while (k < digits.size() && isDigit(digits[k])) ++k;
        if (k == exponentStart) return value;
    }
    if (k != digits.size()) return value;
    // The nearest double.  With at most 15 digits and no exponent, the
    // digits as an integer and the power of ten are exact doubles, so one
    // correctly rounded division gives it.
    if (!exponent && digits.size() <= 16) {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        uint64_t mantissa = 0;
        size_t decimals = 0;
        bool point = false;
        for (const char c : digits) {
            if (c == '.') {
                point = true;
                continue;
            }
            mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
            if (point) ++decimals;
        }
        value.kind = UdmfValue::Kind::Float;
        value.real = static_cast<double>(mantissa) / kPowers[decimals];
        if (negative) value.real = -value.real;
        return value;
    }
    // The nearest double.  from_chars takes no "+"; a value beyond the range
    // of a double goes to strtod (in the C locale, which the programs never
    // change), which gives an infinity or zero.
    value.kind = UdmfValue::Kind::Float;
    const char* start = word.data() + (word[0] == '+' ? 1 : 0);
    const auto parsed = std::from_chars(start, word.data() + word.size(), value.real);
    if (parsed.ec != std::errc()) {
        const std::string text(word);
        value.real = std::strtod(text.c_str(), nullptr);
    }
    return value;
}

UdmfResult readUdmf(WadFile& file, const DirectoryEntry& entry, std::span<const UdmfBlockKeys> schema,
                    UdmfHandler& handler) {
    if (entry.size <= 0) return {};
    Reader reader(file, entry.filePos, static_cast<uint64_t>(entry.size));
    std::array<PackedKeys, 4> packed{};
    std::array<uint64_t, 4> blockWords{};  // the packed block names; 0 for a long one
    for (size_t b = 0; b < schema.size() && b < packed.size(); ++b) {
        packed[b] = packKeys(schema[b].keys);
        if (schema[b].block.size() <= kPackedName)
            blockWords[b] = packName(schema[b].block.data(), schema[b].block.size());
    }
#if defined(__SSE2__)
    AssignmentMemo assignments(packed, handler);
    HeaderMemo header;
#endif
    const auto invalid = [&](const Token& at) { return UdmfResult{false, reader.lineAt(at.offset)}; };

    for (;;) {
        size_t block = kNone;
        std::string_view blockName;
        const uint8_t* headerStart = nullptr;
        size_t headerShape = 0;
        bool headerComment = false;
        if (reader.fastBlockOpen(blockName, headerStart, headerShape, headerComment)) {
            // The name has bytes to spare behind it in the buffer.
            const uint64_t packedName =
                blockName.size() <= kPackedName ? packNameInBuffer(blockName.data(), blockName.size()) : 0;
            for (size_t b = 0; b < schema.size(); ++b)
                if (packedName != 0 ? packedName == blockWords[b] : sameName(blockName, schema[b].block)) block = b;
#if defined(__SSE2__)
            header.remember(headerStart, headerShape, headerComment, block);
#endif
            if (block != kNone) handler.beginBlock(block);
        } else {
            const Token name = reader.next();
            if (name.kind == Tok::End) return {};
            if (name.kind != Tok::Word || !name.identifier) return invalid(name);
            for (size_t b = 0; b < schema.size() && !name.text.empty(); ++b)
                if (sameName(name.text, schema[b].block)) block = b;

            const Token opening = reader.next();
            if (opening.kind == Tok::Equals) {
                // A global assignment, such as the namespace: checked and skipped.
                const Token value = reader.next();
                if (value.kind != Tok::Word && value.kind != Tok::String) return invalid(value);
                const Token end = reader.next();
                if (end.kind != Tok::Semicolon) return invalid(end);
                continue;
            }
            if (opening.kind != Tok::Open) return invalid(opening);
            if (block != kNone) handler.beginBlock(block);
        }

#if defined(__SSE2__)
        assignments.enter(block);
#endif
        for (;;) {
#if defined(__SSE2__)
            {
                // The cursor stays in a register while the loop runs: the
                // handler's calls cannot move the reader.
                const uint8_t* p = reader.cursor();
                const uint8_t* const bufferEnd = reader.bufferEnd();
                // A window of 64 bytes at a time: the ends of its
                // assignments are found at once, so that each assignment is
                // read without waiting for the one before it.
                while (static_cast<size_t>(bufferEnd - p) >= kFastRoom) {
                    uint64_t ends = semicolonBits(p);
                    if (ends == 0) break;
                    const uint8_t* start = p;
                    do {
                        const uint8_t* const end = p + 1 + static_cast<size_t>(__builtin_ctzll(ends));
                        const auto length = static_cast<unsigned>(end - start);
                        if (length > 16 || !assignments.read(start, length)) break;
                        start = end;
                        ends &= ends - 1;
                    } while (ends != 0);
                    p = start;
                    if (ends == 0) continue;
                    // The block may end here and the next one open with a
                    // header like the last: the loop goes on in it.
                    const uint32_t nonSpace =
                        ~spaceBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) & 0xFFFFu;
                    if (nonSpace == 0 || p[__builtin_ctz(nonSpace)] != '}') break;
                    const uint8_t* const opening = header.open(p + __builtin_ctz(nonSpace) + 1);
                    if (opening == nullptr) break;
                    if (block != kNone) handler.endBlock(block);
                    block = header.block;
                    if (block != kNone) handler.beginBlock(block);
                    assignments.enter(block);
                    p = opening + 1;
                }
                // Anything else, such as a closing brace before another
                // header, is left to fastStep and the token loop.
                reader.moveTo(p);
            }
#endif
            std::string_view keyText, valueText;
            const Reader::Fast fast = reader.fastStep(keyText, valueText);
            if (fast == Reader::Fast::Close) break;
            if (fast == Reader::Fast::Assignment) {
                if (block != kNone) {
                    const size_t keyIndex = findKeyInBuffer(packed[block], keyText);
                    if (keyIndex != kNone) handler.value(block, keyIndex, classifyUdmfWord(valueText));
                }
                continue;
            }
            const Token key = reader.next();
            if (key.kind == Tok::Close) break;
            if (key.kind != Tok::Word || !key.identifier) return invalid(key);
            const size_t keyIndex = block != kNone ? findKey(packed[block], key.text) : kNone;
            const Token equals = reader.next();
            if (equals.kind != Tok::Equals) return invalid(equals);
            const Token value = reader.next();
            if (value.kind != Tok::Word && value.kind != Tok::String) return invalid(value);
            UdmfValue parsed;
            if (keyIndex != kNone) {
                if (value.kind == Tok::String)
                    parsed.kind = UdmfValue::Kind::String;
                else
                    parsed = classifyUdmfWord(value.text);  // a long word stays a keyword
            }
            const Token end = reader.next();
            if (end.kind != Tok::Semicolon) return invalid(end);
            if (keyIndex != kNone) handler.value(block, keyIndex, parsed);
        }
        if (block != kNone) handler.endBlock(block);
    }
}

}  // namespace wad
