/*
 * Runs Python through the shell, passing script, input and output through temporary files that are
 * removed afterwards. The line-based variant puts the support folder on the import path first,
 * then splits the output.
 */
#include "qx_test_python.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "qx_test_files.h"

std::string qx_test_python(const std::string& script, const std::string& input, bool* ok) {
  *ok = false;
  if (access("/usr/bin/python3", X_OK) != 0) return "no /usr/bin/python3";
  // The process id keeps test processes running side by side off each other's files.
  std::string base = testing::TempDir() + "qx_python_" + std::to_string(getpid());
  std::string scriptpath = base + ".py", inpath = base + ".in", outpath = base + ".out";
  // The unnamed stream closes at the end of the statement, so the file is complete before Python
  // starts.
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

std::vector<std::string> qx_test_pythonlines(const char* supportscript, const std::string& input) {
  std::ifstream file(qx_test_sourcepath(std::string("support/") + supportscript));
  std::stringstream script;
  script << "import sys\nsys.path.insert(0, '" << qx_test_sourcepath("support") << "')\n" << file.rdbuf();
  bool ok = false;
  const std::string out = qx_test_python(script.str(), input, &ok);
  EXPECT_TRUE(ok) << out;
  std::vector<std::string> lines;
  std::istringstream split(out);
  // A final newline adds no empty line: "a\nb\n" gives two.
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  return lines;
}
