/*
 * Finds a zip archive's central directory from the end of the file, decodes its records, and turns
 * an entry's local header into the offset of its data. findDirectory comes first, for the
 * Directory it fills bounds what readEntry, CentralDirectoryReader and EntryRanges do. EntryRanges
 * needs each add before check, and check before its dataOffset, which searches the sorted ranges.
 * Offsets and sizes come from the archive itself, so each is compared with the room left before it
 * is used, and a mismatch throws RuntimeError.
 */
#include "container/zip/ZipArchive.h"

#include <algorithm>
#include <vector>

#include "container/WadFormat.h"
#include "platform/Ascii.h"

namespace wad::zip {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr size_t kEndSize = 22;
constexpr size_t kMaxComment = 65535;
constexpr size_t kLocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kZip64Extra = 0x0001;

uint64_t readLe64(const uint8_t* b) {
    return static_cast<uint64_t>(readLe32(b)) | static_cast<uint64_t>(readLe32(b + 4)) << 32;
}

}  // namespace

// An archive of no entries, an end record alone, begins with another signature and gives false.
bool startsLikeZip(const uint8_t* first4) { return readLe32(first4) == kLocalSignature; }

bool findDirectory(WadFile& file, uint64_t fileSize, Directory& directory) {
    if (fileSize < kEndSize) return false;
    // The tail of the file, read once: the record and its comment fit in it.
    const uint64_t tailStart = fileSize - std::min<uint64_t>(fileSize, kEndSize + kMaxComment);
    const auto tailSize = static_cast<size_t>(fileSize - tailStart);
    std::vector<uint8_t> tail(tailSize);
    file.seekTo(tailStart);
    // The scan starts one past the last possible place, as at-- lowers it before use: a 22-byte
    // tail starts with at = 1 and tests offset 0.
    file.read(tail.data(), tail.size(), kEndRecord);
    // The last record whose comment reaches exactly to the end of the file.
    size_t at = tailSize - kEndSize + 1;
    // Needed beside at, which wraps round to the largest size_t when the scan finds nothing.
    bool found = false;
    while (at-- > 0) {
        const uint8_t* r = tail.data() + at;
        if (readLe32(r) == kEndSignature && at + kEndSize + readLe16(r + 20) == tailSize) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    const uint8_t* end = tail.data() + at;
    const uint64_t endOffset = tailStart + at;
    directory.entries = readLe16(end + 10);
    directory.size = readLe32(end + 12);
    directory.offset = readLe32(end + 16);
    // A field at its maximum only hints at Zip64. Without a locator just before the end record the
    // short values stand, so a directory of exactly 65,535 entries still reads.
    const bool zip64 = directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF;
    if (zip64 && endOffset >= kLocatorSize) {
        uint8_t locator[kLocatorSize];
        file.seekTo(endOffset - kLocatorSize);
        file.read(locator, sizeof locator, kEndRecord);
        if (readLe32(locator) == kZip64LocatorSignature) {
            const uint64_t recordOffset = readLe64(locator + 8);
            // The offset is compared first, so that the subtraction cannot wrap.
            if (recordOffset > fileSize || fileSize - recordOffset < kZip64EndSize)
                throw RuntimeError(kErrorShortRead, kEndRecord);
            uint8_t record[kZip64EndSize];
            file.seekTo(recordOffset);
            file.read(record, sizeof record, kEndRecord);
            if (readLe32(record) != kZip64EndSignature) throw RuntimeError(kErrorShortRead, kEndRecord);
            // All three values are replaced, not just those at their maximum.
            directory.entries = readLe64(record + 32);
            directory.size = readLe64(record + 40);
            directory.offset = readLe64(record + 48);
        }
    }
    // Compared by subtraction, since the sum of two 64-bit values could wrap. Once this holds,
    // offset + size is at most fileSize, and the later sums rely on that.
    if (directory.offset > fileSize || fileSize - directory.offset < directory.size)
        throw RuntimeError(kErrorShortRead, kCentralDirectory);
    return true;
}

// Expects a directory that findDirectory has accepted. next moves only after the whole record has
// been read, so a throw leaves it where it was.
Entry readEntry(WadFile& file, const Directory& directory, uint64_t& next, uint64_t fileSize) {
    const uint64_t directoryEnd = directory.offset + directory.size;
    if (next > directoryEnd || directoryEnd - next < kCentralSize || next + kCentralSize > fileSize)
        throw RuntimeError(kErrorShortRead, kCentralDirectory);
    file.seekTo(next);
    uint8_t fixed[kCentralSize];
    file.read(fixed, sizeof fixed, kCentralDirectory);
    if (readLe32(fixed) != kCentralSignature) throw RuntimeError(kErrorShortRead, kCentralDirectory);
    Entry entry;
    entry.flags = readLe16(fixed + 8);
    entry.method = readLe16(fixed + 10);
    entry.crc = readLe32(fixed + 16);
    entry.compressedSize = readLe32(fixed + 20);
    entry.size = readLe32(fixed + 24);
    const uint16_t nameLength = readLe16(fixed + 28);
    const uint16_t extraLength = readLe16(fixed + 30);
    const uint16_t commentLength = readLe16(fixed + 32);
    entry.localHeader = readLe32(fixed + 42);
    const uint64_t variable = uint64_t{nameLength} + extraLength + commentLength;
    // Checked before the name and extra field are sized; the first check of next keeps this
    // subtraction from wrapping.
    if (directoryEnd - next - kCentralSize < variable) throw RuntimeError(kErrorShortRead, kCentralDirectory);
    entry.storedName.resize(nameLength);
    file.read(entry.storedName.data(), nameLength, kCentralDirectory);
    std::vector<uint8_t> extra(extraLength);
    file.read(extra.data(), extra.size(), kCentralDirectory);
    // The Zip64 extra field holds the 64-bit values of the fields at their maximum, in this order.
    for (size_t e = 0; e + 4 <= extra.size();) {
        const uint16_t id = readLe16(extra.data() + e);
        const uint16_t length = readLe16(extra.data() + e + 2);
        if (e + 4 + length > extra.size()) break;
        if (id == kZip64Extra) {
            const uint8_t* field = extra.data() + e + 4;
            size_t left = length;
            // Takes the next 8 bytes, if there are that many; otherwise the value stays as it was.
            // With only size and localHeader at their maximum, size gets bytes 0 to 7 and
            // localHeader bytes 8 to 15.
            const auto take = [&](uint64_t& value) {
                if (left < 8) return;
                value = readLe64(field);
                field += 8;
                left -= 8;
            };
            if (entry.size == 0xFFFFFFFF) take(entry.size);
            if (entry.compressedSize == 0xFFFFFFFF) take(entry.compressedSize);
            if (entry.localHeader == 0xFFFFFFFF) take(entry.localHeader);
        }
        e += 4 + length;
    }
    // The comment is passed over unread; the next call seeks past it.
    next += kCentralSize + variable;
    return entry;
}

// Refills the batch only once all of it is handed out: 100 entries are read as 64, then 36. A
// damaged record throws while its batch is read, before the entries ahead of it in that batch are
// handed out.
bool CentralDirectoryReader::next(Entry& entry) {
    if (handed_ == directory_.entries) return false;
    if (inBatch_ == batch_.size()) {
        batch_.clear();
        inBatch_ = 0;
        for (; read_ < directory_.entries && batch_.size() < kBatch; ++read_)
            batch_.push_back(readEntry(file_, directory_, next_, fileSize_));
    }
    entry = std::move(batch_[inBatch_++]);
    ++handed_;
    return true;
}

uint64_t dataOffset(WadFile& file, const Entry& entry, uint64_t fileSize) {
    if (entry.localHeader > fileSize || fileSize - entry.localHeader < kLocalSize)
        throw RuntimeError(kErrorShortRead, kLocalHeader);
    file.seekTo(entry.localHeader);
    uint8_t local[kLocalSize];
    file.read(local, sizeof local, kLocalHeader);
    if (readLe32(local) != kLocalSignature || readLe16(local + 26) != entry.storedName.size())
        throw RuntimeError(kErrorShortRead, kLocalHeader);
    // The extra field's length is the local header's own, which may differ from the central
    // directory's. A header at 100 with a name of 8 and an extra field of 4 puts the data at 142.
    const uint64_t data = entry.localHeader + kLocalSize + readLe16(local + 26) + readLe16(local + 28);
    if (data > fileSize || fileSize - data < entry.compressedSize) throw RuntimeError(kErrorShortRead, kEntryData);
    return data;
}

void EntryRanges::add(const Entry& entry, uint64_t fileSize) {
    const uint64_t header = kLocalSize + entry.storedName.size();
    // This must come before the next test, whose subtraction relies on the header fitting.
    if (entry.localHeader > fileSize || fileSize - entry.localHeader < header) return;
    if (fileSize - entry.localHeader - header < entry.compressedSize) return;
    ranges_.push_back(Range{entry.localHeader, entry.localHeader + header + entry.compressedSize});
}

void EntryRanges::check(const Directory& directory) {
    // The order also serves the binary search in dataOffset. Ranges that only touch pass: one
    // ending at 50 and one starting at 50 share nothing.
    std::sort(ranges_.begin(), ranges_.end());
    // Sorted by start, any two that share bytes make a pair of neighbours
    // that do.
    for (size_t i = 0; i + 1 < ranges_.size(); ++i)
        if (ranges_[i].end > ranges_[i + 1].start) throw RuntimeError(kErrorShortRead, kOverlap);
    const uint64_t directoryEnd = directory.offset + directory.size;
    for (const Range& range : ranges_)
        if (range.start < directoryEnd && range.end > directory.offset) throw RuntimeError(kErrorShortRead, kOverlap);
    directoryStart_ = directory.offset;
}

uint64_t EntryRanges::dataOffset(WadFile& file, const Entry& entry, uint64_t fileSize) const {
    // Qualified, as the plain name would find this method and not the free function.
    const uint64_t data = zip::dataOffset(file, entry, fileSize);
    // The first range that starts after this entry's own; the 0 plays no part, since ranges
    // compare by start alone.
    const auto range = std::upper_bound(ranges_.begin(), ranges_.end(), Range{entry.localHeader, 0});
    uint64_t room = fileSize;
    if (range != ranges_.end()) room = range->start;
    if (entry.localHeader < directoryStart_) room = std::min(room, directoryStart_);
    // With the next header at 200 and 58 bytes of data, data at 142 just fits, while at 143 only
    // 57 bytes are left and it throws.
    if (data > room || room - data < entry.compressedSize) throw RuntimeError(kErrorShortRead, kOverlap);
    return data;
}

// Works byte for byte, so the length is kept: "Maps\A.WAD" becomes "maps/a.wad".
std::string normalName(std::string_view stored) {
    std::string name(stored);
    for (char& c : name) c = c == '\\' ? '/' : asciiLower(c);
    return name;
}

}  // namespace wad::zip
