// Composes zip archives (PK3s) byte by byte for tests and fuzz seeds:
// local headers, data, the central directory and the end record, with
// deflate by zlib, Zip64 records, and overrides that make an archive
// damaged in one chosen way; and archives of many entries over one local
// entry, with long runs of zeros deflated.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testkit/WadBuilder.h"

namespace wadtest {

inline Bytes deflateRaw(const Bytes& data) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline uint32_t crcOf(const Bytes& data) {
    return static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

inline void putLe64(Bytes& out, uint64_t v) {
    putLe32(out, static_cast<uint32_t>(v));
    putLe32(out, static_cast<uint32_t>(v >> 32));
}

// count zero bytes, deflated a part at a time: the stream of an entry of
// hundreds of MiB from little memory.
inline Bytes deflatedZeros(uint64_t count) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const Bytes zeros(1 << 20, 0);
    Bytes out, part(1 << 16);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH || stream.avail_out == 0) {
        if (stream.avail_in == 0 && flush != Z_FINISH) {
            const auto take = static_cast<uInt>(std::min<uint64_t>(count, zeros.size()));
            stream.next_in = const_cast<Bytef*>(zeros.data());
            stream.avail_in = take;
            count -= take;
            if (count == 0) flush = Z_FINISH;
        }
        stream.next_out = part.data();
        stream.avail_out = static_cast<uInt>(part.size());
        deflate(&stream, flush);
        out.insert(out.end(), part.begin(), part.end() - stream.avail_out);
    }
    deflateEnd(&stream);
    return out;
}

inline uint32_t crcOfZeros(uint64_t count) {
    const Bytes zeros(1 << 20, 0);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (; count > 0; count -= std::min<uint64_t>(count, zeros.size()))
        crc = crc32(crc, zeros.data(), static_cast<uInt>(std::min<uint64_t>(count, zeros.size())));
    return static_cast<uint32_t>(crc);
}

// One local entry, named as the first of centralNames, holding stored (its
// data as the method gives it), and a central directory whose entries, of
// all those names, place each at that one local entry: the overlapping
// entries of a "zip bomb".
inline Bytes overlappingArchive(const std::vector<std::string>& centralNames, const Bytes& stored, uint16_t method,
                                uint32_t crc, uint32_t size) {
    Bytes out, central;
    const std::string& localName = centralNames.front();
    putLe32(out, 0x04034b50);
    putLe16(out, 20);
    putLe16(out, 0);
    putLe16(out, method);
    putLe32(out, 0);
    putLe32(out, crc);
    putLe32(out, static_cast<uint32_t>(stored.size()));
    putLe32(out, size);
    putLe16(out, static_cast<uint16_t>(localName.size()));
    putLe16(out, 0);
    out.insert(out.end(), localName.begin(), localName.end());
    out.insert(out.end(), stored.begin(), stored.end());
    for (const std::string& name : centralNames) {
        putLe32(central, 0x02014b50);
        putLe16(central, 20);
        putLe16(central, 20);
        putLe16(central, 0);
        putLe16(central, method);
        putLe32(central, 0);
        putLe32(central, crc);
        putLe32(central, static_cast<uint32_t>(stored.size()));
        putLe32(central, size);
        putLe16(central, static_cast<uint16_t>(name.size()));
        for (int i = 0; i < 4; ++i) putLe16(central, 0);  // extra, comment, disk, internal attributes
        putLe32(central, 0);                              // external attributes
        putLe32(central, 0);                              // the local entry
        central.insert(central.end(), name.begin(), name.end());
    }
    const auto directory = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    putLe32(out, 0x06054b50);
    putLe32(out, 0);
    putLe16(out, static_cast<uint16_t>(centralNames.size()));
    putLe16(out, static_cast<uint16_t>(centralNames.size()));
    putLe32(out, static_cast<uint32_t>(central.size()));
    putLe32(out, directory);
    putLe16(out, 0);
    return out;
}

struct ZipEntry {
    ZipEntry(std::string entryName, Bytes entryData, uint16_t entryMethod = 8, uint16_t entryFlags = 0,
             std::optional<uint32_t> entryCrc = std::nullopt, std::optional<uint32_t> size = std::nullopt)
        : name(std::move(entryName)),
          data(std::move(entryData)),
          method(entryMethod),
          flags(entryFlags),
          crc(entryCrc),
          declaredSize(size) {}

    std::string name;
    Bytes data;
    uint16_t method;  // 0 stored, 8 deflated; any other is stored as given
    uint16_t flags;
    std::optional<uint32_t> crc;             // default: the data's
    std::optional<uint32_t> declaredSize;    // default: the data's size
    std::optional<uint32_t> compressedSize;  // default: the stored bytes' size
    std::optional<uint16_t> localNameLength;
};

class ZipBuilder {
public:
    ZipBuilder& entry(ZipEntry e) {
        entries_.push_back(std::move(e));
        return *this;
    }
    ZipBuilder& entry(const std::string& name, Bytes data, uint16_t method = 8) {
        return entry(ZipEntry{name, std::move(data), method});
    }
    // The end record's fields at their maximum, the values in Zip64 records.
    ZipBuilder& zip64() {
        zip64_ = true;
        return *this;
    }
    // Only the end record's entry counts at their maximum (0xFFFF), its
    // size and offset kept, with Zip64 records that hold the real values.
    ZipBuilder& zip64EntryCount() {
        zip64Count_ = true;
        return *this;
    }
    ZipBuilder& comment(std::string text) {
        comment_ = std::move(text);
        return *this;
    }
    ZipBuilder& directoryOffset(uint32_t offset) {
        directoryOffset_ = offset;
        return *this;
    }

    Bytes build() const {
        Bytes out, central;
        for (const ZipEntry& e : entries_) {
            const Bytes stored = e.method == 8 ? deflateRaw(e.data) : e.data;
            const uint32_t crc = e.crc.value_or(crcOf(e.data));
            const uint32_t size = e.declaredSize.value_or(static_cast<uint32_t>(e.data.size()));
            const uint32_t compressed = e.compressedSize.value_or(static_cast<uint32_t>(stored.size()));
            const auto offset = static_cast<uint32_t>(out.size());
            putLe32(out, 0x04034b50);
            putLe16(out, 20);
            putLe16(out, e.flags);
            putLe16(out, e.method);
            putLe32(out, 0);  // time and date
            putLe32(out, crc);
            putLe32(out, compressed);
            putLe32(out, size);
            putLe16(out, e.localNameLength.value_or(static_cast<uint16_t>(e.name.size())));
            putLe16(out, 0);
            out.insert(out.end(), e.name.begin(), e.name.end());
            out.insert(out.end(), stored.begin(), stored.end());

            putLe32(central, 0x02014b50);
            putLe16(central, 20);
            putLe16(central, 20);
            putLe16(central, e.flags);
            putLe16(central, e.method);
            putLe32(central, 0);
            putLe32(central, crc);
            Bytes extra;
            if (zip64_) {
                putLe16(extra, 1);
                putLe16(extra, 24);
                putLe64(extra, size);
                putLe64(extra, compressed);
                putLe64(extra, offset);
            }
            putLe32(central, zip64_ ? 0xFFFFFFFFu : compressed);
            putLe32(central, zip64_ ? 0xFFFFFFFFu : size);
            putLe16(central, static_cast<uint16_t>(e.name.size()));
            putLe16(central, static_cast<uint16_t>(extra.size()));
            putLe16(central, 0);  // comment
            putLe16(central, 0);  // disk
            putLe16(central, 0);  // internal attributes
            putLe32(central, 0);  // external attributes
            putLe32(central, zip64_ ? 0xFFFFFFFFu : offset);
            central.insert(central.end(), e.name.begin(), e.name.end());
            central.insert(central.end(), extra.begin(), extra.end());
        }
        const auto directory = static_cast<uint32_t>(out.size());
        out.insert(out.end(), central.begin(), central.end());
        if (zip64_ || zip64Count_) {
            const auto record = static_cast<uint64_t>(out.size());
            putLe32(out, 0x06064b50);
            putLe64(out, 44);
            putLe16(out, 45);
            putLe16(out, 45);
            putLe32(out, 0);
            putLe32(out, 0);
            putLe64(out, entries_.size());
            putLe64(out, entries_.size());
            putLe64(out, central.size());
            putLe64(out, directoryOffset_.value_or(directory));
            putLe32(out, 0x07064b50);
            putLe32(out, 0);
            putLe64(out, record);
            putLe32(out, 1);
        }
        putLe32(out, 0x06054b50);
        putLe16(out, 0);
        putLe16(out, 0);
        const bool countAtMaximum = zip64_ || zip64Count_;
        putLe16(out, countAtMaximum ? 0xFFFF : static_cast<uint16_t>(entries_.size()));
        putLe16(out, countAtMaximum ? 0xFFFF : static_cast<uint16_t>(entries_.size()));
        putLe32(out, zip64_ ? 0xFFFFFFFFu : static_cast<uint32_t>(central.size()));
        putLe32(out, zip64_ ? 0xFFFFFFFFu : directoryOffset_.value_or(directory));
        putLe16(out, static_cast<uint16_t>(comment_.size()));
        out.insert(out.end(), comment_.begin(), comment_.end());
        return out;
    }

private:
    std::vector<ZipEntry> entries_;
    bool zip64_ = false;
    bool zip64Count_ = false;
    std::string comment_;
    std::optional<uint32_t> directoryOffset_;
};

}  // namespace wadtest
