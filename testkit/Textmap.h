// A text read as one TEXTMAP lump by the UDMF reader, through the file
// layer in memory in reads of a given size, for the tests of the reader.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "container/WadFile.h"
#include "map/udmf/Udmf.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/WadBuilder.h"

namespace wadtest {

// Reads the text, a file of its own that is the lump, handing its events
// to the handler; each read of the file gives at most readChunk bytes.
inline wad::UdmfResult readTextmap(const std::string& text, std::span<const wad::UdmfBlockKeys> schema,
                                   wad::UdmfHandler& handler, size_t readChunk) {
    MemoryFileSystem fs;
    fs.addFile("m.wad", textLump(text));
    fs.limitReadChunk(readChunk);
    std::unique_ptr<wad::InputFile> input;
    if (fs.openInput("m.wad", input) != 0) throw std::runtime_error("the text's file cannot be opened");
    wad::WadFile file(std::move(input));
    wad::DirectoryEntry entry;
    entry.filePos = 0;
    entry.size = static_cast<int32_t>(text.size());
    return wad::readUdmf(file, entry, schema, handler);
}

}  // namespace wadtest
