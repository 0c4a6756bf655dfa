// The program: its arguments joined by blanks are the command line the
// game's entry takes (the system of the original hands one line over).
#include <string>

#include "ge_zerlan.hpp"

int main(int argc, char** argv) {
  std::string commandline;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandline += ' ';
    commandline += argv[i];
  }
  return ge_zerlan_main(commandline.c_str());
}
