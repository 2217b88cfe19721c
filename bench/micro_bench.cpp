// Micro-benchmarks of the tally loop and the ratio text, for regressions.
#include <benchmark/benchmark.h>

#include "korva/Report.h"
#include "korva/Tally.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/WadBuilder.h"

namespace {

void tallyThingsBenchmark(benchmark::State& state) {
    std::vector<wadtest::Thing> things;
    const uint16_t types[] = {3004, 9, 3001, 2048, 2007, 2011, 1, 2035};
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
    map.entry = {0, static_cast<int32_t>(things.size() * 10), {}};
    const korva::ThingColumns columns(table);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            korva::tallyMap(file, map, settings, korva::SkillSet::Report, false, *document, columns));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(things.size()));
}
BENCHMARK(tallyThingsBenchmark);

void formatRatioBenchmark(benchmark::State& state) {
    double value = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(korva::formatRatio(value));
        value += 0.0137;
    }
}
BENCHMARK(formatRatioBenchmark);

}  // namespace

BENCHMARK_MAIN();
