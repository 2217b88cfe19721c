// Micro-benchmarks of the tally loop, the ratio text and the readers of
// map names, for regressions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "korva/Report.h"
#include "korva/Tally.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/NamesPieces.h"
#include "testkit/WadBuilder.h"

namespace {

void tallyThingsBenchmark(benchmark::State& state) {
    std::vector<wadtest::Thing> things;
    const uint16_t types[] = {3004, 9, 3001, 2048, 2007, 2011, 1, 2035};
    // The x coordinate wraps past 32767 to negative values. Types repeat every 8 things and flags
    // every 3, so the mix recurs every 24.
    for (int i = 0; i < 100000; ++i)
        things.push_back({static_cast<int16_t>(i), 0, 0, types[i % 8], static_cast<uint16_t>(i % 3 ? 7 : 23)});
    wadtest::MemoryFileSystem fs;
    fs.addFile("f", wadtest::thingsLump(things));
    std::unique_ptr<wad::InputFile> input;
    fs.openInput("f", input);
    wad::WadFile file(std::move(input));
    wad::ReportOutput out(fs);
    korva::AnalyzerSettings settings;
    const korva::ThingTable table = korva::doomThingTable();
    const auto document = korva::makeTextDocument(out, settings, table);
    wad::MapDescription map;
    // The in-memory file is the bare lump without a WAD header, so the entry starts at 0 and spans
    // 100,000 records of 10 bytes.
    map.entry = {0, static_cast<int32_t>(things.size() * 10), {}};
    const korva::ThingColumns columns(table);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            korva::tallyMap(file, map, settings, korva::SkillSet::Report, false, *document, columns));
        // Makes the compiler treat memory as read and changed, so stores made by the tally are not
        // dropped between rounds.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(things.size()));
}
BENCHMARK(tallyThingsBenchmark);

void formatRatioBenchmark(benchmark::State& state) {
    double value = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(korva::formatRatio(value));
        // A new value each round, so that the loop does not time one constant text.
        value += 0.0137;
    }
}
BENCHMARK(formatRatioBenchmark);

// A map-name reader over 80,000 definitions (about 8 MB) of maps the file
// mostly lacks, in pieces of 64 KiB; the yardstick is a pass that counts
// the line ends of the same bytes.
void mapNamesBenchmark(benchmark::State& state) {
    // The benchmark's argument is the numeric value of the dialect, so the range registered below
    // must match the enumeration.
    const auto dialect = static_cast<wadtest::Dialect>(state.range(0));
    std::string text = dialect == wadtest::Dialect::Dehacked   ? "[STRINGS]\n"
                       : dialect == wadtest::Dialect::Language ? "[enu]\n"
                                                               : "";
    wadtest::appendDefinitions(dialect, 0, 80000, text);
    std::vector<std::string> maps;
    // Pads to two digits: MAP01 to MAP32.
    for (int i = 1; i <= 32; ++i) maps.push_back(i < 10 ? "MAP0" + std::to_string(i) : "MAP" + std::to_string(i));
    const size_t pieces[] = {65536};
    // Only the reading is timed; the text and the map list are built before the loop.
    for (auto _ : state) benchmark::DoNotOptimize(wadtest::readDialect(dialect, text, maps, pieces, {"KEY1"}));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
// Both ends are included, which makes six runs, for dialects 0 to 5.
BENCHMARK(mapNamesBenchmark)->DenseRange(0, 5);

// Uses the Zmapinfo text alone, so compare the other dialects with it by bytes per second.
void lineEndsBenchmark(benchmark::State& state) {
    std::string text;
    wadtest::appendDefinitions(wadtest::Dialect::Zmapinfo, 0, 80000, text);
    for (auto _ : state) benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '\n'));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(lineEndsBenchmark);

}  // namespace

BENCHMARK_MAIN();
