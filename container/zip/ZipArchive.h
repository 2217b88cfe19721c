// The zip container of a PK3: its end-of-central-directory record (Zip64
// too), the central directory as the index, streamed an entry at a time,
// and each entry's local header checked against it.  Fields are decoded
// from little-endian bytes; nothing is allocated by a claimed size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "container/WadFile.h"
#include "platform/Failure.h"

namespace wad::zip {

// The places of failure of a damaged archive: no end record, a central
// directory past the end, a local header that does not match, an entry
// past the end, used entries that share bytes (EntryRanges).
inline constexpr Site kEndRecord = static_cast<Site>(0x0007'0001);
inline constexpr Site kCentralDirectory = static_cast<Site>(0x0007'0002);
inline constexpr Site kLocalHeader = static_cast<Site>(0x0007'0003);
inline constexpr Site kEntryData = static_cast<Site>(0x0007'0004);
inline constexpr Site kOverlap = static_cast<Site>(0x0007'0005);

// Whether the file's first four bytes are a zip local header's signature.
bool startsLikeZip(const uint8_t* first4);

struct Directory {
    uint64_t offset = 0;   // of the central directory
    uint64_t size = 0;     // its bytes
    uint64_t entries = 0;  // the entries it holds
};

// The end-of-central-directory record, searched in the last 65,557 bytes;
// false when the file ends in none.  A Zip64 record is followed.  A record
// whose directory lies past the end is error 100.
bool findDirectory(WadFile& file, uint64_t fileSize, Directory& directory);

struct Entry {
    std::string storedName;  // as stored
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localHeader = 0;
};

// Reads the central directory's entries in turn from `next` (the
// directory's offset at first); each read entry moves `next` on.
Entry readEntry(WadFile& file, const Directory& directory, uint64_t& next, uint64_t fileSize);

// The central directory's entries in its order, read a batch at a time,
// so that reading the entries' data between them does not make it be read
// again for each.
class CentralDirectoryReader {
public:
    CentralDirectoryReader(WadFile& file, const Directory& directory, uint64_t fileSize)
        : file_(file), directory_(directory), fileSize_(fileSize), next_(directory.offset) {}
    // The next entry into entry; false after the last.
    bool next(Entry& entry);

private:
    static constexpr size_t kBatch = 64;
    WadFile& file_;
    Directory directory_;
    uint64_t fileSize_;
    uint64_t next_;        // the offset of the next entry to read
    uint64_t read_ = 0;    // the entries read
    uint64_t handed_ = 0;  // the entries handed out
    std::vector<Entry> batch_;
    size_t inBatch_ = 0;  // the batch's entries handed out
};

// The offset of an entry's data, after its local header has been checked
// (signature and name length); the data must lie inside the file.
uint64_t dataOffset(WadFile& file, const Entry& entry, uint64_t fileSize);

// The bytes of the entries a walk will read, each from its local header to
// the end of its data, kept before any is read: a "zip bomb" of many
// entries over the same bytes, or over the central directory, is refused
// before it costs anything.  The central directory places an entry's
// data after a local header as long as its name; the local header's extra
// field, seen only when the entry is read, may move the data on, but never
// into the next entry.  Memory grows with the entries added.
class EntryRanges {
public:
    // An entry the walk will read.  One whose local header or data would
    // lie past the end of the file is left to dataOffset, which fails there.
    void add(const Entry& entry, uint64_t fileSize);
    // Error 100 at kOverlap when two entries added share bytes, or one
    // shares bytes with the central directory.
    void check(const Directory& directory);
    // dataOffset for an entry added, whose data must also end before the
    // next entry's local header (or the central directory behind it); error
    // 100 at kOverlap when it does not.
    uint64_t dataOffset(WadFile& file, const Entry& entry, uint64_t fileSize) const;

private:
    struct Range {
        uint64_t start;  // the local header
        uint64_t end;    // after the data, as the central directory places it
        bool operator<(const Range& other) const { return start < other.start; }
    };
    std::vector<Range> ranges_;  // by start, after check
    uint64_t directoryStart_ = 0;
};

// A name as the archive's entries compare: ASCII lower case, "\" as "/".
std::string normalName(std::string_view stored);

}  // namespace wad::zip
