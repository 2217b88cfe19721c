// The bytes of a PK3's deflated entry as a file of its own, inflated into
// memory (at most kMaxInflated bytes, and never more than it declares), and
// the CRC-32 checks of the entries.  A stored entry is read in place
// (WadFile::RangeScope).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "container/WadFile.h"
#include "container/zip/ZipArchive.h"
#include "platform/FileSystem.h"

namespace wad::zip {

inline constexpr uint64_t kMaxInflated = 512ull * 1024 * 1024;

// The bytes inflated by this process so far: what a walk costs, which a
// fuzzer holds against the archive's size.
uint64_t inflatedSoFar();

// An entry's data as a file of its own while this lasts: a stored entry in
// place, through the archive's own windows (its CRC-32 taken first, in one
// pass, which leaves the entry's end, its directory, in the windows), a
// deflated one inflated into memory of its declared size, taken once and
// written once, its CRC-32 taken as it is inflated.
class EntryFile {
public:
    // data: the offset of the entry's data (dataOffset).
    EntryFile(WadFile& archive, const Entry& entry, uint64_t data);
    EntryFile(const EntryFile&) = delete;
    EntryFile& operator=(const EntryFile&) = delete;

    // False when the deflated stream is broken or gives another size than
    // the declared one: there is no file then.
    bool intact() const { return intact_; }
    uint32_t crc() const { return crc_; }
    WadFile& file() { return inflated_ ? *inflated_ : archive_; }
    uint64_t length() const { return length_; }

private:
    WadFile& archive_;
    std::optional<WadFile::RangeScope> range_;
    std::unique_ptr<WadFile> inflated_;
    bool intact_ = true;
    uint32_t crc_ = 0;
    uint64_t length_ = 0;
};

}  // namespace wad::zip
