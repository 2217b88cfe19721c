// Hostile PK3s run through the executables: the time and memory of a run
// stay within the archive's size and the declared sizes of the entries it
// reads.  Many entries over one local entry that inflates to much are
// refused at once; a deflated entry costs its declared size, no more, and
// one that declares more than it holds costs what it holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testkit/Process.h"
#include "testkit/TestText.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;

namespace {

constexpr uint32_t kMiB = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The figures hold for the programs as they ship: wine's and the
// sanitizers' own time and memory would be measured besides.
#define MEASURED_BUILD_ONLY()                                                      \
    if (testingWindowsBuild()) GTEST_SKIP() << "time and memory are wine's there"; \
    if (kSanitized) GTEST_SKIP() << "the sanitizers take time and memory of their own"

// The deflated zeros of an entry of 500 MiB, made once.
const Bytes& zeros500MiB() {
    static const Bytes stream = deflatedZeros(500ull * kMiB);
    return stream;
}

struct Timed {
    ProcessResult result;
    double milliseconds;
};

Timed timedRun(const std::string& program, const std::filesystem::path& cwd, const std::string& file) {
    const auto start = std::chrono::steady_clock::now();
    ProcessResult result = runExecutable(program, {file}, cwd);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {std::move(result), took.count()};
}

bool namesAnEntry(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return startsWith(l, "Analyzing things for ") || startsWith(l, "Finding secrets for ") ||
               startsWith(l, "Skipped ") || startsWith(l, "The data of ");
    });
}

struct BombCase {
    std::string label;
    uint32_t entries;
    uint32_t inflatedMiB;
};

class ZipBombTest : public testing::TestWithParam<BombCase> {};

// Each would inflate its one local entry once per central entry: 200 times
// 64 MiB, or 65,535 times 500 MiB (hours).  It is refused in milliseconds.
TEST_P(ZipBombTest, IsRefusedAtOnce) {
    MEASURED_BUILD_ONLY();
    const BombCase& c = GetParam();
    const uint64_t size = uint64_t{c.inflatedMiB} * kMiB;
    const Bytes stream = c.inflatedMiB == 500 ? zeros500MiB() : deflatedZeros(size);
    const Bytes pk3 = overlappingArchive(std::vector<std::string>(c.entries, "maps/map01.wad"), stream, 8,
                                         crcOfZeros(size), static_cast<uint32_t>(size));
    TempFolder dir;
    dir.write("bomb.pk3", pk3);
    for (const std::string& program : {korvaExecutable(), talmorixExecutable()}) {
        SCOPED_TRACE(program);
        const Timed run = timedRun(program, dir.path(), "bomb.pk3");
        const std::vector<std::string> lines = splitLines(run.result.out);
        EXPECT_EQ(run.result.status, 100) << run.result.out;
        EXPECT_EQ(lastLine(lines), "Runtime error 100 at 0007:0005.");
        EXPECT_FALSE(namesAnEntry(lines)) << run.result.out;
        EXPECT_LT(run.milliseconds, 100.0);
        EXPECT_LT(run.result.maxResidentKiB, 32 * 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, ZipBombTest,
                         testing::Values(BombCase{"entries200Onto64MiB", 200, 64},
                                         BombCase{"entries65535Onto500MiB", 65535, 500}),
                         [](const testing::TestParamInfo<BombCase>& info) { return info.param.label; });

struct BigEntryCase {
    std::string label;
    uint32_t inflatedMiB;  // what the stream holds
    uint32_t declaredMiB;
    std::string line;  // the entry's line
    long peakMiB;      // the most a run may take
};

class BigEntryTest : public testing::TestWithParam<BigEntryCase> {};

// The entry is inflated into memory of its declared size, taken once and
// written once: a run peaks at the size and a few MiB, and an entry that
// holds less than it declares touches only what it holds.
TEST_P(BigEntryTest, CostsItsSizeOnce) {
    MEASURED_BUILD_ONLY();
    const BigEntryCase& c = GetParam();
    const uint64_t inflated = uint64_t{c.inflatedMiB} * kMiB;
    const Bytes stream = c.inflatedMiB == 500 ? zeros500MiB() : deflatedZeros(inflated);
    const Bytes pk3 = overlappingArchive({"maps/map01.wad"}, stream, 8, crcOfZeros(inflated), c.declaredMiB * kMiB);
    TempFolder dir;
    dir.write("big.pk3", pk3);
    for (const std::string& program : {korvaExecutable(), talmorixExecutable()}) {
        SCOPED_TRACE(program);
        const ProcessResult r = runExecutable(program, {"big.pk3"}, dir.path());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(lastLine(splitLines(r.out)), c.line);
        EXPECT_LT(r.maxResidentKiB, c.peakMiB * 1024);
        EXPECT_GT(r.maxResidentKiB, c.inflatedMiB * 1024L);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BigEntryTest,
    testing::Values(BigEntryCase{"zeros500MiB", 500, 500, "Skipped maps/map01.wad: it is not a WAD file.", 520},
                    BigEntryCase{"declares511MiBHolds100MiB", 100, 511, "The data of maps/map01.wad is damaged.", 116}),
    [](const testing::TestParamInfo<BigEntryCase>& info) { return info.param.label; });

// The 500 MiB entry fits an address space of 700,000 KiB: one copy of it,
// not two.
TEST(BigEntry, FitsAnAddressSpaceOf700000KiB) {
    MEASURED_BUILD_ONLY();
    const Bytes pk3 = overlappingArchive({"maps/map01.wad"}, zeros500MiB(), 8, crcOfZeros(500ull * kMiB), 500 * kMiB);
    TempFolder dir;
    dir.write("big.pk3", pk3);
    for (const std::string& program : {korvaExecutable(), talmorixExecutable()}) {
        SCOPED_TRACE(program);
        const ProcessResult r =
            runProcess("/bin/sh", {"-c", "ulimit -v 700000; exec \"$0\" big.pk3", program}, dir.path());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(lastLine(splitLines(r.out)), "Skipped maps/map01.wad: it is not a WAD file.");
    }
}

}  // namespace
