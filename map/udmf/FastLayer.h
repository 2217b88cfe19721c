// The SIMD and memo layer of the UDMF reader: it finds statements in the
// buffer and hands back what they come to, checking each assignment
// against the assignments already read (editors write the same lines again
// and again), and a block's header against the last one.  The ends of the
// assignments are found 64 bytes at a time.  Whatever it does not know, it
// leaves to the scans and the tokens, with nothing consumed.  Without
// KORVA_UDMF_SIMD it knows nothing, and the reader gives the same results.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "map/udmf/Keys.h"
#include "map/udmf/Scan.h"
#include "map/udmf/Udmf.h"
#include "map/udmf/UdmfConfig.h"
#include "map/udmf/Values.h"

namespace wad::udmf {

// The semicolons of the 64 bytes where a run of assignments starts, found
// at once, so that each assignment among them is read without waiting for
// the one before it.
struct Window {
    const uint8_t* base = nullptr;
    uint64_t ends = 0;  // bit i: base[i] is ";", of the assignments not yet read
};

#if KORVA_UDMF_USE_SIMD

inline constexpr size_t kNoBlockTag = kMaxUdmfBlocks;  // the tag bit of a block the schema does not name
inline constexpr auto kLowBytes = [] {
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
    explicit AssignmentMemo(const std::array<PackedKeys, kMaxUdmfBlocks>& keys) : keys_(keys) {}

    // The block being read: one of the schema's, or kNone.
    void enter(size_t block) {
        block_ = block;
        tagBit_ = 0x10000u << (block == kNone ? kNoBlockTag : block);
    }

    // The outcome of the assignment of `length` bytes (at most 16) at q,
    // which ends at its first ";" and has 16 readable bytes, valid until
    // the next call; null leaves it to the slower paths.
    [[gnu::always_inline]] const Outcome* read(const uint8_t* q, unsigned length) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const auto equals = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('='))));
        uint64_t low = 0;
        std::memcpy(&low, q, sizeof low);
        // The bytes before the first "=", at most 8, pick the entry: every
        // value of a key meets the same one.
        const uint64_t keyPart = low & kLowBytes[static_cast<unsigned>(__builtin_ctz(equals | 0x100u))];
        Entry& m = lines_[(keyPart * 0x9E3779B97F4A7C15ull) >> (64 - kEntryBits)].entry;
        const auto same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, m.bytes))) | tagBit_;
        if ((same & m.line) == m.line) return &m.outcome;
        const unsigned semicolon = length - 1;
        if ((same & m.prefix) == m.prefix) {
            // The same key, spaced the same: the value must be one run of
            // word bytes up to the ";".
            const uint32_t valueBytes = ((1u << semicolon) - 1) & ~m.prefix;
            if (valueBytes != 0 &&
                ((simd::numberBits(v) & valueBytes) == valueBytes || (simd::nonWordBits(v) & valueBytes) == 0)) {
                m.bytes = v;
                m.line = ((2u << semicolon) - 1) | tagBit_;
                if (m.outcome.key != kNone) {
                    const auto valueAt = static_cast<unsigned>(__builtin_ctz(valueBytes));
                    if (!plainInteger(q + valueAt, semicolon - valueAt, m.outcome.value))
                        m.outcome.value = classifyUdmfWord(viewOf(q + valueAt, q + semicolon));
                }
                return &m.outcome;
            }
        }
        size_t keyAt = 0, keyLength = 0, valueAt = 0, valueLength = 0, end = 0;
        if (!simd::shortAssignment(q, keyAt, keyLength, valueAt, valueLength, end)) return nullptr;
        m.bytes = v;
        m.line = ((1u << end) - 1) | tagBit_;
        m.prefix = ((1u << valueAt) - 1) | tagBit_;
        m.outcome = block_ == kNone ? Outcome{}
                                    : outcomeInBuffer(keys_[block_], viewOf(q + keyAt, q + keyAt + keyLength),
                                                      viewOf(q + valueAt, q + valueAt + valueLength));
        return &m.outcome;
    }

private:
    static constexpr unsigned kEntryBits = 8;
    struct Entry {
        __m128i bytes = _mm_setzero_si128();
        // Bit i for byte i of the assignment (line) or of the bytes before
        // its value (prefix), and the block's tag bit above them.
        uint32_t line = ~0u;  // matches nothing
        uint32_t prefix = ~0u;
        Outcome outcome;
    };

    const std::array<PackedKeys, kMaxUdmfBlocks>& keys_;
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

// The header of the block last opened by the scans, as the text between
// the statement before it and its "{": editors write the same one for
// every block of a kind ("\n\nthing // 12\n{").  A header whose bytes up to
// its line comment (or up to its "{") equal it opens the same block; the
// comment then runs to its line feed, and only whitespace may follow
// before the "{".
struct HeaderMemo {
    __m128i bytes = _mm_setzero_si128();
    uint32_t mask = ~0u;  // matches nothing
    size_t length = 0;
    bool comment = false;
    size_t block = kNone;

    // The header from `header` to the opening the scans found: remembered
    // through the "//" of its one line comment, or through its "{" when it
    // has none, and not at all with more comments or more than 16 bytes.
    void remember(const uint8_t* header, const Span& opening, size_t blockIndex) {
        const uint8_t* const brace = opening.end - 1;
        const uint8_t* p = skipSpaces(reinterpret_cast<const uint8_t*>(opening.key.data() + opening.key.size()), brace);
        size_t shape = static_cast<size_t>(opening.end - header);
        bool lineComment = false;
        if (p != brace) {
            shape = static_cast<size_t>(p + 2 - header);
            lineComment = skipSpaces(findLineFeed(p + 2, brace) + 1, brace) == brace;
            if (!lineComment) return;
        }
        if (shape > 16) return;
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
        const uint32_t lineFeeds = simd::lineFeedBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (lineFeeds == 0) return nullptr;
        p += __builtin_ctz(lineFeeds) + 1;
        const uint32_t nonSpace = ~simd::spaceBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) & 0xFFFFu;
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

// Both memos behind one interface; every call is at a place of the buffer
// with kFastRoom bytes behind it.
class FastLayer {
public:
    explicit FastLayer(const std::array<PackedKeys, kMaxUdmfBlocks>& keys) : assignments_(keys) {}

    // The scans found the opening of a block of the schema (or kNone), its
    // header from `header`.
    void rememberHeader(const uint8_t* header, const Span& opening, size_t block) {
        header_.remember(header, opening, block);
    }
    // A block of the schema (or kNone) opens.
    void entered(size_t block) { assignments_.enter(block); }

    // Inside a block, the run of assignments from p: its window, and the
    // outcome of each assignment in turn while the memo reads it, p moved
    // past it; null leaves the rest to the slower paths.
    Window window(const uint8_t* p) const { return {p, semicolonBits(p)}; }
    [[gnu::always_inline]] const Outcome* assignment(Window& window, const uint8_t*& p) {
        if (window.ends == 0) return nullptr;
        const uint8_t* const end = window.base + 1 + static_cast<size_t>(__builtin_ctzll(window.ends));
        const auto length = static_cast<unsigned>(end - p);
        if (length > 16) return nullptr;
        const Outcome* const outcome = assignments_.read(p, length);
        if (outcome == nullptr) return nullptr;
        window.ends &= window.ends - 1;
        p = end;
        return outcome;
    }

    // Inside a block: past its closing brace at p, after whitespace, or null.
    const uint8_t* closing(const uint8_t* p) const {
        const uint32_t nonSpace = ~simd::spaceBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) & 0xFFFFu;
        if (nonSpace == 0 || p[__builtin_ctz(nonSpace)] != '}') return nullptr;
        return p + __builtin_ctz(nonSpace) + 1;
    }

    // Outside a block: the "{" of a header at p like the last one the
    // scans read, with that header's block; else null.
    const uint8_t* sameHeader(const uint8_t* p, size_t& block) const {
        block = header_.block;
        return header_.open(p);
    }

private:
    AssignmentMemo assignments_;
    HeaderMemo header_;
};

#else

class FastLayer {
public:
    explicit FastLayer(const std::array<PackedKeys, kMaxUdmfBlocks>&) {}
    void rememberHeader(const uint8_t*, const Span&, size_t) {}
    void entered(size_t) {}
    Window window(const uint8_t* p) const { return {p, 0}; }
    const Outcome* assignment(Window&, const uint8_t*&) { return nullptr; }
    const uint8_t* closing(const uint8_t*) const { return nullptr; }
    const uint8_t* sameHeader(const uint8_t*, size_t&) const { return nullptr; }
};

#endif

}  // namespace wad::udmf
