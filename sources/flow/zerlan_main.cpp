// The program: its arguments joined by blanks are the command line the
// game's entry takes (the system of the original hands one line over).
// "--help" (or "-h") prints the usage and ends there, before any display
// or window is opened, so that it answers the same with or without one.
// Any other word is told and ends the run when it names no file the game
// could open (ge_zerlan_main).
#include <cstdio>
#include <cstring>
#include <string>

#include "ge_zerlan.hpp"
#include "qx_kestools.h"

namespace {

std::string joined(int argc, char** argv, int first) {
  std::string line;
  for (int i = first; i < argc; ++i) {
    if (i > first) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  qx_kestools_setprogramname(argc > 0 ? argv[0] : nullptr);
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    for (int32_t i = 0, n = ge_zerlan_getusagecount(); i < n; ++i) std::printf("%s\n", ge_zerlan_getusageline(i).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc > 1 && std::strcmp(argv[1], "--editor") == 0) return ge_zerlan_editormain(joined(argc, argv, 2).c_str());
  return ge_zerlan_main(joined(argc, argv, 1).c_str());
}
