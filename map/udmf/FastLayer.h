// The SIMD and memo layer of the UDMF reader, behind one call: from the
// reader's place, advance() reads the common assignments of a block 64
// bytes at a time, each one checked against the assignments already read
// (editors write the same lines again and again), and goes on into the
// next block when its header is like the last one.  Whatever it does not
// read, it leaves to the reader's slower steps, with nothing consumed.
// Without KORVA_UDMF_SIMD, advance() reads nothing, and the reader gives
// the same results.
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

#if KORVA_UDMF_USE_SIMD

inline constexpr uint8_t kNoBlockTag = 4;
inline constexpr uint8_t kNoKey = 0xFF;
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
            if (valueBytes != 0 &&
                ((simd::numberBits(v) & valueBytes) == valueBytes || (simd::nonWordBits(v) & valueBytes) == 0)) {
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
        if (!simd::shortAssignment(q, keyAt, keyLength, valueAt, valueLength, end)) return false;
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

class FastLayer {
public:
    FastLayer(const std::array<PackedKeys, 4>& keys, UdmfHandler& handler)
        : assignments_(keys, handler), handler_(handler) {}

    // The reader opened a block of the schema (or kNone) with the header
    // at `header`, of the given shape (see Reader::fastBlockOpen).
    void blockOpened(size_t block, const uint8_t* header, size_t shape, bool comment) {
        header_.remember(header, shape, comment, block);
        assignments_.enter(block);
    }
    // The reader opened a block by its slower steps.
    void blockEntered(size_t block) { assignments_.enter(block); }

    // Reads on from p inside the block (which may change, the handler
    // being told) while kFastRoom bytes are left before bufferEnd; returns
    // where it stopped.
    const uint8_t* advance(const uint8_t* p, const uint8_t* const bufferEnd, size_t& block) {
        // A window of 64 bytes at a time: the ends of its assignments are
        // found at once, so that each assignment is read without waiting
        // for the one before it.
        while (static_cast<size_t>(bufferEnd - p) >= kFastRoom) {
            uint64_t ends = semicolonBits(p);
            if (ends == 0) break;
            const uint8_t* start = p;
            do {
                const uint8_t* const end = p + 1 + static_cast<size_t>(__builtin_ctzll(ends));
                const auto length = static_cast<unsigned>(end - start);
                if (length > 16 || !assignments_.read(start, length)) break;
                start = end;
                ends &= ends - 1;
            } while (ends != 0);
            p = start;
            if (ends == 0) continue;
            // The block may end here and the next one open with a header
            // like the last: the loop goes on in it.
            const uint32_t nonSpace = ~simd::spaceBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) & 0xFFFFu;
            if (nonSpace == 0 || p[__builtin_ctz(nonSpace)] != '}') break;
            const uint8_t* const opening = header_.open(p + __builtin_ctz(nonSpace) + 1);
            if (opening == nullptr) break;
            if (block != kNone) handler_.endBlock(block);
            block = header_.block;
            if (block != kNone) handler_.beginBlock(block);
            assignments_.enter(block);
            p = opening + 1;
        }
        // Anything else, such as a closing brace before another header, is
        // left to the reader's steps.
        return p;
    }

private:
    AssignmentMemo assignments_;
    HeaderMemo header_;
    UdmfHandler& handler_;
};

#else

class FastLayer {
public:
    FastLayer(const std::array<PackedKeys, 4>&, UdmfHandler&) {}
    void blockOpened(size_t, const uint8_t*, size_t, bool) {}
    void blockEntered(size_t) {}
    const uint8_t* advance(const uint8_t* p, const uint8_t*, size_t&) { return p; }
};

#endif

}  // namespace wad::udmf
