// Writes the large synthetic WADs of the benchmark into a folder:
//   things.wad     8 maps of 4,000,000 things each
//   sectors.wad    8 maps of 1,500,000 sectors each
//   directory.wad  a directory of 20,000,000 entries, none of them handled
//   tiny.wad       200,000 maps of one thing each
//   troopers.wad   8 maps of 4,000,000 things, one in 32 a trooper
//                  (1,000,000 in all), for korva /F3004
//   secrets.wad    8 maps of 1,500,000 sectors, every sixth one secret
//   udmf.wad       one UDMF map of 2,000,000 things (about 300 MB of
//                  TEXTMAP, written as an editor writes it)
//   hexen.wad      one Hexen-format map of 16,000,000 things
// The files are streamed out, so the generator needs little memory.
// Usage: make_bench_wads FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian, low byte first: 0x1234 is appended as 34 12. The casts keep the low eight bits.
void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// Appends exactly eight bytes whatever the length: "CEIL3_5" gets one NUL behind it, and a longer
// name is cut.
void putName(Bytes& b, const std::string& name) {
    for (size_t i = 0; i < 8; ++i) b.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

// Owns the output file and counts the bytes written, so that callers can take a lump's offset from
// position() before they write it.
class Writer {
public:
    explicit Writer(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "wb")) {
        if (file_ == nullptr) throw std::runtime_error("cannot create " + path.string());
    }
    // Closes the file only when finish was not reached, as after an exception; the result of that
    // close is ignored.
    ~Writer() {
        if (file_ != nullptr) std::fclose(file_);
    }
    void write(const Bytes& bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throw std::runtime_error("write failed");
        position_ += bytes.size();
    }
    // fclose flushes what stdio still buffers, so a write error may show only here. The pointer is
    // cleared before the check, or the destructor would close the file a second time when this
    // throws.
    void finish() {
        const int result = std::fclose(file_);
        file_ = nullptr;
        if (result != 0) throw std::runtime_error("close failed");
    }
    uint64_t position() const { return position_; }

private:
    std::FILE* file_;
    uint64_t position_ = 0;
};

struct Entry {
    uint32_t filePos;
    uint32_t size;
    std::string name;
};

// Takes 12 bytes, so the first lump of a file starts at offset 12.
void header(Writer& w, uint32_t lumps, uint32_t directory) {
    Bytes b = {'P', 'W', 'A', 'D'};
    put32(b, lumps);
    put32(b, directory);
    w.write(b);
}

void directory(Writer& w, const std::vector<Entry>& entries) {
    Bytes b;
    for (const Entry& e : entries) {
        put32(b, e.filePos);
        put32(b, e.size);
        putName(b, e.name);
        // An entry takes 16 bytes, so the buffer goes out after every 65,536 entries; the write
        // behind the loop takes the rest, which may be empty.
        if (b.size() >= (1 << 20)) {
            w.write(b);
            b.clear();
        }
    }
    w.write(b);
}

// Writes the directory behind the lumps, closes the file and puts the
// final lump count and directory offset into its header.
void finishWad(Writer& w, const std::filesystem::path& path, const std::vector<Entry>& entries) {
    // Read before directory() runs, because its writes move the position past the directory's
    // start.
    const auto dir = static_cast<uint32_t>(w.position());
    directory(w, entries);
    w.finish();
    // "r+b" overwrites the first 12 bytes in place; "wb" would empty the file. The writer has
    // already closed it, so the lumps and the directory are out of its buffer.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    Bytes b = {'P', 'W', 'A', 'D'};
    put32(b, static_cast<uint32_t>(entries.size()));
    put32(b, dir);
    if (f == nullptr || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0)
        throw std::runtime_error("header rewrite failed");
}

// Things of many kinds and flags, so the filter and every slot are exercised.
Bytes thingRecords(uint32_t count, uint32_t seed) {
    static const uint16_t kTypes[] = {3004, 9, 3001, 2048, 2007, 2011, 2012, 2001,
                                      3005, 1, 2014, 2015, 71,   3006, 16,   2035};
    static const uint16_t kFlags[] = {7, 7, 4, 3, 23, 7, 12, 0};
    Bytes b;
    b.reserve(static_cast<size_t>(count) * 10);
    for (uint32_t i = 0; i < count; ++i) {
        // Unsigned multiplication wraps at 32 bits and scatters neighbouring indexes. For i + seed
        // = 1, r is 0x9E3779B1: the type slot is 3 (2048) and the flag slot is 3 (flags 3). The
        // seed only shifts the sequence, so record i of seed 1 equals record i + 1 of seed 0.
        const uint32_t r = (i + seed) * 2654435761u;
        put16(b, static_cast<uint16_t>(r));
        put16(b, static_cast<uint16_t>(r >> 16));
        put16(b, 90);
        // Type and flags take separate bits of r, 7 to 10 and 13 to 15. As the multiplier is odd,
        // each of the 128 slot pairs comes up 512 times in any 65,536 consecutive records.
        put16(b, kTypes[(r >> 7) % 16]);
        put16(b, kFlags[(r >> 13) % 8]);
    }
    return b;
}

// Each record has 26 bytes: two heights, two eight-byte texture names, then light, special and
// tag. manySecrets patches the special by its offset, so the layout must stay in step with it.
Bytes sectorRecords(uint32_t count) {
    Bytes b;
    b.reserve(static_cast<size_t>(count) * 26);
    for (uint32_t i = 0; i < count; ++i) {
        put16(b, 0);
        put16(b, 128);
        putName(b, "FLOOR4_8");
        putName(b, "CEIL3_5");
        put16(b, 160);
        // Multiples of 97 get special 9 and the others cycle through 0 to 16: sector 97 gets 9,
        // not 97 % 17 = 12. Sectors such as 9 and 26 get 9 from the cycle itself.
        put16(b, i % 97 == 0 ? 9 : static_cast<uint16_t>(i % 17));
        put16(b, 0);
    }
    return b;
}

// Two digits from 10 to 99 keep the name at five characters. Names repeat after 90 maps: index 90
// is MAP10 again.
std::string mapName(uint32_t i) { return "MAP" + std::to_string(10 + i % 90); }

// Writes each map as an empty marker entry followed by its one lump, and collects the entries in
// memory for finishWad.
void writeMaps(const std::filesystem::path& path, uint32_t maps, const char* lump, const Bytes& (*records)(uint32_t)) {
    std::vector<Entry> entries;
    Writer w(path);
    header(w, 0, 0);  // rewritten below
    for (uint32_t m = 0; m < maps; ++m) {
        // The reference leads to a static buffer that the next call may refill, so the data is
        // written out within the same round.
        const Bytes& data = records(m);
        entries.push_back({0, 0, mapName(m)});
        // The offset is taken before the write below moves the position.
        entries.push_back({static_cast<uint32_t>(w.position()), static_cast<uint32_t>(data.size()), lump});
        w.write(data);
    }
    finishWad(w, path, entries);
}

// Seeds with the map index, so the maps differ. The new records are built before the old ones are
// released, so two sets of 40 MB exist for a moment.
const Bytes& bigThings(uint32_t m) {
    static Bytes data;
    data = thingRecords(4'000'000, m);
    return data;
}

// Built on the first call and handed out again for the other maps.
const Bytes& bigSectors(uint32_t) {
    static const Bytes data = sectorRecords(1'500'000);
    return data;
}

const Bytes& troopers(uint32_t) {
    static Bytes data;
    if (data.empty()) {
        data = thingRecords(4'000'000, 0);
        for (uint32_t i = 0; i < 4'000'000; ++i) {
            // The type lies at byte 6 of the 10-byte record, behind x, y and angle.
            uint8_t* type = data.data() + static_cast<size_t>(i) * 10 + 6;
            // Record 32 becomes a 3004 whatever it was, while a 3004 at record 33 would turn into
            // 3001. That leaves exactly 125,000 per map.
            const uint16_t t = i % 32 == 0 ? 3004 : (type[0] | type[1] << 8) == 3004 ? 3001 : (type[0] | type[1] << 8);
            type[0] = static_cast<uint8_t>(t);
            type[1] = static_cast<uint8_t>(t >> 8);
        }
    }
    return data;
}

const Bytes& manySecrets(uint32_t) {
    static Bytes data;
    if (data.empty()) {
        data = sectorRecords(1'500'000);
        for (uint32_t i = 0; i < 1'500'000; ++i) {
            // The special lies at byte 22, behind 2 + 2 + 8 + 8 + 2 bytes. Both of its bytes are
            // overwritten, so the nines from sectorRecords vanish and 250,000 per map remain.
            uint8_t* special = data.data() + static_cast<size_t>(i) * 26 + 22;
            special[0] = i % 6 == 0 ? 9 : 0;
            special[1] = 0;
        }
    }
    return data;
}

const Bytes& oneThing(uint32_t m) {
    static Bytes data;
    data = thingRecords(1, m);
    return data;
}

// One map whose TEXTMAP is streamed out thing by thing.
void writeUdmf(const std::filesystem::path& path, uint32_t things) {
    static const char* const kTypes[] = {"3004", "9", "3001", "2048", "2007", "2011", "2012", "2001",
                                         "3005", "1", "2014", "2015", "71",   "3006", "16",   "2035"};
    Writer w(path);
    header(w, 0, 0);
    const uint32_t start = static_cast<uint32_t>(w.position());
    std::string text = "namespace = \"zdoom\";\n\n";
    for (uint32_t i = 0; i < things; ++i) {
        const uint32_t r = i * 2654435761u;
        // Coordinates run from -4096 to 4095; the cast to int comes before the subtraction, which
        // would wrap if unsigned. Thing 1 lands at x = 2481, y = 443 with type 2048.
        text += "thing // " + std::to_string(i) + "\n{\nx = " + std::to_string(static_cast<int>(r % 8192) - 4096) +
                ".000;\ny = " + std::to_string(static_cast<int>((r >> 13) % 8192) - 4096) +
                ".000;\nangle = 90;\ntype = " + kTypes[(r >> 7) % 16] + ";\n";
        // Bit 8 is also part of the type index, so the kTypes slots 2, 3, 6, 7, 10, 11, 14 and 15
        // get these lines and the others lack them.
        if (r & 0x100) text += "skill1 = true;\nskill2 = true;\nskill3 = true;\n";
        text += "skill4 = true;\nskill5 = true;\nsingle = true;\ncoop = true;\ndm = true;\n}\n\n";
        if (text.size() >= (1 << 20)) {
            w.write(Bytes(text.begin(), text.end()));
            text.clear();
        }
    }
    w.write(Bytes(text.begin(), text.end()));
    // Measured before finishWad appends the directory, which must not count as part of the lump.
    const uint32_t size = static_cast<uint32_t>(w.position()) - start;
    finishWad(w, path, {{0, 0, "MAP01"}, {start, size, "TEXTMAP"}, {0, 0, "ENDMAP"}});
}

// One Hexen-format map: 20-byte things and a BEHAVIOR lump.
void writeHexen(const std::filesystem::path& path, uint32_t things) {
    static const uint16_t kTypes[] = {3004, 9, 3001, 2048, 2007, 2011, 2012, 2001,
                                      3005, 1, 2014, 2015, 71,   3006, 16,   2035};
    static const uint16_t kFlags[] = {0x107, 0x107, 0x104, 0x103, 0x007, 0x117, 0x10C, 0x100};
    Writer w(path);
    header(w, 0, 0);
    const uint32_t start = static_cast<uint32_t>(w.position());
    Bytes b;
    for (uint32_t i = 0; i < things; ++i) {
        const uint32_t r = i * 2654435761u;
        put16(b, 0);
        put16(b, static_cast<uint16_t>(r));
        put16(b, static_cast<uint16_t>(r >> 16));
        put16(b, 0);
        put16(b, 90);
        put16(b, kTypes[(r >> 7) % 16]);
        put16(b, kFlags[(r >> 13) % 8]);
        // Six zero bytes fill the 14 bytes of 16-bit fields up to the 20 of a record.
        for (int k = 0; k < 6; ++k) b.push_back(0);
        // Tested only after a whole record: the first flush comes at 52,429 things, or 1,048,580
        // bytes.
        if (b.size() >= (1 << 20)) {
            w.write(b);
            b.clear();
        }
    }
    w.write(b);
    const uint32_t size = static_cast<uint32_t>(w.position()) - start;
    const uint32_t behavior = static_cast<uint32_t>(w.position());
    // Parentheses make 16 zero bytes; braces would make a vector of the two values 16 and 0.
    w.write(Bytes(16, 0));
    finishWad(w, path, {{0, 0, "MAP01"}, {start, size, "THINGS"}, {behavior, 16, "BEHAVIOR"}});
}

// With no lumps the directory starts right behind the 12-byte header, so count and offset are
// known at once and the header needs no rewrite.
void writeDirectoryOnly(const std::filesystem::path& path, uint32_t count) {
    Writer w(path);
    header(w, count, 12);
    Bytes b;
    for (uint32_t i = 0; i < count; ++i) {
        put32(b, 0);
        put32(b, 0);
        putName(b, i % 2 ? "PADDING" : "FILLER");
        if (b.size() >= (1 << 20)) {
            w.write(b);
            b.clear();
        }
    }
    w.write(b);
    w.finish();
}

}  // namespace

// Returns 2 for a wrong argument count and 1 for a failure. The files are made in turn, so those
// finished before a failure stay in the folder.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bench_wads FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        writeMaps(folder / "things.wad", 8, "THINGS", bigThings);
        writeMaps(folder / "sectors.wad", 8, "SECTORS", bigSectors);
        writeDirectoryOnly(folder / "directory.wad", 20'000'000);
        writeMaps(folder / "tiny.wad", 200'000, "THINGS", oneThing);
        writeMaps(folder / "troopers.wad", 8, "THINGS", troopers);
        writeMaps(folder / "secrets.wad", 8, "SECTORS", manySecrets);
        writeUdmf(folder / "udmf.wad", 2'000'000);
        writeHexen(folder / "hexen.wad", 16'000'000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bench_wads: %s\n", e.what());
        return 1;
    }
    return 0;
}
