#include "container/zip/EntryInput.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "container/zip/Crc32.h"

namespace wad::zip {

namespace {

// Every thread's, for the batch's workers inflate at once.
std::atomic<uint64_t> inflatedBytes{0};

// An inflated entry's bytes, read as a file.
class MemoryInput final : public InputFile {
public:
    MemoryInput(std::unique_ptr<uint8_t[]> bytes, uint64_t size) : bytes_(std::move(bytes)), size_(size) {}
    long long read(uint8_t* destination, size_t n) override {
        if (position_ >= size_) return 0;
        const auto count = static_cast<size_t>(std::min<uint64_t>(n, size_ - position_));
        std::memcpy(destination, bytes_.get() + position_, count);
        position_ += count;
        return static_cast<long long>(count);
    }
    int seek(uint64_t offset) override {
        position_ = offset;
        return 0;
    }
    int close() override { return 0; }
    int size(uint64_t& bytes) override {
        bytes = size_;
        return 0;
    }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint64_t size_;
    uint64_t position_ = 0;
};

// The output is taken in steps of this many bytes, each one's CRC-32 taken
// while it is still in the cache.
constexpr size_t kInflateStep = 128 * 1024;

// Inflates a deflated entry's data, read through the archive's file from
// its position, into out, which holds entry.size bytes, and takes its
// CRC-32; false when the stream is damaged or gives another size.
// Inflating stops at the declared size: a "zip bomb" costs no more.
bool inflateEntry(WadFile& archive, const Entry& entry, uint8_t* out, uint32_t& crc) {
    const uint64_t size = entry.size;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    uint64_t left = entry.compressedSize;
    uint64_t produced = 0;
    int status = Z_OK;
    crc = 0;
    while (status == Z_OK && produced < size) {
        if (stream.avail_in == 0) {
            if (left == 0) break;
            const uint8_t* bytes = nullptr;
            const size_t got = archive.viewBytes(1, static_cast<size_t>(std::min<uint64_t>(left, WadFile::kMaxView)),
                                                 bytes, kEntryData);
            left -= got;
            stream.next_in = const_cast<Bytef*>(bytes);
            stream.avail_in = static_cast<uInt>(got);
        }
        const auto room = static_cast<size_t>(std::min<uint64_t>(size - produced, kInflateStep));
        stream.next_out = out + produced;
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        const size_t made = room - stream.avail_out;
        crc = crc32Of(crc, out + produced, made);
        produced += made;
        inflatedBytes.fetch_add(made, std::memory_order_relaxed);
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && left > 0) status = Z_OK;
    }
    const bool ended = status == Z_STREAM_END || (status == Z_OK && produced == size);
    inflateEnd(&stream);
    return ended && produced == size;
}

// The CRC-32 of a stored entry's data, read through the archive's file.
uint32_t crcOfStored(WadFile& archive, uint64_t data, uint64_t length) {
    uint32_t crc = 0;
    archive.seekTo(data);
    // An entry that fits a window is read into one whole, where the walk
    // then finds it.
    bool first = true;
    while (length > 0) {
        const uint8_t* bytes = nullptr;
        const auto most = static_cast<size_t>(std::min<uint64_t>(length, WadFile::kMaxView));
        const size_t got = archive.viewBytes(first ? most : 1, most, bytes, kEntryData);
        crc = crc32Of(crc, bytes, got);
        length -= got;
        first = false;
    }
    return crc;
}

}  // namespace

uint64_t inflatedSoFar() { return inflatedBytes.load(std::memory_order_relaxed); }

EntryFile::EntryFile(WadFile& archive, const Entry& entry, uint64_t data) : archive_(archive) {
    if (entry.method == 0) {
        crc_ = crcOfStored(archive, data, entry.compressedSize);
        length_ = entry.compressedSize;
        range_.emplace(archive, data, entry.compressedSize);
        return;
    }
    // Left unwritten until inflated: the pages of an entry that declares
    // more than it holds are never touched.
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(entry.size));
    archive.seekTo(data);
    intact_ = inflateEntry(archive, entry, bytes.get(), crc_);
    if (!intact_) return;
    length_ = entry.size;
    inflated_ = std::make_unique<WadFile>(std::make_unique<MemoryInput>(std::move(bytes), entry.size));
}

}  // namespace wad::zip
