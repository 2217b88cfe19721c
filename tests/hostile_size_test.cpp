// Claimed sizes near the 32-bit limit, run through the executables.
#include <gtest/gtest.h>

#include "testkit/Process.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

// Claimed sizes near the 32-bit limit end at once with error 100, without
// memory that grows with the claim.
struct HostileCase {
    // The label becomes the last part of the test's name, so it holds letters alone and differs
    // from case to case.
    std::string label;
    Bytes wad;
};

class HostileSizeTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileSizeTest, EndsWithError100InLittleMemory) {
    TempFolder dir;
    dir.write("h.wad", GetParam().wad);
    // Both programs run on the same file from inside its folder, so the bare name resolves.
    for (const std::string& program : {korvaExecutable(), talmorixExecutable()}) {
        SCOPED_TRACE(program);
        const ProcessResult r = runExecutable(program, {"h.wad"}, dir.path());
        EXPECT_EQ(r.status, 100) << r.err;
        EXPECT_TRUE(startsWith(lastLine(splitLines(r.out)), "Runtime error 100 at ")) << r.out << r.err;
        // A claim of INT32_MAX bytes is nearly 2 GiB, that is 2097152 KiB, so a peak under 102400
        // KiB shows that no buffer of the claimed size was filled.
        EXPECT_LT(r.maxResidentKiB, 100 * 1024);
    }
}

// 0xFFFFFFF0 plus one 16-byte directory entry is exactly 2^32, so a 32-bit sum would wrap to 0 and
// could pass a check against the file size; read as signed, the value is -16. THINGS and SECTORS
// carry the same bad value, so that the things analyzer and the secret sector finder both meet it.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HostileSizeTest,
    testing::Values(HostileCase{"lumpCountMax", WadBuilder().marker("MAP01").lumpCount(INT32_MAX).build()},
                    HostileCase{"lumpSizeMax", WadBuilder()
                                                   .marker("MAP01")
                                                   .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                                                   .size(INT32_MAX)
                                                   .lump("SECTORS", sectorsLump({9}))
                                                   .size(INT32_MAX)
                                                   .build()},
                    HostileCase{"offsetNearTop", WadBuilder()
                                                     .marker("MAP01")
                                                     .lump("THINGS", thingsLump({{0, 0, 0, 3001, 7}}))
                                                     .filePos(0xFFFFFFF0u)
                                                     .lump("SECTORS", sectorsLump({9}))
                                                     .filePos(0xFFFFFFF0u)
                                                     .build()},
                    HostileCase{"directoryNearTop", WadBuilder().marker("MAP01").directoryOffset(0xFFFFFFF0u).build()}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.label; });

}  // namespace
