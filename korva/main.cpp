#include "frame/ProgramEntry.h"
#include "korva/Korva.h"
#include "platform/Process.h"

#ifdef _WIN32
// UTF-16 arguments, taken as they are and turned into UTF-8.
int wmain(int argc, wchar_t** argv) {
    return wad::programMain([&] { return wad::processArguments(argc, argv); }, korva::runKorva);
}
#else
int main(int argc, char** argv) {
    return wad::programMain([&] { return wad::processArguments(argc, argv); }, korva::runKorva);
}
#endif
