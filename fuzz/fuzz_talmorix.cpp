// talmorix over arbitrary WAD bytes.  The first byte, when odd, makes one
// file operation fail (the second byte chooses which), and its next bits
// choose the rule and /W; the rest is the WAD.
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/RunChecks.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    wadtest::MemoryFileSystem fs;
    fs.addFile("f.wad", std::vector<uint8_t>(data + 2, data + size));
    const bool inject = data[0] & 1;
    if (inject) fs.failCall(data[1], EIO);
    static const char* const kRules[] = {"/Cdoom", "/Cboom", "/Czdoom", "/Cnone"};
    std::vector<std::string> arguments = {"f.wad", kRules[(data[0] >> 1) & 3]};
    if (data[0] & 8) arguments.push_back("/W");
    const int status = talmorix::runTalmorix(arguments, fs);
    // A failed write to standard output may take the failure line with it.
    if (fuzzcheck::failedOnStandardOutput(fs, inject ? data[1] : 0)) return 0;
    fuzzcheck::checkRun(status, fs.standardOutputText());
    if (!inject && status != 0 && status != 100) fuzzcheck::broken("unexpected status", fs.standardOutputText());
    return 0;
}
