#include <csignal>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "Korva.h"

int main(int argc, char** argv) {
    // A closed pipe on standard output is a failed write with EPIPE, which
    // ends the run by the failure line, rather than a signal.
    std::signal(SIGPIPE, SIG_IGN);
    wad::PosixFileSystem fileSystem;
    return korva::runKorva(std::vector<std::string>(argv + 1, argv + argc), fileSystem);
}
