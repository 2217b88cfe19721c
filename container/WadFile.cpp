/*
 * Serves reads from two buffered windows over the platform file. view, viewRecords and viewBytes
 * call ensure to make the wanted bytes contiguous in one window, then hand out a pointer into it
 * and advance the position; read copies through view. Seeking changes only the position, and
 * ensure moves the platform file when it has to load. RangeScope narrows the same state to a part
 * of the file and restores it.
 */
#include "container/WadFile.h"

#include <algorithm>
#include <cstring>

namespace wad {

WadFile::WadFile(std::unique_ptr<InputFile> file) : file_(std::move(file)) {
    for (Window& w : windows_) {
        // The extra page leaves room for a full window behind the aligned start.
        w.storage = std::make_unique_for_overwrite<uint8_t[]>(kWindowSize + kPageSize);
        const auto address = reinterpret_cast<uintptr_t>(w.storage.get());
        // An address 16 bytes into a page moves up by 4080; the outer remainder keeps an aligned
        // one where it is.
        w.bytes = w.storage.get() + (kPageSize - address % kPageSize) % kPageSize;
    }
}

WadFile::~WadFile() {
    if (file_) file_->close();
}

// The old range is saved before the body replaces it. The start is an offset in the whole file,
// even inside another scope.
WadFile::RangeScope::RangeScope(WadFile& file, uint64_t start, uint64_t length)
    : file_(file), base_(file.base_), limit_(file.limit_), position_(file.position_) {
    file.base_ = start;
    file.limit_ = start + length;
    file.position_ = start;
}

WadFile::RangeScope::~RangeScope() {
    file_.base_ = base_;
    file_.limit_ = limit_;
    file_.position_ = position_;
}

void WadFile::seek(uint32_t offset) { position_ = base_ + offset; }

WadFile::Window& WadFile::ensure(size_t n, Site site) {
    ++useClock_;
    // The first test guards the unsigned subtraction, which would wrap for a position beyond the
    // limit.
    if (position_ > limit_ || limit_ - position_ < n) throw RuntimeError(kErrorShortRead, site);
    Window* partial = nullptr;
    for (Window& w : windows_) {
        // A position exactly at the window's end counts too, so that forward reading carries on in
        // the same window.
        if (position_ >= w.start && position_ <= w.start + w.length) {
            if (position_ + n <= w.start + w.length) {
                w.lastUse = useClock_;
                return w;
            }
            partial = &w;
        }
    }

    // Keep what the buffer already holds of the wanted bytes and read on
    // behind it; otherwise start the least recently used window afresh.
    // Windows start at an aligned file offset, so that the bytes of a file
    // page land on the same alignment in the buffer: the kernel then copies
    // whole aligned blocks.
    const uint64_t alignedStart = position_ & ~static_cast<uint64_t>(kAlignment - 1);
    Window* target = partial;
    if (target != nullptr) {
        // With a window over bytes 0 to 1020 and position 1000, alignedStart is 960 and 60 bytes
        // move to the front. The areas may overlap, hence memmove.
        const size_t kept = static_cast<size_t>(target->start + target->length - alignedStart);
        std::memmove(target->bytes, target->bytes + (alignedStart - target->start), kept);
        target->length = kept;
    } else {
        target = windows_[0].lastUse <= windows_[1].lastUse ? &windows_[0] : &windows_[1];
        target->length = 0;
    }
    target->start = alignedStart;
    target->lastUse = useClock_;

    const uint64_t readFrom = target->start + target->length;
    if (physical_ != readFrom) {
        if (const int error = file_->seek(readFrom); error != 0) throw RuntimeError(error, site);
        physical_ = readFrom;
    }
    // Fits the window: the alignment adds at most 63 bytes and n is at most kMaxView.
    const size_t needed = static_cast<size_t>(position_ - alignedStart) + n;
    // A read may return less than asked, so it repeats until the wanted bytes are there.
    while (target->length < needed) {
        const long long got = file_->read(target->bytes + target->length, kWindowSize - target->length);
        if (got < 0) throw RuntimeError(static_cast<int>(-got), site);
        if (got == 0) throw RuntimeError(kErrorShortRead, site);
        target->length += static_cast<size_t>(got);
        physical_ += static_cast<uint64_t>(got);
    }
    return *target;
}

const uint8_t* WadFile::view(size_t n, Site site) {
    Window& w = ensure(n, site);
    const uint8_t* bytes = w.bytes + (position_ - w.start);
    position_ += n;
    return bytes;
}

void WadFile::read(void* destination, size_t n, Site site) {
    auto* out = static_cast<uint8_t*>(destination);
    while (n > 0) {
        const size_t chunk = std::min(n, kMaxView);
        std::memcpy(out, view(chunk, site), chunk);
        out += chunk;
        n -= chunk;
    }
}

size_t WadFile::viewRecords(size_t recordSize, size_t maxRecords, const uint8_t*& records, Site site) {
    Window& w = ensure(recordSize, site);
    // The window may hold bytes beyond the range, so the limit caps the count as well.
    const size_t available = static_cast<size_t>(std::min(w.start + w.length, limit_) - position_) / recordSize;
    const size_t count = std::min(available, maxRecords);
    records = w.bytes + (position_ - w.start);
    position_ += count * recordSize;
    return count;
}

size_t WadFile::viewBytes(size_t minimum, size_t maximum, const uint8_t*& bytes, Site site) {
    Window& w = ensure(minimum, site);
    const size_t available = static_cast<size_t>(std::min(w.start + w.length, limit_) - position_);
    const size_t count = std::min(available, maximum);
    bytes = w.bytes + (position_ - w.start);
    position_ += count;
    return count;
}

void WadFile::close(Site site) {
    if (!file_) return;
    const int error = file_->close();
    // Released before the throw, so that the destructor does not close it again.
    file_.reset();
    if (error != 0) throw RuntimeError(error, site);
}

}  // namespace wad
