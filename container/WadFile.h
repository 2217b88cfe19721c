// The open WAD file, read-only, read through large buffers.
//
// Two buffered windows are kept, the least recently used one being refilled
// on a miss.  The directory walk reads from one while a handler reads its lump
// through the other, so going back to the directory after a handler, like any
// seek inside a window, costs no system call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Failure.h"
#include "platform/FileSystem.h"

namespace wad {

class WadFile {
public:
    static constexpr size_t kWindowSize = 256 * 1024;
    static constexpr size_t kAlignment = 64;
    static constexpr size_t kPageSize = 4096;
    // The most that view and viewRecords hand out at once.
    static constexpr size_t kMaxView = kWindowSize - kAlignment;

    explicit WadFile(std::unique_ptr<InputFile> file);
    ~WadFile();
    WadFile(const WadFile&) = delete;
    WadFile& operator=(const WadFile&) = delete;

    // A range of the file read as a whole file while the scope lasts: a
    // PK3's stored entry, read in place through the file's own windows.
    // Offsets are from the range's start, and a byte past its end is past
    // the end of the file.
    class RangeScope {
    public:
        RangeScope(WadFile& file, uint64_t start, uint64_t length);
        ~RangeScope();
        RangeScope(const RangeScope&) = delete;
        RangeScope& operator=(const RangeScope&) = delete;

    private:
        WadFile& file_;
        uint64_t base_, limit_, position_;
    };

    // Sets the position to an unsigned 32-bit offset; beyond the end is
    // allowed.  It costs no system call: the platform file is moved only
    // when a read needs bytes that no window holds, and a failure of that
    // move is reported at the read's site.
    void seek(uint32_t offset);
    // The same for any offset, such as one inside a lump that runs past 4 GiB.
    void seekTo(uint64_t offset) { position_ = base_ + offset; }

    // Reads exactly n bytes, or fails with error 100 when fewer are left.
    void read(void* destination, size_t n, Site site);

    // Reads exactly n bytes (n at most kMaxView) and returns them in place;
    // the pointer stays valid until the next call on this file.
    const uint8_t* view(size_t n, Site site);

    // Reads at least one and at most maxRecords whole records of recordSize
    // bytes, as many as the buffer holds, and returns them in place through
    // records.  Fails with error 100 when not even one whole record is left.
    size_t viewRecords(size_t recordSize, size_t maxRecords, const uint8_t*& records, Site site);

    // Reads at least minimum and at most maximum bytes (minimum at most
    // kMaxView), as many as one buffer holds, and returns them in place.
    // Fails with error 100 when fewer than minimum are left.
    size_t viewBytes(size_t minimum, size_t maximum, const uint8_t*& bytes, Site site);

    uint64_t position() const { return position_ - base_; }

    void close(Site site);

private:
    struct Window {
        std::unique_ptr<uint8_t[]> storage;
        uint8_t* bytes = nullptr;  // page-aligned, inside storage
        uint64_t start = 0;
        size_t length = 0;
        uint64_t lastUse = 0;
    };

    // Makes [position_, position_ + n) contiguous in one window and returns it.
    Window& ensure(size_t n, Site site);

    std::unique_ptr<InputFile> file_;
    Window windows_[2];
    uint64_t position_ = 0;  // in the file, not the range
    uint64_t base_ = 0;      // the range's start and end
    uint64_t limit_ = UINT64_MAX;
    uint64_t physical_ = 0;  // where the platform file stands
    uint64_t useClock_ = 0;
};

// Hands the file's bytes [offset, offset + length) to visit(bytes, count)
// in order, in the pieces that one window holds; a byte past the end of
// the file fails at the site.
template <typename Visit>
void forEachPiece(WadFile& file, uint64_t offset, uint64_t length, Site site, Visit visit) {
    file.seekTo(offset);
    while (length > 0) {
        const uint8_t* bytes = nullptr;
        const size_t got =
            file.viewBytes(1, static_cast<size_t>(std::min<uint64_t>(length, WadFile::kMaxView)), bytes, site);
        visit(bytes, got);
        length -= got;
    }
}

}  // namespace wad
