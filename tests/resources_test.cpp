// The resources found by name before the maps are walked: DEHACKED,
// MAPINFO and the other lumps a port reads besides the maps, in a WAD, at a
// PK3's root and inside a PK3's root WADs, and their bytes read back.
#include "map/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "map/DirectoryWalker.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/WadBuilder.h"
#include "testkit/ZipBuilder.h"

using namespace wadtest;
using wad::ResourceKind;

namespace {

// A resource as the tests compare it: where it was found and its bytes
// ("<damaged>" when they cannot be read intact).
struct Found {
    ResourceKind kind;
    std::string name;
    std::string entry;  // the PK3 entry, or ""
    std::string lump;   // the lump's name, or "" for an entry of its own
    std::string bytes;

    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << static_cast<int>(f.kind) << " " << f.name << " [" << f.entry << "] [" << f.lump << "] " << f.bytes;
}

// The walk's events in order, with the resources read back as they come.
class Recorder final : public wad::WalkEvents {
public:
    std::vector<std::string> events;
    std::vector<Found> found;

    void notWad() override { events.push_back("not a WAD"); }
    void wadIdentified() override {}
    void lumpCountRead(int32_t) override {}
    void mapMarker(const std::string& map) override { events.push_back("marker " + map); }
    void map(wad::WadFile&, const wad::MapDescription& map) override { events.push_back("map " + map.name); }
    void entrySkipped(const std::string& entry, const std::string&) override { events.push_back("skipped " + entry); }
    void entryDamaged(const std::string& entry) override { events.push_back("damaged " + entry); }
    void resourcesFound(const wad::Resources& resources) override {
        events.push_back("resources");
        for (const wad::Resource& r : resources.found()) {
            const std::optional<std::vector<uint8_t>> bytes = resources.read(r);
            found.push_back(Found{r.kind, r.name, r.entry ? r.entry->storedName : "",
                                  r.lump ? wad::mapNameOf(r.lump->name) : "",
                                  bytes ? std::string(bytes->begin(), bytes->end()) : "<damaged>"});
        }
    }
};

struct Walked {
    Recorder recorder;
    std::string failure;  // "100 at 00010005" when the walk failed
};

Walked walk(const Bytes& file, bool findResources = true) {
    MemoryFileSystem fs;
    fs.addFile("t.wad", file);
    Walked w;
    try {
        wad::DirectoryWalker(fs).run("t.wad", wad::makeLumpName("THINGS"), w.recorder,
                                     wad::WalkOptions{wad::MarkerRule::Classic, findResources});
    } catch (const wad::RuntimeError& error) {
        w.failure = std::to_string(error.errorNumber()) + " at " + std::to_string(static_cast<uint32_t>(error.site()));
    }
    return w;
}

Bytes things(int count) { return thingsLump(std::vector<Thing>(static_cast<size_t>(count), Thing{0, 0, 0, 3001, 7})); }

Bytes oneMapWad(const std::string& marker) { return WadBuilder().marker(marker).lump("THINGS", things(1)).build(); }

// The events of a walk without the resources' own.
std::vector<std::string> withoutResources(std::vector<std::string> events) {
    std::erase(events, "resources");
    return events;
}

TEST(Resources, LumpsAfterTheMapsAreFoundBeforeTheFirstMap) {
    const Bytes wad = WadBuilder()
                          .marker("MAP01")
                          .lump("THINGS", things(1))
                          .marker("MAP02")
                          .lump("THINGS", things(2))
                          .lump("DEHACKED", textLump("Patch File for DeHackEd v3.0"))
                          .lump("MAPINFO", textLump("map MAP01 \"Entryway\""))
                          .lump("UMAPINFO", textLump("MAP MAP02 { levelname = \"Two\" }"))
                          .lump("LANGUAGE", textLump("[enu default]"))
                          .lump("PLAYPAL", Bytes(12, 1))
                          .build();
    const Walked w = walk(wad);
    EXPECT_EQ(w.failure, "");
    EXPECT_EQ(w.recorder.events,
              (std::vector<std::string>{"resources", "marker MAP01", "map MAP01", "marker MAP02", "map MAP02"}));
    EXPECT_EQ(w.recorder.found,
              (std::vector<Found>{
                  {ResourceKind::Dehacked, "DEHACKED", "", "DEHACKED", "Patch File for DeHackEd v3.0"},
                  {ResourceKind::Mapinfo, "MAPINFO", "", "MAPINFO", "map MAP01 \"Entryway\""},
                  {ResourceKind::Umapinfo, "UMAPINFO", "", "UMAPINFO", "MAP MAP02 { levelname = \"Two\" }"},
                  {ResourceKind::Language, "LANGUAGE", "", "LANGUAGE", "[enu default]"},
              }));
    // Not asked for: no pass, no event, the same walk.
    const Walked plain = walk(wad, false);
    EXPECT_EQ(plain.recorder.events, withoutResources(w.recorder.events));
}

TEST(Resources, NoneFound) {
    const Walked w = walk(WadBuilder().marker("MAP01").lump("THINGS", things(1)).lump("DEHACKE").build());
    EXPECT_EQ(w.recorder.events, (std::vector<std::string>{"resources", "marker MAP01", "map MAP01"}));
    EXPECT_TRUE(w.recorder.found.empty());
    const Walked pk3 = walk(ZipBuilder().entry("maps/map01.wad", oneMapWad("MAP01")).build());
    EXPECT_EQ(pk3.recorder.events, (std::vector<std::string>{"resources", "marker MAP01", "map MAP01"}));
    EXPECT_TRUE(pk3.recorder.found.empty());
}

// The root entries of those names with any extension, in any case, and
// those lumps inside the root WADs, stored or deflated; nothing deeper.
TEST(Resources, InAnArchive) {
    const Bytes inner = WadBuilder()
                            .marker("MAP01")
                            .lump("THINGS", things(1))
                            .lump("ZMAPINFO", textLump("map MAP01 lookup HUSTR_1"))
                            .lump("dehacked", textLump("Thing 1"))
                            .build();
    const Bytes mapWithLump =
        WadBuilder().marker("MAP02").lump("THINGS", things(1)).lump("MAPINFO", textLump("x")).build();
    for (const uint16_t method : {uint16_t{0}, uint16_t{8}}) {
        SCOPED_TRACE(method == 0 ? "stored" : "deflated");
        const Bytes pk3 = ZipBuilder()
                              .entry("MyMod/", {}, 0)
                              .entry("MyMod/maps/map02.wad", mapWithLump, method)
                              .entry("MyMod/episode.wad", inner, method)
                              .entry("MyMod/DeHackEd.Txt", textLump("Patch File"), method)
                              .entry("MyMod/mapinfo.lmp", textLump("map MAP02 \"Two\""), method)
                              .entry("MyMod/sub/language.txt", textLump("no"), method)
                              .entry("MyMod/dehacked/", {}, 0)
                              .entry("MyMod/gameinfo", textLump("IWAD = \"doom2.wad\""), method)
                              .build();
        const Walked w = walk(pk3);
        EXPECT_EQ(w.failure, "");
        EXPECT_EQ(w.recorder.events,
                  (std::vector<std::string>{"resources", "marker MAP02", "map MAP02", "marker MAP01", "map MAP01"}));
        EXPECT_EQ(w.recorder.found,
                  (std::vector<Found>{
                      {ResourceKind::Zmapinfo, "ZMAPINFO", "MyMod/episode.wad", "ZMAPINFO", "map MAP01 lookup HUSTR_1"},
                      {ResourceKind::Dehacked, "dehacked", "MyMod/episode.wad", "dehacked", "Thing 1"},
                      {ResourceKind::Dehacked, "MyMod/DeHackEd.Txt", "MyMod/DeHackEd.Txt", "", "Patch File"},
                      {ResourceKind::Mapinfo, "MyMod/mapinfo.lmp", "MyMod/mapinfo.lmp", "", "map MAP02 \"Two\""},
                      {ResourceKind::Gameinfo, "MyMod/gameinfo", "MyMod/gameinfo", "", "IWAD = \"doom2.wad\""},
                  }));
    }
}

struct NameCase {
    std::string entry;
    std::optional<ResourceKind> kind;
};

class ResourceNameTest : public testing::TestWithParam<NameCase> {};

// A PK3's root entry by its name before the last dot (without its
// extension), and the same name as a WAD's lump, in any case.
TEST_P(ResourceNameTest, IsFoundByItsNameInAnyCase) {
    const NameCase& c = GetParam();
    const Walked pk3 =
        walk(ZipBuilder().entry(c.entry, textLump("text")).entry("maps/map01.wad", oneMapWad("MAP01")).build());
    ASSERT_EQ(pk3.recorder.found.size(), c.kind ? 1u : 0u);
    if (c.kind) {
        EXPECT_EQ(pk3.recorder.found[0], (Found{*c.kind, c.entry, c.entry, "", "text"}));
    }
    const std::string stem = c.entry.substr(0, c.entry.rfind('.'));
    if (stem.size() > 8 || stem.find('/') != std::string::npos) return;
    const Walked wad = walk(WadBuilder().lump(stem, textLump("text")).marker("MAP01").lump("THINGS").build());
    ASSERT_EQ(wad.recorder.found.size(), c.kind ? 1u : 0u);
    if (c.kind) {
        EXPECT_EQ(wad.recorder.found[0], (Found{*c.kind, stem, "", stem, "text"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResourceNameTest,
    testing::Values(NameCase{"dehacked.txt", ResourceKind::Dehacked}, NameCase{"DEHACKED", ResourceKind::Dehacked},
                    NameCase{"DeHackEd.deh", ResourceKind::Dehacked}, NameCase{"mapinfo.lmp", ResourceKind::Mapinfo},
                    NameCase{"MapInfo.doom.txt", std::nullopt}, NameCase{"zmapinfo.v2.txt", std::nullopt},
                    NameCase{"dehacked.v2.deh", std::nullopt}, NameCase{"ZMAPINFO.txt", ResourceKind::Zmapinfo},
                    NameCase{"umapinfo.txt", ResourceKind::Umapinfo}, NameCase{"EMAPINFO", ResourceKind::Emapinfo},
                    NameCase{"language.enu", ResourceKind::Language}, NameCase{"GameInfo.txt", ResourceKind::Gameinfo},
                    NameCase{"dehacked2.txt", std::nullopt}, NameCase{"xmapinfo.txt", std::nullopt},
                    NameCase{"map_info.txt", std::nullopt}, NameCase{"decorate.txt", std::nullopt},
                    NameCase{"lumps/dehacked.txt", std::nullopt}, NameCase{".dehacked", std::nullopt}));

// A directory cut short ends the pass with what it found before the cut;
// the walk then reports what it reads and fails where it always did.
TEST(Resources, ADamagedDirectory) {
    WadBuilder builder;
    builder.lump("DEHACKED", textLump("early")).marker("MAP01").lump("THINGS", things(1)).marker("MAP02");
    builder.lump("THINGS", things(2)).lump("MAPINFO", textLump("late")).lumpCount(9);
    const Walked w = walk(builder.build());
    const Walked plain = walk(builder.build(), false);
    EXPECT_EQ(w.failure, "100 at " + std::to_string(static_cast<uint32_t>(wad::Site::WadDirectoryEntry)));
    EXPECT_EQ(w.failure, plain.failure);
    EXPECT_EQ(w.recorder.events.front(), "resources");
    EXPECT_EQ(withoutResources(w.recorder.events), plain.recorder.events);
    EXPECT_EQ(w.recorder.found, (std::vector<Found>{{ResourceKind::Dehacked, "DEHACKED", "", "DEHACKED", "early"},
                                                    {ResourceKind::Mapinfo, "MAPINFO", "", "MAPINFO", "late"}}));
}

// A root WAD whose directory runs past its entry gives what it holds
// before that; an entry whose CRC-32 does not match reads as damaged; and
// the walk reports as it does without the pass.
TEST(Resources, DamagedEntriesInAnArchive) {
    Bytes cut = WadBuilder().lump("LANGUAGE", textLump("[enu]")).lump("GAMEINFO", textLump("g")).build();
    cut.erase(cut.end() - 16, cut.end());  // the last directory entry
    ZipEntry badCrc{"dehacked.txt", textLump("Patch"), 8, 0, 0x12345678u};
    const Bytes pk3 =
        ZipBuilder().entry(badCrc).entry("cut.wad", cut, 0).entry("maps/map01.wad", oneMapWad("MAP01")).build();
    const Walked w = walk(pk3);
    const Walked plain = walk(pk3, false);
    EXPECT_EQ(w.failure, plain.failure);
    EXPECT_EQ(withoutResources(w.recorder.events), plain.recorder.events);
    EXPECT_EQ(w.recorder.found,
              (std::vector<Found>{{ResourceKind::Dehacked, "dehacked.txt", "dehacked.txt", "", "<damaged>"},
                                  {ResourceKind::Language, "LANGUAGE", "cut.wad", "LANGUAGE", "[enu]"}}));
}

// A central directory damaged past its first batch of entries: the walk
// reports the maps of that batch before it fails, with the pass as without.
TEST(Resources, ACentralDirectoryDamagedPastTheFirstBatch) {
    ZipBuilder builder;
    builder.entry("maps/map01.wad", oneMapWad("MAP01")).entry("mapinfo.txt", textLump("map MAP01 \"One\""));
    for (int i = 0; i < 70; ++i) builder.entry("sounds/s" + std::to_string(i) + ".ogg", Bytes(2, 1), 0);
    Bytes pk3 = builder.build();
    // The signature of the 67th central directory entry.
    const Bytes signature = {'P', 'K', 1, 2};
    auto at = pk3.begin();
    for (int n = 0; n < 67; ++n) at = std::search(at + (n > 0 ? 1 : 0), pk3.end(), signature.begin(), signature.end());
    ASSERT_NE(at, pk3.end());
    at[3] = 9;
    const Walked w = walk(pk3);
    const Walked plain = walk(pk3, false);
    EXPECT_EQ(plain.failure, "100 at " + std::to_string(static_cast<uint32_t>(wad::zip::kCentralDirectory)));
    EXPECT_EQ(w.failure, plain.failure);
    EXPECT_EQ(plain.recorder.events, (std::vector<std::string>{"marker MAP01", "map MAP01"}));
    EXPECT_EQ(withoutResources(w.recorder.events), plain.recorder.events);
    EXPECT_EQ(w.recorder.found,
              (std::vector<Found>{{ResourceKind::Mapinfo, "mapinfo.txt", "mapinfo.txt", "", "map MAP01 \"One\""}}));
}

}  // namespace
