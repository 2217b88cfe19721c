#include "frame/RunDocument.h"

#include <new>

#include "frame/Failures.h"
#include "frame/WalkLines.h"
#include "platform/Failure.h"

namespace wad {

namespace {

// The walk's events, as notes and maps of the file for the document, with
// the notes' lines of the text output.
class FileWalk final : public WalkEvents {
public:
    FileWalk(ReportOutput& out, const WalkPlan& plan, RunFile& file, RunDocument& document, MapReader& reader)
        : out_(out), plan_(plan), file_(file), document_(document), reader_(reader) {}

    void notWad() override {
        if (plan_.structured)
            writeNotWadError(out_, file_.shownName());
        else
            writeNotWadLine(out_, file_.shownName());
    }
    void wadIdentified() override {
        if (!plan_.structured) writeWadFileLine(out_, file_.shownName());
        note({FileNote::Kind::Identified, {}, {}, 0});
    }
    void lumpCountRead(int32_t lumpCount) override {
        file_.lumps = lumpCount;
        if (!plan_.structured) writeLumpCountLines(out_, lumpCount, !plan_.findResources);
        open_ = plan_.findResources;
        note({FileNote::Kind::LumpCount, {}, {}, 0});
    }
    void mapMarker(const std::string& name) override {
        if (!plan_.structured && plan_.markerLines) writeFoundMapLine(out_, name);
        note({FileNote::Kind::MapMarker, name, {}, 0});
    }
    void map(WadFile& file, const MapDescription& map) override {
        if (reader_.read(file_, file, map) && counting_ && plan_.outcome) ++plan_.outcome->maps;
    }
    // The maps are counted in the document's last walk.
    void countMaps(bool counting) { counting_ = counting; }
    void archiveOpened(uint64_t files) override {
        file_.archive = true;
        if (!plan_.structured) writeArchiveLines(out_, file_.shownName(), files, !plan_.findResources);
        open_ = plan_.findResources;
        note({FileNote::Kind::Archive, {}, {}, files});
    }
    void entrySkipped(const std::string& entry, const std::string& reason) override {
        if (!plan_.structured) writeSkippedLine(out_, entry, reason);
        note({FileNote::Kind::Skipped, entry, reason, 0});
    }
    void entryDamaged(const std::string& entry) override {
        if (!plan_.structured) writeDamagedLine(out_, entry);
        note({FileNote::Kind::Damaged, entry, {}, 0});
    }

    void resourcesFound(const Resources& resources) override {
        const std::vector<std::string> lines = reader_.resourcesFound(file_, resources);
        if (plan_.structured) return;
        for (const std::string& line : lines) out_.line(line);
        close();
    }

    // The empty line after the file's count line, when the resources'
    // lines were to come before it.  A failure that cuts the walk short of
    // them (a resource that cannot be read) comes right after the count
    // line and the lines of the resources read before it: the empty line
    // is not written.
    void close() {
        if (open_ && !plan_.structured) out_.endLine();
        open_ = false;
    }
    void abandon() { open_ = false; }

private:
    void note(const FileNote& note) { document_.fileNote(file_, note); }

    ReportOutput& out_;
    const WalkPlan& plan_;
    RunFile& file_;
    RunDocument& document_;
    MapReader& reader_;
    bool open_ = false;  // the empty line after the count line is still to come
    bool counting_ = false;
};

// The end of a file that a failure cut short: what the document holds goes
// out before the failure line, which the program's entry writes, and the
// document closes what it began of the file.  A failure on the way (of the
// output itself, or memory again) leaves the document as far as it got:
// the first failure is the one told.
FileFailure closeFailedFile(FileWalk& events, RunDocument& document, RunFile& file, int walk,
                            const RuntimeError& error) {
    std::string name;
    try {
        name = file.shownName();
        events.abandon();
        document.endWalk(file, walk);
        document.fileFailed(file, error);
    } catch (const RuntimeError&) {
    } catch (const std::bad_alloc&) {
    }
    return FileFailure(error, std::move(name));
}

}  // namespace

bool runDocument(FileSystem& fileSystem, ReportOutput& out, const WalkPlan& plan, std::span<RunFile> files,
                 RunDocument& document, MapReader& reader) {
    DirectoryWalker walker(fileSystem);
    document.beginRun();
    for (RunFile& file : files) {
        document.beginFile(file);
        FileWalk events(out, plan, file, document, reader);
        for (int walk = 1; walk <= document.walks(); ++walk) {
            document.beginWalk(file, walk);
            events.countMaps(walk == document.walks());
            bool wad = false;
            try {
                wad =
                    walker.run(file.argument, plan.handledLump, events, WalkOptions{plan.markers, plan.findResources});
            } catch (const RuntimeError& error) {
                throw closeFailedFile(events, document, file, walk, error);
            } catch (const std::bad_alloc&) {
                throw closeFailedFile(events, document, file, walk,
                                      RuntimeError(fileSystem.outOfMemoryError(), Site::OutOfMemory));
            }
            if (!wad) {
                if (plan.outcome) plan.outcome->notWad = true;
                return false;
            }
            document.endWalk(file, walk);
        }
        document.endFile(file);
    }
    document.endRun();
    return true;
}

}  // namespace wad
