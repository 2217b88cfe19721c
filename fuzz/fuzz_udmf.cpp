// The UDMF reader over arbitrary TEXTMAP text, through both programs.  The
// first byte chooses how many bytes each platform read brings (so tokens
// straddle the buffers anywhere), and with its top bit pads the text with
// whitespace, so that a whole read takes the reader's fast path while the
// short reads take its token loop; the second byte chooses how much of the
// lump the file holds; the rest is the text.  The output must not depend
// on the read size, and a lump cut by the end of the file ends normally or
// with 100.  Every word of the text, read in pieces as the reader reads a
// word too long to keep, must classify as the whole word does.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/RunChecks.h"
#include "korva/Korva.h"
#include "map/udmf/Scan.h"
#include "map/udmf/Values.h"
#include "talmorix/Talmorix.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/WadBuilder.h"

namespace {

struct Outcome {
    int status;
    std::string out;
};

template <typename Program>
Outcome run(Program program, const std::vector<std::string>& arguments, const wadtest::Bytes& wad, size_t chunk) {
    wadtest::MemoryFileSystem fs;
    fs.addFile("f.wad", wad);
    fs.limitReadChunk(chunk);
    const int status = program(arguments, fs);
    fuzzcheck::checkRun(status, fs.standardOutputText());
    return {status, fs.standardOutputText()};
}

// The word in pieces of `piece` bytes through LongWord, against the whole word.
void checkLongWord(std::string_view word, size_t piece) {
    wad::udmf::LongWord longWord;
    longWord.begin();
    const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
    for (size_t at = 0; at < word.size(); at += piece) longWord.add(bytes + at, std::min(piece, word.size() - at));
    const wad::UdmfValue pieces = longWord.value();
    const wad::UdmfValue whole = wad::classifyUdmfWord(word);
    if (pieces.kind != whole.kind || pieces.integer != whole.integer || pieces.boolean != whole.boolean ||
        std::bit_cast<uint64_t>(pieces.real) != std::bit_cast<uint64_t>(whole.real) ||
        longWord.head() != word.substr(0, wad::udmf::kMaxStringText))
        fuzzcheck::broken("a word in pieces classified otherwise", std::string(word));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t chunk = data[0] % 16 + 1;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[0] & 0x80) text.append(600, ' ');
    // The directory first, so that a cut takes bytes of the TEXTMAP only.
    wadtest::Bytes wad = wadtest::WadBuilder()
                             .directoryFirst()
                             .marker("MAP01")
                             .lump("ENDMAP")
                             .lump("TEXTMAP", wadtest::textLump(text))
                             .build();
    const std::vector<std::string> korvaArguments = {"f.wad", "/D5", "/F3004"};
    const std::vector<std::string> talmorixArguments = {"f.wad"};

    const Outcome korvaWhole = run(korva::runKorva, korvaArguments, wad, SIZE_MAX);
    const Outcome talmorixWhole = run(talmorix::runTalmorix, talmorixArguments, wad, SIZE_MAX);
    if (korvaWhole.status != 0 || talmorixWhole.status != 0) fuzzcheck::broken("a whole text failed", korvaWhole.out);
    if (run(korva::runKorva, korvaArguments, wad, chunk).out != korvaWhole.out)
        fuzzcheck::broken("korva depends on the read size", korvaWhole.out);
    if (run(talmorix::runTalmorix, talmorixArguments, wad, chunk).out != talmorixWhole.out)
        fuzzcheck::broken("talmorix depends on the read size", talmorixWhole.out);
    // The atlas reads the geometry blocks as well.
    const std::vector<std::string> atlasArguments = {"f.wad", "/Ohtml", "/Czdoom"};
    const Outcome atlasWhole = run(korva::runKorva, atlasArguments, wad, SIZE_MAX);
    if (atlasWhole.status != 0) fuzzcheck::broken("a whole text failed in the atlas", atlasWhole.out);
    if (run(korva::runKorva, atlasArguments, wad, chunk).out != atlasWhole.out)
        fuzzcheck::broken("the atlas depends on the read size", atlasWhole.out);

    for (size_t at = 0; at < text.size(); ++at) {
        const size_t start = at;
        while (at < text.size() &&
               !(wad::udmf::kClass[static_cast<uint8_t>(text[at])] & (wad::udmf::kSpace | wad::udmf::kDelimiter)))
            ++at;
        if (at > start) checkLongWord(std::string_view(text).substr(start, at - start), chunk);
    }

    const size_t keep = text.size() * data[1] / 255;
    wad.resize(wad.size() - (text.size() - keep));
    for (const Outcome& cut :
         {run(korva::runKorva, korvaArguments, wad, chunk), run(talmorix::runTalmorix, talmorixArguments, wad, chunk)})
        if (cut.status != 0 && cut.status != 100) fuzzcheck::broken("a cut text ended otherwise", cut.out);
    return 0;
}
