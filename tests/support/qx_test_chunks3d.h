// The 3D content's chunk generator and reader (tests/support/qx_chunks3d.py)
// run from a test, in the current folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_types.h"

// Runs qx_chunks3d.main with the arguments (a Python list's items, each
// quoted); what it printed. Fails the test when Python fails.
inline std::string qx_test_chunks3d(const std::vector<std::string>& arguments) {
  std::string list = "['qx_chunks3d.py'";
  for (const std::string& a : arguments) list += ", '" + a + "'";
  list += "]";
  const std::string script = "import sys\nsys.path.insert(0, sys.stdin.read().strip())\nimport qx_chunks3d\n"
                             "qx_chunks3d.main(" + list + ")\n";
  bool ok = false;
  std::string out = qx_test_python(script, qx_test_sourcepath("support"), &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

// Runs several command lines of the generator in one Python process (a
// process each would cost more than the work); the output of each.
inline std::vector<std::string> qx_test_chunks3dall(const std::vector<std::vector<std::string>>& calls) {
  std::string list = "[";
  for (const std::vector<std::string>& call : calls) {
    list += "['qx_chunks3d.py'";
    for (const std::string& a : call) list += ", '" + a + "'";
    list += "], ";
  }
  list += "]";
  const std::string script =
      "import contextlib, io, sys\nsys.path.insert(0, sys.stdin.read().strip())\nimport qx_chunks3d\n"
      "for call in " + list + ":\n"
      "    out = io.StringIO()\n"
      "    with contextlib.redirect_stdout(out):\n"
      "        qx_chunks3d.main(call)\n"
      "    sys.stdout.write(out.getvalue() + '\\x1e')\n";
  bool ok = false;
  const std::string out = qx_test_python(script, qx_test_sourcepath("support"), &ok);
  EXPECT_TRUE(ok) << out;
  std::vector<std::string> each;
  size_t at = 0;
  for (size_t end; (end = out.find('\x1e', at)) != std::string::npos; at = end + 1) each.push_back(out.substr(at, end - at));
  EXPECT_EQ(each.size(), calls.size()) << out;
  each.resize(calls.size());
  return each;
}

// The lines of an output, without their ends.
inline std::vector<std::string> qx_test_chunks3dlines(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A float as the generator prints it: the 8 hex digits of its bits.
inline std::string qx_test_chunks3dhex(float f) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", qx_fbits(f));
  return text;
}

// Console lines as the generator's reader prints them ("message TEXT"),
// followed by the record's lines.
inline std::vector<std::string> qx_test_chunks3dsaid(const std::vector<std::string>& console,
                                                     const std::vector<std::string>& record) {
  std::vector<std::string> out;
  for (const std::string& line : console) out.push_back("message " + line);
  out.insert(out.end(), record.begin(), record.end());
  return out;
}

// Reads every malformed entity chunk of the generator whose case name
// starts with prefix through read (file -> the lines it reads to here,
// console lines first) and expects the reference's lines; the number of
// cases read. Each file is also left as a seed of the entities' fuzz target.
template <class Read>
int32_t qx_test_chunks3dcases(const std::string& prefix, Read read) {
  int32_t seen = 0;
  for (const std::string& line : qx_test_chunks3dlines(qx_test_chunks3d({"entity-cases", "."}))) {
    const std::string name = line.substr(0, line.find(' '));
    if (name.rfind(prefix, 0) != 0) continue;
    SCOPED_TRACE(name);
    ++seen;
    const std::string file = name + ".ent";
    qx_test_fuzzseed("level_entities", name, qx_test_readfile(file));
    std::string got;
    for (const std::string& l : read(file)) got += (got.empty() ? "" : " / ") + l;
    EXPECT_EQ(name + " " + got, line);
  }
  return seen;
}
