// Both programs over arbitrary PK3 bytes: the zip reader's end record,
// central directory and local headers, the stored and deflated entries and
// the WADs inside.  The first byte picks the program, the rule and /W; the
// rest is the archive.  Each run ends normally or in one failure line.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/RunChecks.h"
#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    wadtest::MemoryFileSystem fs;
    fs.addFile("f.pk3", std::vector<uint8_t>(data + 1, data + size));
    static const char* const kRules[] = {"/Cdoom", "/Cboom", "/Czdoom", "/Cmbf"};
    std::vector<std::string> arguments = {"f.pk3", kRules[(data[0] >> 1) & 3]};
    int status = 0;
    if (data[0] & 1) {
        if (data[0] & 8) arguments.push_back("/W");
        status = talmorix::runTalmorix(arguments, fs);
    } else {
        arguments.push_back("/D5");
        if (data[0] & 8) arguments.push_back("/T");
        status = korva::runKorva(arguments, fs);
    }
    fuzzcheck::checkRun(status, fs.standardOutputText());
    if (status != 0 && status != 100) fuzzcheck::broken("unexpected status", fs.standardOutputText());
    return 0;
}
