// The WAD access library: map markers, the directory walk, the buffered
// file and the checked output.
#include <gtest/gtest.h>

#include "container/WadFormat.h"
#include "frame/ReportOutput.h"
#include "frame/WalkLines.h"
#include "map/DirectoryWalker.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/TestText.h"
#include "testkit/WadBuilder.h"

using namespace wadtest;

namespace {

// A place of failure of a program's own, as korva's THINGS records have.
constexpr wad::Site kTestSite = wad::programSite(0x0003, 0x0001);

// One table row. The expected mapName is compared only when marker is true, so the rejected names
// leave it empty.
struct MarkerCase {
    std::string name;  // 8 bytes, NULs included
    bool marker;
    std::string mapName;
};

class MapMarkerTest : public testing::TestWithParam<MarkerCase> {};

// Copies the row's eight characters byte by byte, so that bytes behind a NUL reach isMapMarker
// too. mapNameOf is asked only about names that are markers.
TEST_P(MapMarkerTest, RecognisesBothFormsOnly) {
    const MarkerCase& c = GetParam();
    wad::LumpName name{};
    for (size_t i = 0; i < 8; ++i) name[i] = static_cast<uint8_t>(c.name[i]);
    EXPECT_EQ(wad::isMapMarker(name), c.marker);
    if (c.marker) {
        EXPECT_EQ(wad::mapNameOf(name), c.mapName);
    }
}

// Each name is built with an explicit length of 8: from the literal alone the string would end at
// its first NUL, and the test indexes all eight characters. The letters behind E, M and MAP need
// not be digits, as EXMY and MAPAB show. In "E\0M" the marker is recognised by its first and third
// byte, while the map's name ends at the first NUL and is just "E".
INSTANTIATE_TEST_SUITE_P(
    Names, MapMarkerTest,
    testing::Values(
        MarkerCase{std::string("E1M1\0\0\0\0", 8), true, "E1M1"},
        MarkerCase{std::string("MAP01\0\0\0", 8), true, "MAP01"},
        MarkerCase{std::string("E2M9\0\0\0\0", 8), true, "E2M9"},
        MarkerCase{std::string("EXMY\0\0\0\0", 8), true, "EXMY"},
        MarkerCase{std::string("MAP\0\0\0\0\0", 8), true, "MAP"},
        MarkerCase{std::string("E\0M\0\0\0\0\0", 8), true, "E"},
        MarkerCase{std::string("MAPAB\0\0\0", 8), true, "MAPAB"}, MarkerCase{std::string("E1M10\0\0\0", 8), false, ""},
        MarkerCase{std::string("MAPINFO\0", 8), false, ""}, MarkerCase{std::string("e1m1\0\0\0\0", 8), false, ""},
        MarkerCase{std::string("map01\0\0\0", 8), false, ""}, MarkerCase{std::string("MAP01X\0\0", 8), false, ""},
        MarkerCase{std::string("E1M1\0\0\0X", 8), false, ""},
        // A non-zero byte at each position after the NUL.
        MarkerCase{std::string("E1M1\0X\0\0", 8), false, ""}, MarkerCase{std::string("E1M1\0\0X\0", 8), false, ""},
        MarkerCase{std::string("E\0M\0X\0\0\0", 8), false, ""}, MarkerCase{std::string("MAP01\0X\0", 8), false, ""},
        MarkerCase{std::string("MAP01\0\0X", 8), false, ""}, MarkerCase{std::string("MAP\0\0X\0\0", 8), false, ""},
        MarkerCase{std::string("THINGS\0\0", 8), false, ""}));

// What the sink keeps of one handed-over map, for a test to look at when the walk is over.
// firstBytes stays empty for a lump of fewer than two bytes.
struct Call {
    std::string map;
    uint32_t filePos;
    int32_t size;
    std::string firstBytes;
    wad::MapFormat format = wad::MapFormat::Doom;
    wad::MapRun run;
};

// A sink that writes the walk's events as the programs' text does and
// records every handed-over map; it reads the first bytes of its lump, as
// real programs do.
class RecordingSink final : public wad::WalkEvents {
public:
    // The sink keeps references only, so the output and the list of calls must outlive it. Walk
    // sees to this: the list is its member, and the output is declared before the sink.
    RecordingSink(wad::ReportOutput& out, bool announce, std::vector<Call>& calls)
        : out_(out), announce_(announce), calls_(calls) {}
    // The upper-case name in these lines is the sink's own text. The walk is given "test.wad", so
    // expected lines do not depend on the path that was opened.
    void notWad() override { wad::writeNotWadLine(out_, "TEST.WAD"); }
    void wadIdentified() override { wad::writeWadFileLine(out_, "TEST.WAD"); }
    void lumpCountRead(int32_t lumpCount) override { wad::writeLumpCountLines(out_, lumpCount); }
    // Without announcements only the line is left out. The walk still moves on to the new map,
    // which the next call to map() shows by its name.
    void mapMarker(const std::string& map) override {
        if (announce_) wad::writeFoundMapLine(out_, map);
    }
    // Moves the file's position on purpose, as a real handler would, so the walk has to find its
    // own way back to the directory. The two bytes are copied into a string at once, so nothing
    // here depends on how long the view stays valid. A lump of size 0 or 1 is recorded without a
    // read, which would otherwise take bytes that are not its own.
    void map(wad::WadFile& file, const wad::MapDescription& map) override {
        std::string first;
        if (map.entry.size >= 2) {
            file.seek(map.entry.filePos);
            const uint8_t* b = file.view(2, kTestSite);
            first = std::string(b, b + 2);
        }
        calls_.push_back({map.name, map.entry.filePos, map.entry.size, first, map.format, map.run});
        out_.line("handled");
    }

private:
    wad::ReportOutput& out_;
    bool announce_;
    std::vector<Call>& calls_;
};

// Runs a walk over the bytes and records every handed-over map.
struct Walk {
    // Owned by the walk's record, so the console text can still be read after the constructor has
    // returned.
    MemoryFileSystem fs;
    std::vector<Call> calls;
    // Stays false when the run throws. A test tells a file that is no WAD from a failed read by
    // the error: 0 for the first, the error's number for the second.
    bool result = false;
    int error = 0;
    wad::Site site{};

    // The whole walk runs in the constructor, and tests then look only at the members. The default
    // for readChunk puts no limit on the size of a platform read; a small one forces many short
    // reads.
    explicit Walk(const Bytes& bytes, bool announce = true, std::string_view handled = "THINGS",
                  size_t readChunk = SIZE_MAX) {
        fs.addFile("test.wad", bytes);
        fs.limitReadChunk(readChunk);
        wad::ReportOutput out(fs);
        try {
            RecordingSink sink(out, announce, calls);
            // The result is assigned only if the run returns. After an exception the handler below
            // fills in the error and its site instead, and the maps handed over until then remain
            // in calls.
            result = wad::DirectoryWalker(fs).run("test.wad", wad::makeLumpName(handled), sink);
            out.finish();
        } catch (const wad::RuntimeError& e) {
            error = e.errorNumber();
            site = e.site();
            // Lines may still be in the output's buffer when the walk fails. Without this call a
            // test would miss those written before the failure.
            out.finish();
        }
    }
    std::vector<std::string> lines() const { return splitLines(fs.standardOutputText()); }
};

// A handed-over map as text: its format, then each lump of its run as
// NAME=size, in the order of the map lump group.  The fixtures give every
// lump a size of its own, so the size tells which entry the run holds.
std::string describe(const Call& call) {
    // The position of a name is the value of its MapLump, because the loop casts the index to that
    // type. A change to the enum's order or length must be made here as well, or sizes appear
    // under wrong names.
    static const char* const kNames[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS",
                                         "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
    std::string text(wad::formatName(call.format));
    // A lump that the run lacks gives null and is left out of the text. A map whose run holds none
    // of them is therefore described by its format alone, such as "udmf".
    for (size_t i = 0; i < wad::kMapLumpCount; ++i)
        if (const wad::DirectoryEntry* e = call.run.find(static_cast<wad::MapLump>(i)))
            text += std::string(" ") + kNames[i] + "=" + std::to_string(e->size);
    return text;
}

// One directory and what the walk should make of it. The maps are listed in the order of the
// calls, so a wrong order fails as much as a wrong run.
struct RunCase {
    std::string label;
    Bytes wad;
    std::string handled;
    std::vector<std::string> maps;  // describe() of each handed-over map
};

class MapRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(MapRunTest, HandsOverTheLumpsAroundTheHandledOne) {
    const RunCase& c = GetParam();
    // Whole reads, and reads of 40 bytes, which leave few entries in the
    // buffer and make the walk read the entries before a handled one again.
    for (const size_t chunk : {SIZE_MAX, size_t{40}}) {
        // A directory entry takes 16 bytes, so a read of 40 brings two entries and half of a
        // third. The maps handed over must not depend on where such a read ends.
        Walk walk(c.wad, false, c.handled, chunk);
        EXPECT_EQ(walk.error, 0);
        std::vector<std::string> maps;
        for (const Call& call : walk.calls) maps.push_back(describe(call));
        EXPECT_EQ(maps, c.maps) << "reads of " << chunk;
    }
}

// The content is all zeros because only the size matters to these cases: it serves as the entry's
// tag in the described text.
Bytes sized(size_t n) { return Bytes(n, 0); }

// A directory with many map lumps before a handled one: more than one
// block of the walk's backward reads.
Bytes longGroup() {
    // The 9000 SEGS entries alone take 144000 bytes of directory. Their sizes alternate between 2
    // and 3, starting with 2 and ending with 3, so the expected SEGS=2 holds only if the backward
    // search goes all the way to the first one and does not keep the nearest.
    WadBuilder b;
    b.marker("MAP01").lump("THINGS", sized(1));
    for (int i = 0; i < 9000; ++i) b.lump("SEGS", sized(2 + i % 2));
    return b.lump("VERTEXES", sized(4)).lump("SECTORS", sized(5)).lump("ENDMAP").build();
}

// The expected texts follow the order of describe(), not that of the directory: in
// theFirstEntryOfANameCounts, SECTORS=1 comes last although it is the first entry. That directory
// is a single run with two THINGS, so it gives two calls with the same lumps. A TEXTMAP is handed
// over although the handled name is THINGS, and it also cuts the run before it: the SECTORS behind
// it belongs to neither map.
INSTANTIATE_TEST_SUITE_P(
    Runs, MapRunTest,
    testing::Values(
        RunCase{"wholeDoomMap",
                WadBuilder()
                    .marker("MAP01")
                    .lump("THINGS", sized(1))
                    .lump("LINEDEFS", sized(2))
                    .lump("SIDEDEFS", sized(3))
                    .lump("VERTEXES", sized(4))
                    .lump("SEGS", sized(5))
                    .lump("SSECTORS", sized(6))
                    .lump("NODES", sized(7))
                    .lump("SECTORS", sized(8))
                    .lump("REJECT", sized(9))
                    .lump("BLOCKMAP", sized(10))
                    .lump("MAP02")
                    .build(),
                "THINGS",
                {"doom THINGS=1 LINEDEFS=2 SIDEDEFS=3 VERTEXES=4 SEGS=5 SSECTORS=6 NODES=7 SECTORS=8 REJECT=9 "
                 "BLOCKMAP=10"}},
        RunCase{"lumpsBeforeTheHandledOne",
                WadBuilder()
                    .marker("MAP01")
                    .lump("THINGS", sized(1))
                    .lump("LINEDEFS", sized(2))
                    .lump("SECTORS", sized(3))
                    .lump("BEHAVIOR", sized(4))
                    .lump("SCRIPTS", sized(5))
                    .lump("DEHACKED", sized(6))
                    .build(),
                "SECTORS",
                {"hexen THINGS=1 LINEDEFS=2 SECTORS=3 BEHAVIOR=4 SCRIPTS=5"}},
        RunCase{"theFirstEntryOfANameCounts",
                WadBuilder()
                    .lump("SECTORS", sized(1))
                    .lump("SECTORS", sized(2))
                    .lump("THINGS", sized(3))
                    .lump("VERTEXES", sized(4))
                    .lump("VERTEXES", sized(5))
                    .lump("THINGS", sized(6))
                    .build(),
                "THINGS",
                {"doom THINGS=3 VERTEXES=4 SECTORS=1", "doom THINGS=3 VERTEXES=4 SECTORS=1"}},
        // The format is that of the entries behind each handled lump, up to
        // a THINGS entry; both share their run.
        RunCase{"twoThingsInOneRun",
                WadBuilder()
                    .lump("THINGS", sized(1))
                    .lump("LINEDEFS", sized(2))
                    .lump("THINGS", sized(3))
                    .lump("BEHAVIOR", sized(4))
                    .build(),
                "THINGS",
                {"doom THINGS=1 LINEDEFS=2 BEHAVIOR=4", "hexen THINGS=1 LINEDEFS=2 BEHAVIOR=4"}},
        RunCase{"otherEntriesEndTheRun",
                WadBuilder()
                    .lump("SIDEDEFS", sized(1))
                    .lump("DEHACKED", sized(2))
                    .lump("THINGS", sized(3))
                    .lump("SECTORS", sized(4))
                    .marker("MAP01")
                    .lump("BEHAVIOR", sized(5))
                    .build(),
                "THINGS",
                {"doom THINGS=3 SECTORS=4"}},
        // A map's run ends at the next map's marker, before and after.
        RunCase{"eachMapItsOwnRun",
                WadBuilder()
                    .marker("MAP01")
                    .lump("THINGS", sized(1))
                    .lump("SECTORS", sized(2))
                    .marker("MAP02")
                    .lump("LINEDEFS", sized(3))
                    .lump("THINGS", sized(4))
                    .build(),
                "THINGS",
                {"doom THINGS=1 SECTORS=2", "doom THINGS=4 LINEDEFS=3"}},
        RunCase{"aTextmapIsARunOfItsOwn",
                WadBuilder()
                    .marker("MAP01")
                    .lump("THINGS", sized(1))
                    .lump("TEXTMAP", sized(2))
                    .lump("SECTORS", sized(3))
                    .lump("ENDMAP")
                    .build(),
                "THINGS",
                {"doom THINGS=1", "udmf"}},
        RunCase{"aLongGroup", longGroup(), "SECTORS", {"doom THINGS=1 VERTEXES=4 SEGS=2 SECTORS=5"}}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.label; });

// The walk reads no entry past the directory's count: 16 bytes behind the
// directory that look like a BEHAVIOR entry make no Hexen map.
TEST(DirectoryWalk, TheLookAheadStopsAtTheDirectorysCount) {
    // The builder writes three entries, but the header counts only two, MAP01 and THINGS. The
    // BEHAVIOR entry is there to be read, and nothing but the count keeps the look-ahead from it.
    Bytes wad = WadBuilder().marker("MAP01").lump("THINGS", sized(1)).lump("BEHAVIOR", sized(2)).lumpCount(2).build();
    Walk walk(wad);
    ASSERT_EQ(walk.calls.size(), 1u);
    EXPECT_EQ(describe(walk.calls[0]), "doom THINGS=1");
    // With the entry counted, the map is in Hexen format.
    Walk counted(WadBuilder().marker("MAP01").lump("THINGS", sized(1)).lump("BEHAVIOR", sized(2)).build());
    ASSERT_EQ(counted.calls.size(), 1u);
    EXPECT_EQ(describe(counted.calls[0]), "hexen THINGS=1 BEHAVIOR=2");
}

// An entry behind the handled one that cannot be read whole ends its run;
// the walk then fails at that entry.
TEST(DirectoryWalk, AnEntryCutByTheEndOfTheFileEndsTheRun) {
    Bytes wad = WadBuilder().marker("MAP01").lump("THINGS", sized(1)).lump("BEHAVIOR", sized(2)).build();
    // The directory is the last part of the file, so this leaves 12 of the 16 bytes of the
    // BEHAVIOR entry. The look-ahead has to take that as the end of the run and still hand over
    // THINGS. Only when the walk itself reaches the entry does the short read become error 100.
    wad.resize(wad.size() - 4);
    Walk walk(wad);
    ASSERT_EQ(walk.calls.size(), 1u);
    EXPECT_EQ(describe(walk.calls[0]), "doom THINGS=1");
    EXPECT_EQ(walk.error, 100);
}

// The events come in the order of the file, each once.
TEST(DirectoryWalk, ReportsItsEventsInFileOrder) {
    // Writes down every event of the interface, including those that RecordingSink turns into
    // report lines, so that their order can be checked without any output.
    class Events final : public wad::WalkEvents {
    public:
        std::vector<std::string> seen;
        void notWad() override { seen.push_back("not a WAD"); }
        void wadIdentified() override { seen.push_back("identified"); }
        void lumpCountRead(int32_t n) override { seen.push_back("lumps " + std::to_string(n)); }
        void mapMarker(const std::string& map) override { seen.push_back("marker " + map); }
        void map(wad::WadFile&, const wad::MapDescription& map) override {
            seen.push_back("map " + map.name + " " + std::string(wad::formatName(map.format)));
        }
    };
    MemoryFileSystem fs;
    // The first TEXTMAP stands before any marker, so its map has an empty name. That is why "map
    // udmf" has two spaces in the expected list.
    fs.addFile("a.wad", WadBuilder()
                            .lump("TEXTMAP", sized(1))
                            .marker("E1M1")
                            .lump("THINGS", sized(10))
                            .marker("MAP07")
                            .lump("TEXTMAP", sized(2))
                            .build());
    // The header is complete at 12 bytes, so only the identification can be the reason for
    // refusing it. The run then returns false without an exception, and no event follows notWad.
    fs.addFile("b.wad", Bytes{'W', 'A', 'D', '2', 0, 0, 0, 0, 0, 0, 0, 0});
    Events events;
    EXPECT_TRUE(wad::DirectoryWalker(fs).run("a.wad", wad::makeLumpName("THINGS"), events));
    EXPECT_EQ(events.seen, (std::vector<std::string>{"identified", "lumps 5", "map  udmf", "marker E1M1",
                                                     "map E1M1 doom", "marker MAP07", "map MAP07 udmf"}));
    Events other;
    EXPECT_FALSE(wad::DirectoryWalker(fs).run("b.wad", wad::makeLumpName("THINGS"), other));
    EXPECT_EQ(other.seen, std::vector<std::string>{"not a WAD"});
}

// The THINGS in front of the first marker is handed over with an empty map name and no "Found map"
// line. SECTORS counts among the six lumps but produces neither a call nor a line.
TEST(DirectoryWalk, AnnouncesMapsAndHandsOverLumpsWithTheirMap) {
    const Bytes bytes = WadBuilder()
                            .lump("THINGS", Bytes{'a', 'b'})
                            .marker("E1M1")
                            .lump("THINGS", Bytes{'c', 'd'})
                            .lump("SECTORS", Bytes{1, 2, 3})
                            .marker("E1M2")
                            .lump("THINGS", Bytes{'e', 'f'})
                            .build();
    Walk walk(bytes);
    EXPECT_TRUE(walk.result);
    EXPECT_EQ(walk.lines(), (std::vector<std::string>{"WAD file used: TEST.WAD", "Number of lumps: 6", "", "handled",
                                                      "Found map: E1M1", "handled", "Found map: E1M2", "handled"}));
    ASSERT_EQ(walk.calls.size(), 3u);
    EXPECT_EQ(walk.calls[0].map, "");
    EXPECT_EQ(walk.calls[0].firstBytes, "ab");
    EXPECT_EQ(walk.calls[1].map, "E1M1");
    EXPECT_EQ(walk.calls[1].firstBytes, "cd");
    EXPECT_EQ(walk.calls[2].map, "E1M2");
    EXPECT_EQ(walk.calls[2].firstBytes, "ef");
}

// The console shows only two equal lines here, so the change of map can be seen in the recorded
// calls alone.
TEST(DirectoryWalk, WithoutAnnouncementsTheMapStillChanges) {
    const Bytes bytes =
        WadBuilder().marker("MAP01").lump("THINGS", Bytes{1, 2}).marker("MAP02").lump("THINGS", Bytes{3, 4}).build();
    Walk walk(bytes, false);
    EXPECT_EQ(walk.lines(),
              (std::vector<std::string>{"WAD file used: TEST.WAD", "Number of lumps: 4", "", "handled", "handled"}));
    ASSERT_EQ(walk.calls.size(), 2u);
    EXPECT_EQ(walk.calls[0].map, "MAP01");
    EXPECT_EQ(walk.calls[1].map, "MAP02");
}

TEST(DirectoryWalk, ResumesRightBehindTheHandledEntryWhenTheDirectoryComesFirst) {
    // The handler reads data behind the directory; the walk must come back
    // to the entry after the handled one and stop after lumpCount entries.
    const Bytes bytes = WadBuilder()
                            .directoryFirst()
                            .marker("MAP01")
                            .lump("THINGS", Bytes{'x', 'y'})
                            .marker("MAP02")
                            .lump("THINGS", Bytes{'z', 'w'})
                            .build();
    Walk walk(bytes);
    EXPECT_TRUE(walk.result);
    ASSERT_EQ(walk.calls.size(), 2u);
    EXPECT_EQ(walk.calls[0].firstBytes, "xy");
    EXPECT_EQ(walk.calls[1].map, "MAP02");
    EXPECT_EQ(walk.calls[1].firstBytes, "zw");
}

// Every entry has content of its own, so the bytes tell which one was handed over. The first name
// needs its explicit length: it equals THINGS up to the NUL and differs only in the eighth byte.
// The others are too short, in lower case, or one letter too long.
TEST(DirectoryWalk, HandlesOnlyTheExactEightByteName) {
    const Bytes bytes = WadBuilder()
                            .lump(std::string_view("THINGS\0X", 8), Bytes{1, 1})
                            .lump("THING", Bytes{2, 2})
                            .lump("things", Bytes{3, 3})
                            .lump("THINGSS", Bytes{4, 4})
                            .lump("THINGS", Bytes{5, 5})
                            .build();
    Walk walk(bytes);
    ASSERT_EQ(walk.calls.size(), 1u);
    EXPECT_EQ(walk.calls[0].firstBytes, std::string("\5\5", 2));
}

// The handled name is the marker's own name here. The walk must treat the entry as a marker first,
// and so never hands it over.
TEST(DirectoryWalk, MarkersAreNeverHandled) {
    Walk walk(WadBuilder().marker("MAP01").build(), true, "MAP01");
    EXPECT_TRUE(walk.calls.empty());
}

// A result of false has two meanings, told apart by the error: 0 when the file is no WAD, 100 when
// a read came up short. The lines are those written up to that point.
struct HeaderCase {
    std::string label;
    Bytes bytes;
    bool result;
    int error;
    std::vector<std::string> lines;
};

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, WritesTheLinesUpToTheFailure) {
    const HeaderCase& c = GetParam();
    Walk walk(c.bytes);
    EXPECT_EQ(walk.result, c.result);
    EXPECT_EQ(walk.error, c.error);
    EXPECT_EQ(walk.lines(), c.lines);
}

// The lines of a valid file without entries. The empty third one belongs to the lump count's
// output and appears even when no entry follows.
const std::vector<std::string> kCountZero = {"WAD file used: TEST.WAD", "Number of lumps: 0", ""};

// A count of zero or below ends the walk with success before any entry is read, so even an offset
// far beyond the end does no harm. With a count of 1 the same offset fails. 0xFFFFFFF0 plus an
// entry's 16 bytes is exactly 2 to the power of 32, which would wrap to 0 in 32-bit arithmetic.
// INT32_MAX entries of 16 bytes do not fit 32 bits either, and the one entry present must still be
// reported before the failure.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderTest,
    testing::Values(
        HeaderCase{"iwad", WadBuilder().identification("IWAD").build(), true, 0, kCountZero},
        HeaderCase{"lowercase",
                   WadBuilder().identification("iwad").build(),
                   false,
                   0,
                   {"File TEST.WAD is not a valid WAD file."}},
        HeaderCase{
            "wad2", WadBuilder().identification("WAD2").build(), false, 0, {"File TEST.WAD is not a valid WAD file."}},
        // Every byte of the identification counts, the last one too.
        HeaderCase{
            "iwax", WadBuilder().identification("IWAX").build(), false, 0, {"File TEST.WAD is not a valid WAD file."}},
        HeaderCase{
            "pway", WadBuilder().identification("PWAY").build(), false, 0, {"File TEST.WAD is not a valid WAD file."}},
        HeaderCase{"pwad", WadBuilder().identification("PWAD").build(), true, 0, kCountZero},
        HeaderCase{"negativeCount",
                   WadBuilder().lumpCount(-3).build(),
                   true,
                   0,
                   {"WAD file used: TEST.WAD", "Number of lumps: -3", ""}},
        HeaderCase{"zeroCountOffsetBeyondEnd", WadBuilder().directoryOffset(0xFFFFFFF0u).build(), true, 0, kCountZero},
        HeaderCase{"offsetBeyondEnd",
                   WadBuilder().lumpCount(1).directoryOffset(5000).build(),
                   false,
                   100,
                   {"WAD file used: TEST.WAD", "Number of lumps: 1", ""}},
        HeaderCase{"highOffset",
                   WadBuilder().lumpCount(1).directoryOffset(0xFFFFFFF0u).build(),
                   false,
                   100,
                   {"WAD file used: TEST.WAD", "Number of lumps: 1", ""}},
        HeaderCase{"directoryShort",
                   WadBuilder().marker("MAP01").lumpCount(3).build(),
                   false,
                   100,
                   {"WAD file used: TEST.WAD", "Number of lumps: 3", "", "Found map: MAP01"}},
        HeaderCase{"hugeCountShortDirectory",
                   WadBuilder().marker("E1M1").lumpCount(INT32_MAX).build(),
                   false,
                   100,
                   {"WAD file used: TEST.WAD", "Number of lumps: 2147483647", "", "Found map: E1M1"}}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.label; });

// Cuts one file at every length short of the whole and checks where the walk stops. The expected
// lines are always a beginning of the complete walk's lines, so the texts themselves need not be
// repeated here.
TEST(DirectoryWalk, EveryCutOfAFileEndsInAShortReadAtTheRightStep) {
    const Bytes whole = WadBuilder().marker("MAP01").lump("THINGS", Bytes(20, 7)).marker("MAP02").build();
    const Walk complete(whole);
    const std::vector<std::string> all = complete.lines();
    // Three entries of 16 bytes, for MAP01, THINGS and MAP02, close the file. Counting back from
    // the end finds them whatever the header and the lump data take up.
    const size_t directoryStart = whole.size() - 3 * 16;
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Walk walk(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
        // Lines that a cut at this length still lets through.
        size_t expected = 0;
        // The site is that of the first read that cannot be completed, while expected counts the
        // lines before it. A cut at 10 bytes, for example, has the identification and the count
        // whole, so three lines are out and the directory offset is the read that fails.
        wad::Site site = wad::Site::WadIdentification;
        if (length >= 4) expected = 1, site = wad::Site::WadLumpCount;
        if (length >= 8) expected = 3, site = wad::Site::WadDirectoryOffset;
        // Reading the offset writes nothing, so only the site moves on. From here to the end of
        // the file the failing read is always that of an entry.
        if (length >= 12) site = wad::Site::WadDirectoryEntry;
        if (length >= directoryStart + 16) expected = 4;  // MAP01
        if (length >= directoryStart + 32) expected = 5;  // THINGS handled
        if (length >= directoryStart + 48) expected = 6;
        // Behind the header, the data lies before the directory, so a cut
        // inside the data still leaves no whole entry.
        EXPECT_EQ(walk.error, 100);
        EXPECT_EQ(walk.site, site);
        EXPECT_EQ(walk.lines(), std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(expected)));
    }
}

TEST(FileExists, IsTrueOnlyForAFileThatOpens) {
    MemoryFileSystem fs;
    fs.addFile("here.wad", {});
    EXPECT_TRUE(wad::fileExists(fs, "here.wad"));
    EXPECT_FALSE(wad::fileExists(fs, "missing.wad"));
    EXPECT_FALSE(wad::fileExists(fs, ""));
    // Opening the file is the first platform call of the probe and closing it the second. A failed
    // close counts as a file that is not there, even though it did open.
    fs.failCall(fs.callCount() + 2, EIO);  // the close of the next probe
    EXPECT_FALSE(wad::fileExists(fs, "here.wad"));
    EXPECT_EQ(fs.standardOutputText(), "");
}

TEST(WadFileBuffer, ReadsWholeRecordsAcrossShortPlatformReads) {
    MemoryFileSystem fs;
    Bytes bytes;
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<uint8_t>(i));
    fs.addFile("f", bytes);
    // Smaller than a record of 10 bytes, so not even one record arrives whole in a single platform
    // read.
    fs.limitReadChunk(7);
    std::unique_ptr<wad::InputFile> input;
    ASSERT_EQ(fs.openInput("f", input), 0);
    wad::WadFile file(std::move(input));
    size_t seen = 0;
    while (seen < 990) {
        const uint8_t* records = nullptr;
        // The view may give fewer records than asked for, so the loop goes on by the number
        // returned. The request is never zero: seen is a multiple of 10 and below 990. The check
        // for at least one record keeps the loop from running forever.
        const size_t run = file.viewRecords(10, (990 - seen) / 10, records, kTestSite);
        ASSERT_GE(run, 1u);
        for (size_t i = 0; i < run * 10; ++i) ASSERT_EQ(records[i], static_cast<uint8_t>(seen + i));
        seen += run * 10;
    }
    EXPECT_EQ(file.position(), 990u);
}

TEST(WadFileBuffer, SeeksInsideTheWindowsCostNoPlatformCall) {
    MemoryFileSystem fs;
    fs.addFile("f", Bytes(4 * wad::WadFile::kWindowSize, 1));
    std::unique_ptr<wad::InputFile> input;
    ASSERT_EQ(fs.openInput("f", input), 0);
    wad::WadFile file(std::move(input));
    // These two views load the two places the loop goes between, which lie more than two windows
    // apart. Only if both stay loaded at the same time can the later calls cost nothing.
    file.seek(3 * wad::WadFile::kWindowSize);
    file.view(16, wad::Site::WadDirectoryEntry);
    file.seek(100);
    file.view(10, kTestSite);
    const uint64_t calls = fs.callCount();
    // Back and forth between the directory and the lump, as a walk over
    // many small maps does.
    for (uint32_t i = 1; i < 1000; ++i) {
        // The last round reads up to 16000 bytes past the start of the directory and up to offset
        // 10100 for the lump. Both places must stay within their windows, so a much smaller window
        // size would make this test fail.
        file.seek(static_cast<uint32_t>(3 * wad::WadFile::kWindowSize + 16 * i));
        file.view(16, wad::Site::WadDirectoryEntry);
        file.seek(100 + 10 * i);
        file.view(10, kTestSite);
    }
    EXPECT_EQ(fs.callCount(), calls);
}

TEST(WadFileBuffer, APlatformFailureCarriesItsErrno) {
    MemoryFileSystem fs;
    fs.addFile("f", Bytes(100, 0));
    std::unique_ptr<wad::InputFile> input;
    ASSERT_EQ(fs.openInput("f", input), 0);
    wad::WadFile file(std::move(input));
    // Makes the very next platform call fail, which is the read for the view below. The error then
    // carries the platform's number, not the 100 of a file that is too short, and the site handed
    // to view.
    fs.failCall(fs.callCount() + 1, EIO);
    try {
        file.view(4, wad::Site::WadIdentification);
        FAIL() << "no failure";
    } catch (const wad::RuntimeError& e) {
        EXPECT_EQ(e.errorNumber(), EIO);
        EXPECT_EQ(e.site(), wad::Site::WadIdentification);
    }
}

// The line's length comes from the return value, so the text is taken from the buffer without
// relying on a closing NUL.
std::string failureText(const wad::RuntimeError& error) {
    char text[wad::kFailureLineSize];
    return std::string(text, wad::failureLine(error, text));
}

// Numbers below 100 are filled up with zeros, as 2 becomes 002. The two halves of the location are
// four digits each: kTestSite, made from 3 and 1, is printed as 0003:0001.
TEST(FailureLine, HasThreeDigitsAndTheLocation) {
    EXPECT_EQ(failureText(wad::RuntimeError(2, wad::Site::ReportCreate)), "Runtime error 002 at 0002:0002.");
    EXPECT_EQ(failureText(wad::RuntimeError(100, kTestSite)), "Runtime error 100 at 0003:0001.");
    EXPECT_EQ(failureText(wad::RuntimeError(21, wad::Site::WadIdentification)), "Runtime error 021 at 0001:0002.");
    EXPECT_EQ(failureText(wad::RuntimeError(12, wad::Site::OutOfMemory)), "Runtime error 012 at 0005:0001.");
}

// A stream's life as the program entry runs it: the body, then the end of
// the output, or after a failure the report closed and the failure line.
template <typename Body>
int runStream(MemoryFileSystem& fs, Body body) {
    // Declared outside the try block, because the handler goes on using the same output after the
    // failure.
    wad::ReportOutput out(fs);
    try {
        const int status = body(out);
        out.finish();
        return status;
    } catch (const wad::RuntimeError& error) {
        // The report has to be closed first: what it still buffers is saved, and the failure line
        // that follows goes to the console and not into the report.
        out.closeAfterFailure();
        try {
            out.failureLine(error, false);
            out.flushConsole();
        } catch (const wad::RuntimeError&) {
        }
        // The first failure decides the status. If the console cannot take the failure line
        // either, that second error is dropped above.
        return error.errorNumber();
    }
}

TEST(ReportOutputStream, WritesLineByLineOnATerminalAndBuffersOtherwise) {
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal);
        MemoryFileSystem fs;
        fs.setStandardOutputTerminal(terminal);
        wad::ReportOutput out(fs);
        for (int i = 0; i < 10; ++i) out.line("line");
        // Checked before finish(), since afterwards the two modes can no longer be told apart by
        // their text. On a terminal each of the ten lines is a write of its own; otherwise none
        // has been made yet.
        EXPECT_EQ(fs.standardOutputWrites(), terminal ? 10u : 0u);
        out.finish();
        EXPECT_EQ(fs.standardOutputText(), crlf(std::vector<std::string>(10, "line")));
    }
}

TEST(ReportOutputStream, IntegersArePlainDecimal) {
    MemoryFileSystem fs;
    wad::ReportOutput out(fs);
    // INT32_MIN is the delicate value: its magnitude, 2147483648, does not fit an int32_t, so
    // printing it by simply negating it would overflow.
    for (const int32_t v : {0, 7, -7, INT32_MAX, INT32_MIN}) {
        out.write(v);
        out.endLine();
    }
    out.finish();
    EXPECT_EQ(fs.standardOutputText(), crlf({"0", "7", "-7", "2147483647", "-2147483648"}));
}

// The file takes 10 bytes and the line has 16, so the first ten stay in the report and the rest
// fails. The banner was written before the redirection and belongs to the console, where the
// failure line follows it.
TEST(ReportOutputStream, AFailedReportWriteIsError101AndTheConsoleGetsTheFailureLine) {
    MemoryFileSystem fs;
    fs.limitFile("out.txt", 10);
    const int status = runStream(fs, [](wad::ReportOutput& out) {
        out.line("banner");
        out.redirect("out.txt");
        out.line("0123456789abcdef");
        return 0;
    });
    EXPECT_EQ(status, 101);
    EXPECT_EQ(fs.standardOutputText(), crlf({"banner", "Runtime error 101 at 0002:0003."}));
    EXPECT_EQ(fs.text("out.txt"), "0123456789");
}

TEST(ReportOutputStream, AFailedConsoleWriteCarriesItsErrno) {
    MemoryFileSystem fs;
    const int status = runStream(fs, [&](wad::ReportOutput& out) {
        out.line("banner");
        // Set only after the banner is in the buffer, so that it hits the write made by finish().
        // A failed console write reports the platform's own number, where a failed report write
        // gives 101.
        fs.failCall(fs.callCount() + 1, ENOSPC);
        return 0;
    });
    EXPECT_EQ(status, ENOSPC);
}

TEST(ReportOutputStream, ARedirectedReportIsCompleteAfterAFailure) {
    MemoryFileSystem fs;
    // The return type must be written out: the body only throws, so it would be deduced as void,
    // and runStream could not take a status from it.
    const int status = runStream(fs, [](wad::ReportOutput& out) -> int {
        out.redirect("out.txt");
        out.line("before");
        throw wad::RuntimeError(100, kTestSite);
    });
    EXPECT_EQ(status, 100);
    // The line was written before the exception, and finish() was never reached. It is in the file
    // because closing the report after a failure still writes what was buffered.
    EXPECT_EQ(fs.text("out.txt"), crlf({"before"}));
    EXPECT_EQ(fs.standardOutputText(), crlf({"Runtime error 100 at 0003:0001."}));
}

}  // namespace
