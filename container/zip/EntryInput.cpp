#include "container/zip/EntryInput.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "container/zip/Crc32.h"

namespace wad::zip {

namespace {

class MemoryInput final : public InputFile {
public:
    explicit MemoryInput(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    long long read(uint8_t* destination, size_t n) override {
        if (position_ >= bytes_.size()) return 0;
        const auto count = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - position_));
        std::memcpy(destination, bytes_.data() + position_, count);
        position_ += count;
        return static_cast<long long>(count);
    }
    int seek(uint64_t offset) override {
        position_ = offset;
        return 0;
    }
    int close() override { return 0; }
    int size(uint64_t& bytes) override {
        bytes = bytes_.size();
        return 0;
    }

private:
    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> memoryInput(std::vector<uint8_t> bytes) {
    return std::make_unique<MemoryInput>(std::move(bytes));
}

bool inflateEntry(WadFile& archive, const Entry& entry, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(entry.size));
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    uint64_t left = entry.compressedSize;
    size_t produced = 0;
    int status = Z_OK;
    // Inflate stops at the declared size: a "zip bomb" costs no more.
    while (status == Z_OK && produced < out.size()) {
        if (stream.avail_in == 0) {
            if (left == 0) break;
            const uint8_t* bytes = nullptr;
            const size_t got = archive.viewBytes(1, static_cast<size_t>(std::min<uint64_t>(left, WadFile::kMaxView)),
                                                 bytes, kEntryData);
            left -= got;
            stream.next_in = const_cast<Bytef*>(bytes);
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = out.data() + produced;
        const size_t room = std::min<size_t>(out.size() - produced, 1u << 30);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && left > 0) status = Z_OK;
    }
    const bool ended = status == Z_STREAM_END || (status == Z_OK && produced == out.size());
    inflateEnd(&stream);
    return ended && produced == out.size();
}

uint32_t crcOf(const std::vector<uint8_t>& bytes) { return crc32Of(0, bytes.data(), bytes.size()); }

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

EntryFile::EntryFile(WadFile& archive, const Entry& entry, uint64_t data) : archive_(archive) {
    if (entry.method == 0) {
        crc_ = crcOfStored(archive, data, entry.compressedSize);
        length_ = entry.compressedSize;
        range_.emplace(archive, data, entry.compressedSize);
        return;
    }
    std::vector<uint8_t> bytes;
    archive.seekTo(data);
    intact_ = inflateEntry(archive, entry, bytes);
    if (!intact_) return;
    crc_ = crcOf(bytes);
    length_ = bytes.size();
    inflated_ = std::make_unique<WadFile>(memoryInput(std::move(bytes)));
}

}  // namespace wad::zip
