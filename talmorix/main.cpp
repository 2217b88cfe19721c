#include "frame/ProgramEntry.h"
#include "platform/Process.h"
#include "talmorix/Talmorix.h"

#ifdef _WIN32
// UTF-16 arguments, taken as they are and turned into UTF-8.
int wmain(int argc, wchar_t** argv) {
    return wad::programMain([&] { return wad::processArguments(argc, argv); }, talmorix::runTalmorix);
}
#else
int main(int argc, char** argv) {
    return wad::programMain([&] { return wad::processArguments(argc, argv); }, talmorix::runTalmorix);
}
#endif
