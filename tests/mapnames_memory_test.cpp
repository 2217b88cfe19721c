// The memory the map-name readers need: a 100 MB source defining a
// million maps, or a name of 50 MB, costs no more than a small one, since
// only the names of the maps the file holds are kept, each cut to 1,024
// bytes, and the text is read in pieces.  The heap is watched by replacing
// the global operator new; the sources are made piece by piece, so that
// the test itself holds no large text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "testkit/NamesPieces.h"
#include "testkit/NamesRun.h"
#include "testkit/NamesText.h"
#include "testkit/WadBuilder.h"

namespace {

std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

// Each block carries its size before it.
constexpr size_t kHeader = alignof(std::max_align_t);

void* allocate(size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const size_t live = liveBytes += size;
    size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    liveBytes -= *static_cast<size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { release(pointer); }

using namespace wadtest;

namespace {

// The heap's growth over what was live at its start, while it lives.
class HeapWatch {
public:
    HeapWatch() : base_(liveBytes.load()) { peakBytes = base_; }
    size_t growth() const { return peakBytes.load() - base_; }

private:
    size_t base_;
};

// A source made piece by piece: piece(n, text) writes the n-th piece.
template <typename Reader, typename Make>
double feedMade(Reader& reader, size_t pieces, Make make) {
    std::string piece;
    piece.reserve(70000);
    const auto start = std::chrono::steady_clock::now();
    for (size_t n = 0; n < pieces; ++n) {
        piece.clear();
        make(n, piece);
        reader.read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
    }
    reader.finish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> heldMaps() {
    std::vector<std::string> maps;
    for (int i = 1; i <= 32; ++i) maps.push_back(i < 10 ? "MAP0" + std::to_string(i) : "MAP" + std::to_string(i));
    return maps;
}

// About 100 bytes for each of 1.28 million maps, 2,000 pieces of 640
// definitions (64 KB).  Every 1,000th map is one the file holds.
constexpr size_t kPieces = 2000;
constexpr size_t kPerPiece = 640;

void definitions(Dialect dialect, size_t n, std::string& text) {
    appendDefinitions(dialect, n * kPerPiece, kPerPiece, text);
}

// Each reader over a source of a million definitions.
TEST(MapNamesMemory, AMillionDefinitionsCostNoMoreThanTheMapsHeld) {
    const std::vector<std::string> maps = heldMaps();
    const std::set<std::string, std::less<>> keys = {"KEY1", "KEY4999"};
    for (const Dialect dialect : kDialects) {
        const HeapWatch watch;
        wad::names::NamesKept kept(maps);
        wad::names::Answers answers;
        size_t bytes = 0;
        double seconds = 0;
        const auto make = [&](size_t n, std::string& text) {
            definitions(dialect, n, text);
            bytes += text.size();
        };
        switch (dialect) {
            case Dialect::Umapinfo: {
                wad::names::UmapinfoReader reader(kept);
                seconds = feedMade(reader, kPieces, make);
                break;
            }
            case Dialect::Zmapinfo:
            case Dialect::Mapinfo: {
                wad::names::MapinfoReader reader(kept, wad::names::Slot::Zmapinfo);
                seconds = feedMade(reader, kPieces, make);
                break;
            }
            case Dialect::Emapinfo: {
                wad::names::EmapinfoReader reader(kept);
                seconds = feedMade(reader, kPieces, make);
                break;
            }
            case Dialect::Dehacked: {
                wad::names::DehackedStrings reader(kept);
                const std::string heading = "[STRINGS]\n";
                reader.read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(heading.data()), heading.size()));
                seconds = feedMade(reader, kPieces, make);
                break;
            }
            case Dialect::Language: {
                wad::names::LanguageReader reader(keys, answers, 0);
                const std::string heading = "[enu]\n";
                reader.read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(heading.data()), heading.size()));
                seconds = feedMade(reader, kPieces, make);
                break;
            }
        }
        EXPECT_GT(bytes, 90'000'000u);
        // The piece being made (70 KB) and what is kept of 32 maps.
        EXPECT_LT(watch.growth(), 300'000u) << static_cast<int>(dialect);
        if (dialect == Dialect::Language)
            EXPECT_EQ(answers.size(), 2u);
        else
            EXPECT_EQ(kept.maps().size(), 32u) << static_cast<int>(dialect);
        std::printf("dialect %d: %.0f MB in %.2f s, %.0f MB/s, heap growth %zu bytes\n", static_cast<int>(dialect),
                    bytes / 1e6, seconds, bytes / 1e6 / seconds, watch.growth());
    }
}

// A name of 50 MB in each dialect keeps its first 1,024 bytes.
TEST(MapNamesMemory, AFiftyMegabyteNameCostsNoMore) {
    const std::vector<std::string> maps = {"MAP01"};
    struct Long {
        Dialect dialect;
        std::string before;
        std::string after;
    };
    const Long longs[] = {
        {Dialect::Umapinfo, "MAP MAP01 { label = clear levelname = \"", "\" }"},
        {Dialect::Zmapinfo, "map MAP01 \"", "\" {}"},
        {Dialect::Emapinfo, "[MAP01]\nlevelname = ", "\n"},
        {Dialect::Dehacked, "[STRINGS]\nHUSTR_1 = ", "\n"},
    };
    for (const Long& name : longs) {
        const HeapWatch watch;
        wad::names::NamesKept kept(maps);
        const auto make = [&](size_t n, std::string& text) {
            if (n == 0) text += name.before;
            text.append(65536, 'x');
            if (n == 799) text += name.after;
        };
        switch (name.dialect) {
            case Dialect::Umapinfo: {
                wad::names::UmapinfoReader reader(kept);
                feedMade(reader, 800, make);
                break;
            }
            case Dialect::Zmapinfo: {
                wad::names::MapinfoReader reader(kept, wad::names::Slot::Zmapinfo);
                feedMade(reader, 800, make);
                break;
            }
            case Dialect::Emapinfo: {
                wad::names::EmapinfoReader reader(kept);
                feedMade(reader, 800, make);
                break;
            }
            default: {
                wad::names::DehackedStrings reader(kept);
                feedMade(reader, 800, make);
                break;
            }
        }
        EXPECT_LT(watch.growth(), 100'000u) << static_cast<int>(name.dialect);
        EXPECT_EQ(keptText(kept).size(), std::string("MAP01 0 name \n").size() + 1024) << keptText(kept).substr(0, 40);
    }
}

// Through the resource pass: a WAD's 30 MB MAPINFO lump is read in pieces.
TEST(MapNamesMemory, ALargeLumpIsReadInPieces) {
    std::string mapinfo;
    for (size_t n = 0; n < 480; ++n) definitions(Dialect::Mapinfo, n, mapinfo);
    wad::names::NamesKept unused(heldMaps());
    WadBuilder wad;
    wad.lump("MAPINFO", Bytes(mapinfo.begin(), mapinfo.end()));
    mapinfo = std::string();
    for (const std::string& map : heldMaps()) wad.marker(map).lump("THINGS", thingsLump({{0, 0, 0, 1, 7}}));
    MemoryFileSystem fs;
    fs.addFile("big.wad", wad.build());
    const HeapWatch watch;
    const NamesRead read = readNames(fs, "big.wad");
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(read.names.maps.size(), 32u);
    // The file's window and what is kept of 32 maps.
    EXPECT_LT(watch.growth(), 1'000'000u);
}

}  // namespace
