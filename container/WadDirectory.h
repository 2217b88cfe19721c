// A WAD file's header and its directory, streamed: the directory's entries
// are handed out in place from the file's windows, as many whole entries
// at a time as a window holds, so that reading it costs no system call per
// entry and no memory that grows with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "container/WadFile.h"
#include "container/WadFormat.h"

namespace wad {

// The directory's entries by the header's lump count: none when it is
// negative.
inline uint32_t entryCount(const WadHeader& header) {
    return header.lumpCount > 0 ? static_cast<uint32_t>(header.lumpCount) : 0;
}

// The header after its identification: the lump count, then the directory
// offset.  lumpCountRead, when given, hears the count as soon as it is
// read, before the offset (which a cut file may lack).
WadHeader readHeader(WadFile& file, const std::array<uint8_t, 4>& identification,
                     const std::function<void(int32_t)>& lumpCountRead = nullptr);

// The header of a WAD held in `length` bytes (a PK3's entry), from the
// file's position: none when the bytes hold no WAD (fewer than four, or
// another identification).  A WAD identification with a header cut short
// is error 100.
std::optional<WadHeader> readEmbeddedHeader(WadFile& file, uint64_t length);

// The entries a walk has in hand: entries[0, count) are the directory's
// entries from index first on, 16 bytes each.
struct DirectoryView {
    const uint8_t* entries = nullptr;
    size_t count = 0;
    uint32_t first = 0;

    const uint8_t* entry(size_t k) const { return entries + k * kDirectoryEntrySize; }
    const uint8_t* name(size_t k) const { return entry(k) + 8; }
};

// A stretch [first, end) of a directory, read forward.
class DirectoryStream {
public:
    DirectoryStream(WadFile& file, uint32_t directoryOffset, uint32_t first, uint32_t end)
        : file_(file), directoryOffset_(directoryOffset), index_(first), end_(first < end ? end : first) {}
    // The whole directory (entryCount).
    DirectoryStream(WadFile& file, const WadHeader& header)
        : DirectoryStream(file, header.directoryOffset, 0, entryCount(header)) {}

    uint32_t left() const { return end_ - index_; }

    // The next entries, at least one and at most left(), in place: they
    // stay valid until the next read of the file.  Error 100 when not one
    // whole entry is left in the file.  The stream moves on only by skip.
    DirectoryView view() {
        file_.seekTo(directoryOffset_ + uint64_t{index_} * kDirectoryEntrySize);
        DirectoryView v;
        v.count = file_.viewRecords(kDirectoryEntrySize, left(), v.entries, Site::WadDirectoryEntry);
        v.first = index_;
        return v;
    }
    // Moves on by n of the viewed entries.
    void skip(size_t n) { index_ += static_cast<uint32_t>(n); }

private:
    WadFile& file_;
    uint32_t directoryOffset_;
    uint32_t index_, end_;  // the next entry, and the stretch's end
};

}  // namespace wad
