// Writes the fuzzers' seed corpora: the sample WAD and small fixtures of
// the kinds the tests build, each behind the fuzzer's control bytes.
// Usage: make_seeds SAMPLE_WAD FOLDER
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using wadtest::Bytes;
using wadtest::Thing;
using wadtest::WadBuilder;

namespace {

// Puts the control bytes and the payload into one file with nothing between them, since the
// fuzzers split their input by position alone. Binary mode keeps the line ends and the WAD bytes
// as they are. The folder must exist already, because opening the stream creates only the file; a
// seed of the same name is overwritten. An empty prefix writes the payload alone.
void writeSeed(const std::filesystem::path& path, const Bytes& prefix, const Bytes& wad) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(wad.data()), static_cast<std::streamsize>(wad.size()));
}

}  // namespace

// The TEXTMAP texts, each a udmf seed, and the first also the lump of the last WAD below. They mix
// what a reader can trip over: a closing brace and an escaped quote inside a string, hexadecimal
// and zero-led numbers, upper-case keys, an assignment ended by a brace instead of a semicolon,
// and a stray parenthesis at the end.
const char* const kTextmaps[] = {
    ("namespace = \"zdoom\";\nthing // 0\n{\nx = -12.75;\ny = 0x40;\ntype = 3004;\nskill4 = true;\nsingle = true;\n}\n"
     "sector { special = 9; comment = \"a \\\" }\"; }\n/* done */\n"),
    "THING { TYPE = 05674; SKILL5 = TRUE; } // no single\nvertex { x = 1.5e3; y = 08; }\n",
    "thing { type = 3004 }",
    "sector { special = 9; } (",
};

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    // The parentheses around the first iterator make this an object; without them the line would
    // declare a function.
    const Bytes sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Thing> things = {{-5, 7, 0, 3001, 7}, {1, 2, 0, 71, 4}, {3, 4, 0, 2001, 23}, {0, 0, 0, 8, 3}};
    // The order counts: the archives below take entries 0, 1, 6 and the last by position, and the
    // index names the seed files. A new WAD put in the middle changes what those archives hold.
    const std::vector<Bytes> wads = {
        sample,
        WadBuilder()
            .marker("E1M1")
            .lump("THINGS", wadtest::thingsLump(things))
            .lump("SECTORS", wadtest::sectorsLump({9, 0, 9}))
            .build(),
        WadBuilder().directoryFirst().marker("MAP01").lump("THINGS", wadtest::thingsLump(things)).build(),
        WadBuilder().lump("THINGS", wadtest::thingsLump(things)).size(25).marker("MAP02").build(),
        WadBuilder().marker("MAP01").lump("SECTORS", wadtest::sectorsLump({9})).size(51).build(),
        WadBuilder().identification("IWAD").lumpCount(-3).build(),
        WadBuilder()
            .marker("MAP01")
            .lump("THINGS", wadtest::hexenThingsLump({{1, 2, 3004}, {3, 4, 9, 0x0007}}))
            .lump("SECTORS", wadtest::sectorsLump({9}))
            .lump("BEHAVIOR", Bytes(16, 0))
            .build(),
        WadBuilder().marker("MAP01").lump("TEXTMAP", wadtest::textLump(kTextmaps[0])).lump("ENDMAP").build(),
    };
    const std::filesystem::path folder = argv[2];
    // Must come before the first writeSeed, and must list each folder written to below. Folders
    // that exist already are left as they are.
    for (const char* fuzzer : {"korva", "talmorix", "switches", "udmf", "pk3", "dehacked", "mapnames"})
        std::filesystem::create_directories(folder / fuzzer);
    for (size_t i = 0; i < std::size(kTextmaps); ++i) {
        const std::string text = kTextmaps[i];
        // The first byte runs 0, 5, 10, 15, which the udmf fuzzer turns into reads of 1, 6, 11 and
        // 16 bytes, without padding. The 200 makes its cut keep 200/255 of the text: of the 21
        // bytes of the third text 16 stay, so the cut falls inside the number 3004.
        writeSeed(folder / "udmf" / ("seed" + std::to_string(i)), {static_cast<uint8_t>(i * 5), 200},
                  Bytes(text.begin(), text.end()));
    }
    const std::vector<Bytes> korvaPrefixes = {{0, 2, 0, 0, 0}, {0x5F, 4, 0xB9, 0x0B, 0}, {0x90, 14, 0, 0, 9}};
    // Each WAD goes out once per korva prefix, so seed1_2 is the second WAD behind the third
    // prefix.
    for (size_t w = 0; w < wads.size(); ++w) {
        for (size_t p = 0; p < korvaPrefixes.size(); ++p)
            writeSeed(folder / "korva" / ("seed" + std::to_string(w) + "_" + std::to_string(p)), korvaPrefixes[p],
                      wads[w]);
        // An even first byte injects no failure, so the second is not used; the zero also picks
        // /Cdoom without /W.
        writeSeed(folder / "talmorix" / ("seed" + std::to_string(w)), {0, 0}, wads[w]);
    }
    // PK3s of the WADs above: stored and deflated map entries, a root WAD,
    // Zip64 records, and overlapping entries; the first byte picks the
    // program and the rule.
    const std::vector<Bytes> archives = {
        wadtest::ZipBuilder().entry("maps/map01.wad", wads[1], 0).entry("maps/e1a1.wad", wads.back()).build(),
        wadtest::ZipBuilder().entry("Top/doom.wad", wads[0]).entry("Top/maps/x.wad", wads[6], 0).build(),
        wadtest::ZipBuilder().entry("maps/map01.wad", wads[1]).zip64().comment("c").build(),
        // Forty entries over one local entry that inflates to 1 MiB.
        wadtest::overlappingArchive(std::vector<std::string>(40, "maps/map01.wad"), wadtest::deflatedZeros(1 << 20), 8,
                                    wadtest::crcOfZeros(1 << 20), 1 << 20),
    };
    // Archives 0 and 2 go to korva, 1 and 3 to talmorix; the first two run with /Cdoom, the others
    // with /Cboom.
    for (size_t a = 0; a < archives.size(); ++a)
        writeSeed(folder / "pk3" / ("seed" + std::to_string(a)), {static_cast<uint8_t>(a)}, archives[a]);
    // One argument per line, as the switches fuzzer splits them. $32 is 50, and 50 and 4999 are
    // upper bounds that fuzzer checks.
    const std::vector<std::string> switchTexts = {"/D4\n/P$32\n/F3004\n/Me1m1\n/R\n/S\n/N\n/A\n/I\n/U",
                                                  "/d261\n/p-1\n/f  +4999\n/M\n/Rout.txt",
                                                  "/D$FFFFFFFF\n/F-2147483648\n/P"};
    for (size_t i = 0; i < switchTexts.size(); ++i) {
        const Bytes text(switchTexts[i].begin(), switchTexts[i].end());
        // No prefix: that fuzzer reads its whole input as text.
        writeSeed(folder / "switches" / ("seed" + std::to_string(i)), {}, text);
    }
    // Text 9 8 claims the next 17 characters, so the Thing 12 block after it, 9 characters with
    // its line end and 8 more, is replacement text and not a thing.
    const std::vector<std::string> patches = {
        "Patch File for DeHackEd v3.0\nDoom version = 21\n\nThing 31 (Barrel)\nBits = SOLID+SHOOTABLE+COUNTKILL\n"
        "ID # = 0x7530\nHit points = 010\n\nText 9 8\nThing 12\nBits = 0\n\nThing 99999999\nBits = 4194304\n",
        "[CODEPTR]\nFrame 1 = Look\n\nThing 12\r\nBits = 6\r\nThing 138\nID # = 3001\nMBF21 Bits = 1\n"};
    for (size_t i = 0; i < patches.size(); ++i)
        for (const uint8_t prefix : {0, 1, 2, 20})
            writeSeed(folder / "dehacked" / ("seed" + std::to_string(i) + "_" + std::to_string(prefix)), {prefix},
                      Bytes(patches[i].begin(), patches[i].end()));
    // The map-name sources, one of each dialect, behind the byte that
    // picks the dialect and three that size the pieces.
    const std::vector<std::string> nameSources = {
        "// c\nMAP MAP01 { levelname = \"Entry\\\"way\" label = clear partime = 30 }\nMAP E1M1 { label = \"L\" "
        "levelname = Hangar",
        "map MAP01 \"A\" { par = 5 }\ncluster 5 { exittext = \"}\" }\nmap MAP02 lookup \"K\"\nmap 3 \"$A\"\n"
        "map START \"S\"\npar 9\ndefaultmap\npar 1\n/* open",
        "map 1 \"WINNOWING HALL\"\nmap MAP02 \"Old\"\npar 45\n",
        "# c\n[MAP01]\r\nlevelname =  Entry way  \r\npartime=30\n[MAP02]\nlevelname = \"q \" x\n// c",
        "Text 3 4\nabcdefg[STRINGS]\nHUSTR_1 = a \\\n  b\\\\\n# c\n c  \nPHUSTR_2 = P\n[PARS]\npar 1 1 30\npar 2 "
        "0x10 # c\n",
        "[enu default]\n// c\nK = \"a\" \"b\";\n/* c */ A = \"c\"\nHUSTR_1 = \"d\";\n[fr]\nK = \"e\";"};
    // The index is the dialect byte, so reordering nameSources would hand the texts to other
    // dialects.
    for (size_t i = 0; i < nameSources.size(); ++i)
        writeSeed(folder / "mapnames" / ("seed" + std::to_string(i)),
                  {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 9), static_cast<uint8_t>(i), 200},
                  Bytes(nameSources[i].begin(), nameSources[i].end()));
    return 0;
}
