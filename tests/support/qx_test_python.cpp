#include "qx_test_python.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string qx_test_python(const std::string& script, const std::string& input, bool* ok) {
  *ok = false;
  if (access("/usr/bin/python3", X_OK) != 0) return "no /usr/bin/python3";
  std::string base = testing::TempDir() + "qx_python_" + std::to_string(getpid());
  std::string scriptpath = base + ".py", inpath = base + ".in", outpath = base + ".out";
  std::ofstream(scriptpath) << script;
  std::ofstream(inpath, std::ios::binary) << input;
  std::string command = "/usr/bin/python3 '" + scriptpath + "' < '" + inpath + "' > '" + outpath + "' 2>&1";
  int status = std::system(command.c_str());
  std::ifstream in(outpath, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  std::remove(scriptpath.c_str());
  std::remove(inpath.c_str());
  std::remove(outpath.c_str());
  *ok = status == 0;
  return out.str();
}
