#include "frame/ProgressLine.h"

namespace wad {

ProgressLine::ProgressLine(OutputFile& standardError, size_t files) : standardError_(standardError), files_(files) {}

ProgressLine::~ProgressLine() = default;

void ProgressLine::update(size_t /*done*/, std::string_view /*current*/) {}

void ProgressLine::erase() {}

}  // namespace wad
