// The bytes of a PK3's deflated entry as a file of its own, inflated into
// memory (at most kMaxInflated bytes, and never more than it declares), and
// the CRC-32 checks of the entries.  A stored entry is read in place
// (WadFile::RangeScope).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "container/WadFile.h"
#include "container/zip/ZipArchive.h"
#include "platform/FileSystem.h"

namespace wad::zip {

inline constexpr uint64_t kMaxInflated = 512ull * 1024 * 1024;

// Bytes in memory, read as a file.
std::unique_ptr<InputFile> memoryInput(std::vector<uint8_t> bytes);

// Inflates a deflated entry's data, read through the archive's file from
// its position, into exactly entry.size bytes; false when the stream is
// damaged or gives another size.
bool inflateEntry(WadFile& archive, const Entry& entry, std::vector<uint8_t>& out);

// The CRC-32 of bytes in memory, or of a stored entry's data read through
// the archive's file.
uint32_t crcOf(const std::vector<uint8_t>& bytes);
uint32_t crcOfStored(WadFile& archive, uint64_t data, uint64_t length);

}  // namespace wad::zip
