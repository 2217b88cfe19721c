// The one failure path of both programs: a file operation that fails throws
// RuntimeError, and each program's entry catches it once, completes the report
// file and prints the failure line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

namespace wad {

// Every place that can fail has a fixed location code, printed as
// "SSSS:OOOO" (segment, offset).  These are the library's; each program
// names its own with programSite, in segments of its own (0003 korva's
// THINGS records, 0004 talmorix's SECTORS records).
enum class Site : uint32_t {
    // 0001: the WAD file and its directory walk
    WadOpen = 0x0001'0001,
    WadIdentification = 0x0001'0002,
    WadLumpCount = 0x0001'0003,
    WadDirectoryOffset = 0x0001'0004,
    WadDirectoryEntry = 0x0001'0005,
    WadClose = 0x0001'0006,
    WadResourceData = 0x0001'0007,  // a resource lump found by name, read whole
    // 0002: text output
    ConsoleWrite = 0x0002'0001,
    ReportCreate = 0x0002'0002,
    ReportWrite = 0x0002'0003,
    ReportClose = 0x0002'0004,
    ErrorWrite = 0x0002'0005,
    FolderCreate = 0x0002'0006,  // the folder of the files a run writes
    PartSpill = 0x0002'0007,     // the temporary file of a batch file's output, written or read back
    // 0005: the program itself
    OutOfMemory = 0x0005'0001,
    // 0006: a TEXTMAP lump (UDMF), either program
    TextmapRead = 0x0006'0001,
    // 0007: a PK3's zip structures, named in container/zip/ZipArchive.h
};

// A program's own place of failure.
constexpr Site programSite(uint16_t segment, uint16_t offset) {
    return static_cast<Site>(static_cast<uint32_t>(segment) << 16 | offset);
}

// Error numbers of the system's own; every other failure carries errno.
inline constexpr int kErrorShortRead = 100;
inline constexpr int kErrorReportWrite = 101;

class RuntimeError : public std::exception {
public:
    RuntimeError(int errorNumber, Site site) : errorNumber_(errorNumber), site_(site) {}

    int errorNumber() const { return errorNumber_; }
    Site site() const { return site_; }
    // Whether the file ended before what was read (kErrorShortRead): a
    // damage that some readers stop at, where others go on.
    bool shortRead() const { return errorNumber_ == kErrorShortRead; }
    const char* what() const noexcept override { return "runtime error"; }

private:
    int errorNumber_;
    Site site_;
};

// "Runtime error NNN at SSSS:OOOO." without the line end, written into text,
// which holds kFailureLineSize bytes; returns its length.  It allocates
// nothing, so it serves also when memory has run out.
inline constexpr size_t kFailureLineSize = 48;
size_t failureLine(const RuntimeError& error, char* text);

}  // namespace wad
