// The output seam of both programs: every form of their output is a
// document of the run.  The run begins, then each of its files (each
// walked as often as the document asks), with what the walk says of the
// file as notes and one value per analysed map, ends, and the run ends:
//
//   beginRun
//     beginFile
//       beginWalk(1)  fileNote ...  beginMap  endMap  fileNote ...  beginMap  endMap ...  endWalk(1)
//       beginWalk(2)  ...  endWalk(2)
//     endFile
//     ...
//   endRun
//
// The walk's events reach the document through runDocument, once for both
// programs; each program reads its maps (a MapReader) and hands its
// document the map's value, whose figures are the program's own.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "container/WadFile.h"
#include "container/WadFormat.h"
#include "frame/ReportOutput.h"
#include "frame/WalkLines.h"
#include "map/DirectoryWalker.h"
#include "map/MapModel.h"
#include "map/Resources.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"

namespace wad {

// One file of the run, as the documents name it, with what its walk has
// found out about it so far.
struct RunFile {
    std::string argument;     // as typed
    std::string name;         // its name in the output
    std::string archiveName;  // its name once it turns out to be a PK3
    bool archive = false;     // it is a PK3 (from its Archive note on)
    int32_t lumps = 0;        // a WAD header's lump count (from its LumpCount note on)

    const std::string& shownName() const { return archive ? archiveName : name; }
};

// What the walk says of a file before and between its maps, in the order
// of the file.  A file that is not a WAD file ends the run (runDocument).
// The text output of both programs shows each note as the same lines
// ("WAD file used: NAME", "Number of lumps: N" and so on), which
// runDocument writes before the note reaches the document.
struct FileNote {
    enum class Kind : uint8_t {
        Identified,  // the identification is a WAD's
        LumpCount,   // the header's lump count: RunFile::lumps
        MapMarker,   // a map marker: name; the maps after it carry the name
        Archive,     // the file is a PK3 with count entries
        Skipped,     // the PK3 entry name is not read, for reason
        Damaged,     // the data of the PK3 entry name is damaged: after the maps it gave (EntryMaps)
    };
    Kind kind;
    std::string_view name;
    std::string_view reason;
    uint64_t count = 0;
};

// A map as its entry begins: its name (the map marker's), its title (none
// yet), its format and, in a PK3, its entry.
struct MapHead {
    std::string_view name;
    std::string_view title;
    MapFormat format = MapFormat::Doom;
    std::string_view entry;
};

// A map once it is read: its head, the records of its handled lump (the
// THINGS or SECTORS records, or the thing or sector blocks of a TEXTMAP
// read up to an error), the message of a TEXTMAP that is not valid UDMF
// (empty for a valid map), and the program's figures of the map.  Views
// into the program's data, valid during the endMap call.
template <typename Figures>
struct MapValue {
    MapHead head;
    int32_t records = 0;
    std::string_view error;
    Figures figures{};

    bool valid() const { return error.empty(); }
};

// A document of the run, with the calls that do not depend on the figures.
class RunDocument {
public:
    virtual ~RunDocument() = default;

    // The walks of each file the document needs (the atlas writes its
    // summary in a first one), each begun with beginWalk(file, 1, 2, ...).
    virtual int walks() const { return 1; }

    virtual void beginRun() {}
    virtual void beginFile(const RunFile& /*file*/) {}
    virtual void beginWalk(const RunFile& /*file*/, int /*walk*/) {}
    virtual void fileNote(const RunFile& /*file*/, const FileNote& /*note*/) {}
    // After each walk, and after one that a failure cuts short (the failure
    // goes on after it), so that what the document holds goes out before
    // the failure line.
    virtual void endWalk(const RunFile& /*file*/, int /*walk*/) {}
    // After a failure has cut the file's walk short (after its endWalk):
    // the document closes what it has begun of the file, so that what it
    // wrote stays a valid document that says what failed.  The failure
    // goes on after it; the file has no endFile.
    virtual void fileFailed(const RunFile& /*file*/, const RuntimeError& /*error*/) {}
    // After the file's last walk.
    virtual void endFile(const RunFile& file) = 0;
    virtual void endRun() {}
};

// A document of the run with the program's figures of each map: beginMap
// as the map's entry begins (what the program hands over while it reads
// the map comes between the two), then endMap with its value.
template <typename Figures>
class MapDocument : public RunDocument {
public:
    virtual void beginMap(const RunFile& file, const MapHead& map) = 0;
    virtual void endMap(const RunFile& file, const MapValue<Figures>& map) = 0;
};

// The maps of the PK3 entry being read, for a document that marks the maps
// of a damaged entry: the walk notes that an entry's data is damaged only
// after the maps it gave, so the document holds them (as Held, its own
// copy of what it writes of a map) until the entry ends: at a map of
// another entry, at the next note but a map marker, or at the end of the
// walk.  A map outside a PK3 goes out at once.  Memory grows with one
// entry's maps.  Each map goes out as write(held, damaged), in the order
// of the walk.
template <typename Held>
class EntryMaps {
public:
    using Write = std::function<void(const Held& held, bool damaged)>;

    explicit EntryMaps(Write write) : write_(std::move(write)) {}

    // A map of the PK3 entry `entry` (empty outside a PK3): the maps held
    // of another entry go out first, whole.
    void map(std::string_view entry, Held held) {
        if (!held_.empty() && entry != entry_) release(false);
        if (entry.empty()) {
            write_(held, false);
            return;
        }
        if (held_.empty()) entry_.assign(entry);
        held_.push_back(std::move(held));
    }
    // The map held last, for a document that holds a map as it is read.
    Held& last() { return held_.back(); }

    // At a note of the walk other than a map marker (an entry may hold
    // several maps): the held maps go out, damaged when the note is the
    // Damaged note of their entry.  Returns whether it was: the damage is
    // then shown on its maps, and the note is theirs.
    bool note(const FileNote& note) {
        if (held_.empty() || note.kind == FileNote::Kind::MapMarker) return false;
        const bool damaged = note.kind == FileNote::Kind::Damaged && note.name == entry_;
        release(damaged);
        return damaged;
    }
    // At the end of a walk: the held maps go out, whole.
    void end() {
        if (!held_.empty()) release(false);
    }

private:
    void release(bool damaged) {
        for (const Held& held : held_) write_(held, damaged);
        held_.clear();
    }

    Write write_;
    std::string entry_;
    std::vector<Held> held_;
};

// A program's reading of each handled lump, which gives its document the
// map's value.
class MapReader {
public:
    virtual ~MapReader() = default;
    // It may leave the file's position anywhere.  Returns whether the map
    // was analysed (korva's /M passes over the others).
    virtual bool read(const RunFile& run, WadFile& file, const MapDescription& map) = 0;
    // With WalkPlan::findResources, the resources found by name in the
    // file, before its maps; returns the lines that the text output shows
    // for them, after the file's count line and before its empty line.
    virtual std::vector<std::string> resourcesFound(const RunFile& /*run*/, const Resources& /*resources*/) {
        return {};
    }
};

// What a run found out about its files, for the batch that ran it: the
// maps analysed (in a document's last walk) and whether a file was not a
// WAD file.
struct RunOutcome {
    size_t maps = 0;
    bool notWad = false;
};

// How the files of a run are walked.
struct WalkPlan {
    LumpName handledLump;  // THINGS or SECTORS, besides every TEXTMAP
    MarkerRule markers = MarkerRule::Classic;
    // The document keeps standard output to itself: the message for a file
    // that is not a WAD file goes to standard error, and the notes have no
    // lines.  Otherwise the notes' lines come before the document's text.
    bool structured = false;
    // Whether the lines name each map marker ("Found map: NAME"); korva's
    // /M names only its map, in its heading.
    bool markerLines = true;
    // Find each file's resources by name before its maps, and hand them to
    // the reader (MapReader::resourcesFound).
    bool findResources = false;
    // Where the run's outcome is kept; none outside a batch.
    RunOutcome* outcome = nullptr;
};

// Runs the document over the files in order, each walked document.walks()
// times, every handled lump read by the reader, the notes' lines written
// for a document that is not structured.  At a file that is not a
// WAD file, its message ("File NAME is not a valid WAD file.") is written
// and the run stops there, without ending the file or the run: returns
// false.  Failures throw RuntimeError.
bool runDocument(FileSystem& fileSystem, ReportOutput& out, const WalkPlan& plan, std::span<RunFile> files,
                 RunDocument& document, MapReader& reader);

}  // namespace wad
