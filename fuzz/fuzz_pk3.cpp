// Both programs over arbitrary PK3 bytes: the zip reader's end record,
// central directory and local headers, the stored and deflated entries and
// the WADs inside.  The first byte picks the program, the rule and /W; the
// rest is the archive.  Each run ends normally or in one failure line, and
// costs no more than the archive's size allows: the bytes it inflates (and
// so the memory it touches and the time it takes for them) stay within
// what deflate can make of the archive's bytes, each read once a walk.
#include <cstdint>
#include <string>
#include <vector>

#include "container/zip/EntryInput.h"
#include "fuzz/RunChecks.h"
#include "korva/Korva.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"

namespace {

// Deflate makes at most 258 bytes of two bits: 1,032 bytes of each byte.
constexpr uint64_t kDeflateRatio = 1032;
// The walks of the file in one run (korva's atlas walks it twice).
constexpr uint64_t kWalks = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    wadtest::MemoryFileSystem fs;
    fs.addFile("f.pk3", std::vector<uint8_t>(data + 1, data + size));
    static const char* const kRules[] = {"/Cdoom", "/Cboom", "/Czdoom", "/Cmbf"};
    std::vector<std::string> arguments = {"f.pk3", kRules[(data[0] >> 1) & 3]};
    const uint64_t inflatedBefore = wad::zip::inflatedSoFar();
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
    // The entries read lie apart, so that each byte of the archive is
    // inflated at most once a walk.
    if (wad::zip::inflatedSoFar() - inflatedBefore > kWalks * kDeflateRatio * (size - 1))
        fuzzcheck::broken("more bytes inflated than the archive holds", fs.standardOutputText());
    return 0;
}
