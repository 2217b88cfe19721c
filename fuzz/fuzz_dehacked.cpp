// The DEHACKED reader over arbitrary patch text, alone and through korva.
// The first byte chooses the rule and how many bytes each piece of text
// brings, so that lines, Text contents and values straddle the pieces
// anywhere; the rest is the text.  The table read in pieces must be the
// table read whole, and korva's run with the text as a DEHACKED lump ends
// normally.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/RunChecks.h"
#include "korva/Korva.h"
#include "rules/Dehacked.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/WadBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto rule = static_cast<secrets::Rule>(data[0] % 3);
    const size_t piece = data[0] / 3 % 64 + 1;
    const std::span<const uint8_t> text(data + 1, size - 1);
    static const korva::ThingTable table = korva::doomThingTable();

    korva::EngineThings whole(rule);
    korva::applyDehacked(whole, text);
    korva::EngineThings pieces(rule);
    korva::DehackedReader reader(pieces);
    for (size_t at = 0; at < text.size(); at += piece) reader.read(text.subspan(at, std::min(piece, text.size() - at)));
    reader.finish();
    if (whole.roles(table) != pieces.roles(table)) {
        std::fprintf(stderr, "broken invariant: the text read in pieces of %zu gives another table\n", piece);
        std::abort();
    }

    static const char* const kRules[] = {"/Cdoom", "/Cboom", "/Czdoom"};
    wadtest::MemoryFileSystem fs;
    fs.addFile("f.wad", wadtest::WadBuilder()
                            .lump("DEHACKED", wadtest::Bytes(text.begin(), text.end()))
                            .marker("MAP01")
                            .lump("THINGS", wadtest::thingsLump({{0, 0, 0, 2035, 7}, {1, 1, 0, 3001, 7}}))
                            .build());
    const int status = korva::runKorva({"f.wad", "/T", "/D1", kRules[data[0] % 3]}, fs);
    fuzzcheck::checkRun(status, fs.standardOutputText());
    if (status != 0) fuzzcheck::broken("a patch ended the run", fs.standardOutputText());
    return 0;
}
