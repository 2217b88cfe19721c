// The map names and par times of UMAPINFO, ZMAPINFO, MAPINFO and EMAPINFO
// lumps and the LANGUAGE strings they look up: each dialect with every
// rule for bad input, the precedence of the kinds and the overrides within
// one, the sources listed, PK3 root entries and root WADs, the maps the
// directory pass knows, a source that cannot be read, and each reader fed
// its text in pieces of every size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "testkit/NamesPieces.h"
#include "testkit/NamesRun.h"
#include "testkit/NamesText.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;

namespace {

// Copies the characters as they stand and adds no terminating zero, so a lump ends right at the
// last character given. The cases about open blocks, open strings and a last line without a line
// end depend on that.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

using Lumps = std::vector<std::pair<std::string, std::string>>;

// Serves twice: wadOf builds these maps into each WAD, and the piecewise tests hand the list to
// readDialect as the maps that exist. MAP09 is not in it, nor are the maps of HUSTR_31 and
// HUSTR_33, so that cases can name a map the file lacks; adding one of those here would change
// what they expect.
const std::vector<std::string> kMaps = {"E1M1", "MAP01", "MAP02", "MAP03", "START"};

// A WAD of the lumps, then the maps E1M1, MAP01 to MAP03 and START (a map
// by the ZDoom family's rule only).
Bytes wadOf(const Lumps& lumps) {
    // The text lumps go in before the maps, so a lump's place in the case's list is also its
    // number in the directory. The expected sources count on this: in a list of five with UMAPINFO
    // last, its line reads "lump UMAPINFO 4".
    WadBuilder wad;
    for (const auto& [name, body] : lumps) wad.lump(name, text(body));
    // START has neither the ExMy nor the MAPxx form and counts as a map because THINGS comes right
    // after its marker. Without that lump the cases that name START would find no map.
    for (const std::string& map : kMaps) wad.marker(map).lump("THINGS", thingsLump({{0, 0, 0, 1, 7}}));
    return wad.build();
}

// One WAD and what must be read from it. The lumps are a list of pairs and not a map, since their
// order matters and one name may occur twice, as in the cases where a later lump overrides an
// earlier one.
struct DialectCase {
    const char* what;
    Lumps lumps;
    std::string names;  // namesText
};

// Lets GoogleTest print the description when a case fails; the test's own name holds just a
// number. It must stay in the namespace of DialectCase, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const DialectCase& c) { return out << c.what; }

class DialectTest : public testing::TestWithParam<DialectCase> {};

// One body serves the three dialect suites below. Nothing tells it the dialect: the lump names in
// the WAD decide which reader gets the text, so each case also runs the directory pass and the
// choice of reader.
TEST_P(DialectTest, ReadsTheNamesAndPars) {
    const NamesRead read = readNames(wadOf(GetParam().lumps));
    // An empty failure means the reading went through. Stopping here shows the failure itself
    // instead of a puzzling difference in the names.
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(namesText(read.names), GetParam().names);
}

// GoogleTest accepts just letters, digits and underscores in a parameter's name and wants it
// unique within the suite, which the descriptions with their blanks and quotes can't give. The
// index does, but a case put in the middle renumbers those after it.
const auto kCaseName = [](const testing::TestParamInfo<DialectCase>& info) {
    return "Case" + std::to_string(info.index);
};

// The name is built as label, colon, blank, levelname: with no label MAP01 gives "MAP01:
// Entryway", the label L2 gives "L2: Under", and the bare word clear drops label and colon. In the
// override case the second block replaces the name with B but leaves par 10, which the second lump
// then turns into 20. In the last case each part fails for its own reason: MAP01, for one, has a
// second = where the value belongs and a par that is a word.
INSTANTIATE_TEST_SUITE_P(
    Umapinfo, DialectTest,
    testing::Values(
        DialectCase{"the label defaults to the lump name",
                    {{"UMAPINFO", "MAP MAP01 { levelname = \"Entryway\" }"}},
                    "MAP01 \"MAP01: Entryway\" -\n"},
        DialectCase{"keys in any case, a label and a par",
                    {{"UMAPINFO", "map map02\n{\n LevelName = \"Under\"\n Label = \"L2\"\n PARTIME = 45\n}\n"}},
                    "MAP02 \"L2: Under\" 45\n"},
        DialectCase{"label = clear leaves the levelname alone",
                    {{"UMAPINFO", "MAP MAP01 { label = clear levelname = \"Alone\" }"}},
                    "MAP01 \"Alone\" -\n"},
        DialectCase{"a quoted \"clear\" is a label",
                    {{"UMAPINFO", "MAP MAP01 { label = \"clear\" levelname = \"X\" }"}},
                    "MAP01 \"clear: X\" -\n"},
        DialectCase{"without a levelname only the par counts",
                    {{"UMAPINFO", "MAP MAP01 { label = \"X\" partime = 30 }"}},
                    "MAP01 - 30\n"},
        DialectCase{"comments, lists and other keys are read past",
                    {{"UMAPINFO",
                      "// maps\nMAP MAP01 /* the first */ {\n episode = \"M_EPI1\", \"Knee\", \"k\"\n levelname = "
                      "\"A\" // named\n next = \"MAP02\"\n intertext = clear\n}\n"}},
                    "MAP01 \"MAP01: A\" -\n"},
        DialectCase{
            "a word is a value", {{"UMAPINFO", "MAP E1M1 { levelname = Hangar }"}}, "E1M1 \"E1M1: Hangar\" -\n"},
        DialectCase{"a block left open at the end keeps what it said",
                    {{"UMAPINFO", "MAP MAP01 { levelname = \"Open\" partime = 5"}},
                    "MAP01 \"MAP01: Open\" 5\n"},
        DialectCase{"a block left open ends at the next map",
                    {{"UMAPINFO", "MAP MAP01 { levelname = \"A\"\nMAP MAP02 { levelname = \"B\" }"}},
                    "MAP01 \"MAP01: A\" -\nMAP02 \"MAP02: B\" -\n"},
        DialectCase{"a later definition overrides name and par one by one",
                    {{"UMAPINFO", "MAP MAP01 { levelname = \"A\" partime = 10 }\nMAP MAP01 { levelname = \"B\" }"},
                     {"UMAPINFO", "MAP MAP02 { partime = 3 }\nMAP MAP01 { partime = 20 }"}},
                    "MAP01 \"MAP01: B\" 20\nMAP02 - 3\n"},
        DialectCase{"blocks of other kinds, unreadable tokens and maps the file lacks name nothing",
                    {{"UMAPINFO",
                      "defaults { levelname = \"No\" }\n} = ;\nMAP MAP09 { levelname = \"Lacking\" }\nMAP { "
                      "levelname = \"No name\" }\nMAP MAP03 levelname = \"No brace\"\nMAP MAP01 { levelname = = "
                      "\"Late\" partime = soon }"}},
                    ""}),
    kCaseName);

INSTANTIATE_TEST_SUITE_P(
    Zmapinfo, DialectTest,
    testing::Values(
        DialectCase{"the new form",
                    {{"ZMAPINFO", "map MAP01 \"Entryway\"\n{\n  par = 30\n  music = \"$MUSIC\"\n}"}},
                    "MAP01 \"Entryway\" 30\n"},
        DialectCase{"the old form without braces: properties up to the next definition",
                    {{"MAPINFO",
                      "map MAP01 \"Old one\"\nsky1 SKY1 0\ncluster 5\npar 45\n\nmap MAP02 \"Old two\"\nclusterdef "
                      "1\npar 99\nmap MAP03 \"Three\"\ndefaultmap\npar 7\n"}},
                    "MAP01 \"Old one\" 45\nMAP02 \"Old two\" -\nMAP03 \"Three\" -\n"},
        DialectCase{"Hexen's numbered maps",
                    {{"MAPINFO", "map 1 \"WINNOWING HALL\"\nmap 02 \"SEVEN PORTALS\"\n"}},
                    "MAP01 \"WINNOWING HALL\" -\nMAP02 \"SEVEN PORTALS\" -\n"},
        DialectCase{"the definitions of other kinds are read past",
                    {{"ZMAPINFO",
                      "include \"other\"\ndefaultmap { par = 99 }\nadddefaultmap { par = 98 }\ngamedefaults { par "
                      "= 97 }\ncluster 5 { exittext = \"\" }\nclearepisodes\nepisode MAP01 { name = \"E\" }\nmap "
                      "MAP01 \"A\" { cluster = 5 par = 20 }\nsomething { map MAP02 \"Hidden\" }"}},
                    "MAP01 \"A\" 20\n"},
        DialectCase{"a block left open at the end keeps what it said",
                    {{"ZMAPINFO", "map MAP01 \"A\" { par = 5"}},
                    "MAP01 \"A\" 5\n"},
        DialectCase{"a block left open ends at the next map",
                    {{"ZMAPINFO", "map MAP01 \"A\" { par = 5\nmap MAP02 \"B\" { par = 6 }"}},
                    "MAP01 \"A\" 5\nMAP02 \"B\" 6\n"},
        DialectCase{"a string left open is dropped",
                    {{"ZMAPINFO", "map MAP01 \"A\" {}\nmap MAP02 \"unclosed { par = 3 }\n"}},
                    "MAP01 \"A\" -\n"},
        DialectCase{"a later definition overrides name and par one by one",
                    {{"ZMAPINFO", "map MAP01 \"A\" { par = 5 }\nmap MAP01 \"B\" {}"}},
                    "MAP01 \"B\" 5\n"},
        DialectCase{"a par that is no number is read past",
                    {{"ZMAPINFO", "map MAP01 \"A\" { par = 5x par = \"6\" par 7 }"}},
                    "MAP01 \"A\" -\n"},
        DialectCase{"escapes in strings, a word as a name, a lump name in any case",
                    {{"ZMAPINFO", "map map01 \"Say \\\"hi\\\" \\\\ \\n\"\nmap Map02 Bare"}},
                    "MAP01 \"Say \"hi\" \\ \\n\" -\nMAP02 \"Bare\" -\n"},
        DialectCase{
            "a map of any name", {{"ZMAPINFO", "map start \"The start\" { par = 1 }"}}, "START \"The start\" 1\n"},
        DialectCase{
            "a lookup, answered by the LANGUAGE strings joined",
            {{"ZMAPINFO", "map MAP01 lookup \"HUSTR_1\" { par = 10 }\nmap MAP02 \"$key2\""},
             {"LANGUAGE", "[enu default]\n// comment\nHUSTR_1 = \"Entry\" \"way\";\n/* block */ KEY2 = \"Two\"\n;"}},
            "MAP01 \"Entryway\" 10\nMAP02 \"Two\" -\n"},
        DialectCase{"a lookup no LANGUAGE lump holds names nothing",
                    {{"ZMAPINFO", "map MAP01 lookup \"NOWHERE\" { par = 10 }"},
                     {"LANGUAGE", "[enu]\nELSEWHERE = \"x\";\n[fr]\nNOWHERE = \"Nulle part\";"}},
                    "MAP01 - 10\n"},
        DialectCase{
            "[enu] answers before [default], whatever the order",
            {{"ZMAPINFO", "map MAP01 lookup K1\nmap MAP02 lookup K2\nmap MAP03 lookup K3"},
             {"LANGUAGE", "[enu]\nK1 = \"English\";\n[default]\nK1 = \"Default\";\nK2 = \"Default two\";"},
             {"LANGUAGE", "[default]\nK1 = \"Later default\";\nK3 = \"Default three\";\n[enu]\nK3 = \"Three\";"}},
            "MAP01 \"English\" -\nMAP02 \"Default two\" -\nMAP03 \"Three\" -\n"},
        DialectCase{"among definitions of one rank the last wins; a missing ; ends at the next key",
                    {{"ZMAPINFO", "map MAP01 lookup K1\nmap MAP02 lookup K2"},
                     {"LANGUAGE", "[enu]\nK1 = \"First\"\nK2 = \"Two\";"},
                     {"LANGUAGE", "[enu]\n$ifgame(doom) K1 = \"Second\";"}},
                    "MAP01 \"Second\" -\nMAP02 \"Two\" -\n"}),
    kCaseName);

// An unquoted value loses the blanks at its ends but keeps those inside, hence "The  Name" with
// two. Quotes protect the outer blanks as well, and an open quote runs to the end of the text. The
// section [map02] matches MAP02, so the case of a map's name doesn't matter.
INSTANTIATE_TEST_SUITE_P(
    Emapinfo, DialectTest,
    testing::Values(
        DialectCase{"a section's levelname and partime",
                    {{"EMAPINFO", "[MAP01]\nlevelname = Entryway\npartime = 30\n"}},
                    "MAP01 \"Entryway\" 30\n"},
        DialectCase{
            "comments, keys in any case, blanks around the value, CR LF",
            {{"EMAPINFO",
              "# comment\n; comment\n// comment\n[map02]\r\n  LevelName   =   The  Name   \r\n  music = x\r\n"}},
            "MAP02 \"The  Name\" -\n"},
        DialectCase{"a quoted value keeps its blanks; what follows the quote goes",
                    {{"EMAPINFO", "[MAP01]\nlevelname = \"  Spaced \" trailing\n[MAP02]\nlevelname = \"open"}},
                    "MAP01 \"  Spaced \" -\nMAP02 \"open\" -\n"},
        DialectCase{"keys before any section and unreadable lines name nothing",
                    {{"EMAPINFO", "levelname = Nowhere\n[MAP01\nno equals here\n[MAP03]\npartime = soon\n"}},
                    ""},
        DialectCase{"the last line without a line end counts; a later line overrides",
                    {{"EMAPINFO", "[E1M1]\nlevelname = First\nlevelname = Second"}},
                    "E1M1 \"Second\" -\n"}),
    kCaseName);

// The kinds in order of precedence, name and par apart, and the sources
// that gave them in reading order.
struct PrecedenceCase {
    const char* what;
    Lumps lumps;
    // Each text becomes a patch named after its place, so the first shows up among the sources as
    // "file PATCH0.DEH".
    std::vector<std::string> outside;  // texts of outside patches
    std::string names;
    // One line per source: kind, name and, for a lump, its number in the directory. A source whose
    // every value lost to another is left out, so this text also shows which lumps had no effect.
    std::string sources;
};

std::ostream& operator<<(std::ostream& out, const PrecedenceCase& c) { return out << c.what; }

class PrecedenceTest : public testing::TestWithParam<PrecedenceCase> {};

// Checks names and sources together, since the right names could also come about while a useless
// source is listed or a useful one is missing.
TEST_P(PrecedenceTest, TheFirstKindWinsAndTheSourcesAreListed) {
    std::vector<wad::OutsidePatch> outside;
    // The patches keep the order of the case, which matters because a later patch overrides an
    // earlier one.
    for (size_t i = 0; i < GetParam().outside.size(); ++i)
        outside.push_back(outsidePatch("PATCH" + std::to_string(i) + ".DEH", GetParam().outside[i], 3));
    const NamesRead read = readNames(wadOf(GetParam().lumps), outside);
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(namesText(read.names), GetParam().names);
    EXPECT_EQ(sourcesText(read.names), GetParam().sources);
}

// In the first case MAP01 takes its name U1 from UMAPINFO but par 11 from ZMAPINFO, as UMAPINFO
// gives no par. MAPINFO's M1 loses and its lump isn't listed; MAP02 falls through to EMAPINFO and
// MAP03 to DEHACKED with par 33. The lines follow precedence, so the lump numbers run 4, 3, 1, 0.
// In the case of three DEHACKED lumps the first stays listed though its name is overridden,
// because its par 10 still stands.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrecedenceTest,
    testing::Values(
        PrecedenceCase{"UMAPINFO, ZMAPINFO, MAPINFO, EMAPINFO, DEHACKED, whatever the directory order",
                       {{"DEHACKED", "[STRINGS]\nHUSTR_1 = D1\nHUSTR_2 = D2\nHUSTR_3 = D3\n[PARS]\npar 3 33\n"},
                        {"EMAPINFO", "[MAP01]\nlevelname = E1\n[MAP02]\nlevelname = E2\n"},
                        {"MAPINFO", "map MAP01 \"M1\"\n"},
                        {"ZMAPINFO", "map MAP01 \"Z1\" { par = 11 }\n"},
                        {"UMAPINFO", "MAP MAP01 { levelname = \"U1\" }\n"}},
                       {},
                       "MAP01 \"MAP01: U1\" 11\nMAP02 \"E2\" -\nMAP03 \"D3\" 33\n",
                       "lump UMAPINFO 4\nlump ZMAPINFO 3\nlump EMAPINFO 1\nlump DEHACKED 0\n"},
        PrecedenceCase{"a lookup that nothing answers lets the DEHACKED strings name the map",
                       {{"ZMAPINFO", "map MAP03 lookup \"HUSTR_3\" {}\n"}, {"DEHACKED", "[STRINGS]\nHUSTR_3 = D3\n"}},
                       {},
                       "MAP03 \"D3\" -\n",
                       "lump DEHACKED 1\n"},
        PrecedenceCase{"a LANGUAGE lump that answers follows the lookup's source",
                       {{"LANGUAGE", "[enu]\nK = \"From language\";\nUNUSED = \"x\";"},
                        {"LANGUAGE", "[enu]\nOTHER = \"Not asked\";"},
                        {"MAPINFO", "map MAP01 \"M1\" { par = 9 }\nmap MAP02 \"$K\"\n"},
                        {"DEHACKED", "[PARS]\npar 2 22\n"}},
                       {},
                       "MAP01 \"M1\" 9\nMAP02 \"From language\" 22\n",
                       "lump MAPINFO 2\nlump LANGUAGE 0\nlump DEHACKED 3\n"},
        PrecedenceCase{"later lumps of a kind override, and only the sources that gave something are listed",
                       {{"DEHACKED", "[STRINGS]\nHUSTR_1 = First\n[PARS]\npar 1 10\n"},
                        {"DEHACKED", "[STRINGS]\nHUSTR_1 = Second\nHUSTR_31 = Lacking\n"},
                        {"DEHACKED", "[STRINGS]\nHUSTR_33 = Lacking\n"}},
                       {},
                       "MAP01 \"Second\" 10\n",
                       "lump DEHACKED 0\nlump DEHACKED 1\n"},
        PrecedenceCase{"the outside patches come last, in order",
                       {{"DEHACKED", "[STRINGS]\nHUSTR_1 = Own\nHUSTR_2 = Own two\n"}},
                       {"[STRINGS]\nHUSTR_1 = Outside\n", "[PARS]\npar 2 5\n", "[STRINGS]\nHUSTR_3 = Nothing new\n"},
                       "MAP01 \"Outside\" -\nMAP02 \"Own two\" 5\nMAP03 \"Nothing new\" -\n",
                       "lump DEHACKED 0\nfile PATCH0.DEH\nfile PATCH1.DEH\nfile PATCH2.DEH\n"},
        PrecedenceCase{"HUSTR wins across patches over a later PHUSTR",
                       {{"DEHACKED", "[STRINGS]\nHUSTR_1 = Doom two\n"}},
                       {"[STRINGS]\nPHUSTR_1 = Plutonia\n"},
                       "MAP01 \"Doom two\" -\n",
                       "lump DEHACKED 0\n"}),
    [](const testing::TestParamInfo<PrecedenceCase>& info) { return "Case" + std::to_string(info.index); });

// MAP01 needs three sources: ZMAPINFO for the lookup, LANGUAGE for the answer and DEHACKED for the
// par. MAP02 needs DEHACKED alone.
TEST(MapNameSources, EachMapListsItsOwnSources) {
    const NamesRead read = readNames(wadOf({{"ZMAPINFO", "map MAP01 lookup K {}\n"},
                                            {"LANGUAGE", "[enu]\nK = \"Looked up\";"},
                                            {"DEHACKED", "[STRINGS]\nHUSTR_2 = Two\n[PARS]\npar 1 3\n"}}));
    // The numbers checked below have a meaning only against this list, so the test stops if it
    // differs. In this WAD a source's place in the list and its lump number agree.
    ASSERT_EQ(sourcesText(read.names), "lump ZMAPINFO 0\nlump LANGUAGE 1\nlump DEHACKED 2\n");
    EXPECT_EQ(read.names.find("MAP01")->sources, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(read.names.find("MAP02")->sources, (std::vector<size_t>{2}));
}

// A PK3's root entries count as lumps of their name without extension, in
// central-directory order, and so do the lumps of its root WADs; its maps
// are those of maps/ and of the root WADs.
TEST(MapNamesInPk3, RootEntriesAndRootWadLumpsAreSources) {
    const Bytes map = WadBuilder().marker("MAP01").lump("THINGS", thingsLump({{0, 0, 0, 1, 7}})).build();
    // The patch in this WAD gives a par to MAP01, which lies in another WAD under maps/. The
    // expected par 40 shows that a root WAD's lumps apply to the maps of the whole PK3 and not
    // just to their own.
    const Bytes inner = WadBuilder()
                            .lump("DEHACKED", text("[STRINGS]\nHUSTR_2 = From the root WAD\n[PARS]\npar 1 40\n"))
                            .marker("MAP02")
                            .lump("THINGS", thingsLump({{0, 0, 0, 1, 7}}))
                            .build();
    // The names mix cases and extensions on purpose: zmapinfo.lmp and Language.enu must count as
    // ZMAPINFO and LANGUAGE. The entry in sub/ must not count; as a UMAPINFO it would outrank the
    // rest and name the map "MAP01: Not at the root".
    const Bytes pk3 = ZipBuilder()
                          .entry("maps/map01.wad", map)
                          .entry("zmapinfo.lmp", text("map MAP01 lookup K\nmap MAP09 \"Not held\""))
                          .entry("Language.enu", text("[enu]\nK = \"Looked up\";"))
                          .entry("maps.wad", inner)
                          .entry("sub/umapinfo.txt", text("MAP MAP01 { levelname = \"Not at the root\" }"))
                          .build();
    const NamesRead read = readNames(pk3);
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(read.maps, (std::vector<std::string>{"MAP01", "MAP02"}));
    EXPECT_EQ(namesText(read.names), "MAP01 \"Looked up\" 40\nMAP02 \"From the root WAD\" -\n");
    // An entry is listed under its full name as written in the archive, a lump of a root WAD with
    // its number in that WAD and the WAD's name after it.
    EXPECT_EQ(sourcesText(read.names), "entry zmapinfo.lmp\nentry Language.enu\nlump DEHACKED 0 (maps.wad)\n");
}

TEST(MapNamesInPk3, ASourceInADamagedEntryIsPassedOver) {
    const Bytes map = WadBuilder().marker("MAP01").lump("THINGS", thingsLump({{0, 0, 0, 1, 7}})).build();
    // The damaged entry is of the kind that ranks first, so if its text were used the name would
    // be "MAP01: Damaged". Passing it over lets DEHACKED name the map.
    const Bytes pk3 = ZipBuilder()
                          .entry("maps/map01.wad", map)
                          .entry(ZipEntry{"umapinfo.txt", text("MAP MAP01 { levelname = \"Damaged\" }"), 0, 0, 0x1234u})
                          .entry("dehacked.deh", text("[STRINGS]\nHUSTR_1 = Intact\n"))
                          .build();
    const NamesRead read = readNames(pk3);
    // Unlike a source that runs past the end of its file, a damaged entry must not end the reading
    // as a failure.
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(namesText(read.names), "MAP01 \"Intact\" -\n");
    EXPECT_EQ(sourcesText(read.names), "entry dehacked.deh\n");
}

// The maps the directory pass names: ExMy and MAPxx markers, and any
// other name right before THINGS or TEXTMAP, under either rule.
TEST(MapNamesDirectoryPass, KnowsTheMapsTheWalkFinds) {
    const Bytes things = thingsLump({{0, 0, 0, 1, 7}});
    // The directory sets each rule beside its near miss: THINGS with nothing before it, MAP07
    // known by its form alone though no lumps follow, START and UDMFMAP known by the lump after
    // them, and a LINEDEFS before THINGS that must not become a map.
    const Bytes wad = WadBuilder()
                          .lump("THINGS", things)  // no marker before it
                          .marker("E1M1")
                          .lump("THINGS", things)
                          .marker("MAP07")  // a marker with no lumps
                          .marker("START")
                          .lump("THINGS", things)
                          .marker("UDMFMAP")
                          .lump("TEXTMAP", text("namespace=\"doom\";"))
                          .lump("ENDMAP")
                          .lump("LINEDEFS")
                          .lump("THINGS", things)  // after a map lump: no map
                          .marker("E1M1")
                          .lump("THINGS", things)
                          .build();
    // E1M1 stands twice in the directory but must be listed once.
    EXPECT_EQ(readNames(wad).maps, (std::vector<std::string>{"E1M1", "MAP07", "START", "UDMFMAP"}));
}

// A source whose bytes run past the end of the file fails at a site of its
// own; so does one whose size is negative.
TEST(MapNamesFailure, ASourcePastTheEndOfTheFileFails) {
    // Each kind gets a WAD of its own, so a check that one of the readers left out can't hide
    // behind the failure of another.
    for (const char* name : {"UMAPINFO", "ZMAPINFO", "MAPINFO", "EMAPINFO", "DEHACKED"}) {
        // The directory claims 1000 bytes for a lump that holds one, while the whole file is far
        // shorter: a header of 12 bytes, the one byte of text and two directory entries of 16.
        Bytes wad = WadBuilder().lump(name, text("x")).size(1000).marker("MAP01").build();
        EXPECT_EQ(readNames(wad).failure, "100 at 00010008") << name;
        // A negative size must give the same failure and not pass for an empty lump.
        wad = WadBuilder().lump(name, text("x")).size(-1).marker("MAP01").build();
        EXPECT_EQ(readNames(wad).failure, "100 at 00010008") << name;
    }
    // A LANGUAGE lump is read once a lookup asks for it.
    const Bytes wad = WadBuilder()
                          .lump("ZMAPINFO", text("map MAP01 lookup K"))
                          .lump("LANGUAGE", text("x"))
                          .size(1000)
                          .marker("MAP01")
                          .build();
    EXPECT_EQ(readNames(wad).failure, "100 at 00010008");
    // A lump of a PK3's root WAD that runs past the end of that WAD.
    for (const uint16_t method : {0, 8}) {
        // The claimed 5000 bytes reach past the end of this inner WAD, which is the limit that
        // counts for its lumps, not the end of the PK3.
        const Bytes inner = WadBuilder().lump("DEHACKED", text("[STRINGS]")).size(5000).marker("MAP01").build();
        // ZIP method 0 stores the WAD as it is and 8 deflates it. The failure must be the same
        // whether or not the WAD has to be inflated first.
        EXPECT_EQ(readNames(ZipBuilder().entry("maps.wad", inner, method).build()).failure, "100 at 00010008")
            << method;
    }
}

// Every reader, fed its text in pieces of every size, keeps what it keeps
// of the text whole.
struct PiecesCase {
    // Picks the reader directly; no WAD and no directory pass take part here.
    Dialect dialect;
    std::string text;
};

class ReaderPiecesTest : public testing::TestWithParam<PiecesCase> {};

// Compares each reader with itself, not with a fixed text, so it proves that the cuts don't matter
// but not that the result is right. That is for the cases above.
TEST_P(ReaderPiecesTest, PiecesOfEverySizeGiveTheSameNames) {
    // The strings a lookup may ask for. The Language text defines all three, and K a second time
    // under [fr].
    const std::set<std::string, std::less<>> keys = {"K", "K2", "HUSTR_1"};
    // With no sizes given the text goes in as one piece, which is the result the others are
    // measured by.
    const std::string whole = readDialect(GetParam().dialect, GetParam().text, kMaps, {}, keys);
    // If the reader kept nothing, every comparison below would hold between empty texts and prove
    // nothing.
    ASSERT_NE(whole, "");
    // Pieces of 1 cut every token at every place. The texts are all longer than 48 characters, so
    // even the largest size makes at least one cut.
    for (size_t piece = 1; piece <= 48; ++piece) {
        const size_t sizes[] = {piece};
        // Stops at the first size that differs and names it, as the sizes after it would mostly
        // repeat the same fault.
        ASSERT_EQ(readDialect(GetParam().dialect, GetParam().text, kMaps, sizes, keys), whole) << "pieces of " << piece;
    }
    // pieces of changing sizes
    const size_t sizes[] = {1, 7, 2, 13, 3, 1, 1, 29};
    // Here long and short pieces alternate, with the first cuts after 1, 8, 10, 23, 26, 27, 28 and
    // 57 characters. A reader that carries a token over from a long piece into several of one
    // character is tried this way, which equal pieces can't do.
    EXPECT_EQ(readDialect(GetParam().dialect, GetParam().text, kMaps, sizes, keys), whole);
}

// The texts are full of things a cut can split: comment marks, escapes, CR LF, continued lines,
// and a string or comment left open at the end. The "}" inside a string must not close the
// cluster's block. In the Dehacked text "Text 3 4" announces 3 + 4 = 7 raw characters, abcdefg,
// and [STRINGS] follows them on the same line, so the count has to survive from piece to piece.
INSTANTIATE_TEST_SUITE_P(
    Readers, ReaderPiecesTest,
    testing::Values(
        PiecesCase{Dialect::Umapinfo,
                   "// c\nMAP MAP01 /* x */ { levelname = \"Entry\\\"way\" label = clear partime = 30 }\nMAP map02 {\n"
                   "label = \"L\"\nlevelname = Word\n}\nMAP MAP03 { levelname = \"open"},
        PiecesCase{Dialect::Zmapinfo,
                   "map MAP01 \"A\" { par = 5 } // c\ncluster 5 { x = \"}\" }\nmap MAP02 lookup \"K\"\nmap 3 "
                   "\"$K2\" /* c */ {par=7}\nmap START \"S\"\npar 9\nepisode MAP01\npar 1\n"},
        PiecesCase{Dialect::Mapinfo, "map MAP01 \"Old\"\npar 45\nmap MAP02 \"New\" { par = 3 }\nmap E1M1 Word"},
        PiecesCase{Dialect::Emapinfo,
                   "# c\n[MAP01]\r\n levelname =  Entry way  \r\npartime=30\n[MAP02]\nlevelname = \"q \" x\n// c"},
        PiecesCase{Dialect::Dehacked,
                   "Text 3 4\nabcdefg[STRINGS]\nHUSTR_1 = a \\\n  b\\\\\n# c\n c  \nPHUSTR_2 = P\n[PARS]\npar 1 1 "
                   "30\npar 2 0x10 # c\n"},
        PiecesCase{Dialect::Language,
                   "[enu default]\n// c\nK = \"a\" \"b\";\n/* c */ K2 = \"c\"\nHUSTR_1 = \"d\";\n[fr]\nK = \"e\";"}),
    [](const testing::TestParamInfo<PiecesCase>& info) { return "Dialect" + std::to_string(info.index); });

// freedm, when installed: its ZMAPINFO looks up HUSTR_30, which no
// LANGUAGE lump holds, so its DEHACKED lump names MAP30 as every other map;
// it sets every par to 0.
TEST(FreedmNames, ItsDehackedNamesTheMapsItsZmapinfoLooksUpInVain) {
    const std::string path = "/usr/share/games/doom/freedm.wad";
    // Skips instead of failing, so the suite also passes on machines without the game data.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    const std::unique_ptr<wad::FileSystem> fs = wad::makePlatformFileSystem();
    const NamesRead read = readNames(*fs, path);
    ASSERT_EQ(read.failure, "");
    // The per-map checks below mean little if maps are missing, so the count comes first and ends
    // the test when it differs.
    ASSERT_EQ(read.names.maps.size(), 32u);
    EXPECT_EQ(*read.names.find("MAP01")->name, "DM01: Tech Test");
    EXPECT_EQ(*read.names.find("MAP30")->name, "DM30: Last Man Standing");
    for (const auto& [map, title] : read.names.maps) EXPECT_EQ(title.par, 0) << map;
    // ZMAPINFO is absent because its lookup gave nothing. The number is the lump's place in the
    // installed WAD's directory, so a freedm whose directory is laid out otherwise needs another
    // number here.
    EXPECT_EQ(sourcesText(read.names), "lump DEHACKED 357\n");
}

}  // namespace
