/*
 * Runs runTalmorix through programMain, whose result is the exit status.
 */
#include "Talmorix.h"
#include "ProgramEntry.h"

int main(int argc, char** argv) { return wad::programMain(argc, argv, talmorix::runTalmorix); }
