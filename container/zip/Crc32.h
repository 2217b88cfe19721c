// CRC-32 (the zip polynomial), as zlib's crc32 computes it: with the
// carry-less multiplication of x86-64 processors (PCLMULQDQ) where the
// processor has it, 64 bytes a step, and zlib's tables otherwise and for
// the last bytes.  A stored PK3 entry is checked at the speed it is read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wad::zip {

// Continues crc (0 to start) over the bytes, as zlib's crc32 does.
uint32_t crc32Of(uint32_t crc, const uint8_t* bytes, size_t length);

}  // namespace wad::zip
