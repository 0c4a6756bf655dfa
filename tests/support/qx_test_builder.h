// qx_test_builder: the content tools' tests against their Python reference
// (tests/support/qx_builder_chunks.py).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_mem.h"
#include "qx_test_chunks3d.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_wbuilder.h"

// Runs qx_builder_chunks.main with the arguments; what it printed.
inline std::string qx_test_builderpython(const std::vector<std::string>& arguments) {
  std::string list = "['qx_builder_chunks.py'";
  for (const std::string& a : arguments) list += ", '" + a + "'";
  const std::string script = "import sys\nsys.path.insert(0, sys.stdin.read().strip())\nimport qx_builder_chunks\n"
                             "qx_builder_chunks.main(" + list + "])\n";
  bool ok = false;
  std::string out = qx_test_python(script, qx_test_sourcepath("support"), &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

// A picture as the reference prints it: pack mode as held, crc of the raw
// pixels.
inline std::string qx_test_builderpicture(qx_tbitmap* b) {
  if (!b) return "none";
  qx_tbitmap* raw = qx_bitmap_copy(b);
  qx_bitmap_crunch(raw, 0);
  uint32_t crc = 0xFFFFFFFFu;
  for (int32_t i = 0; i < raw->size; ++i) {
    crc ^= raw->picture[i];
    for (int32_t k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  char text[700];
  std::snprintf(text, sizeof text, "%s %dx%d %d pack %d crc %08x", b->name, b->sizex, b->sizey, b->bitpixel,
                b->crunch, ~crc);
  qx_bitmap_free(raw);
  return text;
}

// The reference's malformed files of the mode ("grnd-cases", "wbui-cases"),
// each kept as a fuzz seed of the target and loaded into a freed state: what
// was said, then the state's lines when it is not empty (or nothing was
// said), must be what the reference reads. The number of files.
struct qx_test_buildertool {
  const char* cases;       // the reference's mode
  const char* extension;   // of the files it writes
  const char* fuzztarget;  // the seeds' folder
  std::function<void()> free;
  std::function<void(const char*)> load;
  std::function<bool()> empty;
  std::function<std::vector<std::string>()> lines;
};

inline int32_t qx_test_buildercases(const qx_test_buildertool& tool) {
  int32_t seen = 0;
  for (const std::string& line : qx_test_chunks3dlines(qx_test_builderpython({tool.cases, "."}))) {
    const std::string name = line.substr(0, line.find(' '));
    SCOPED_TRACE(name);
    ++seen;
    const std::string file = name + tool.extension;
    qx_test_fuzzseed(tool.fuzztarget, name, qx_test_readfile(file));
    tool.free();
    std::vector<std::string> got;
    for (const std::string& said : qx_test_console([&] { tool.load(file.c_str()); })) got.push_back("message " + said);
    if (!tool.empty() || got.empty())
      for (const std::string& l : tool.lines()) got.push_back(l);
    std::string joined;
    for (const std::string& l : got) joined += (joined.empty() ? "" : " / ") + l;
    EXPECT_EQ(name + " " + joined, line);
  }
  return seen;
}

// A fresh grid of w x h blocks of the size, its corner block at the
// position, in the world builder's state (which owns it): every surface
// one white channel of render type 19, no block shown, no models.
inline void qx_test_wbuildergrid(int32_t w, int32_t h, float size, int32_t x, int32_t y, int32_t z) {
  qx_twbuilder* s = qx_wbuilder_getstate();
  qx_mem_dealloc(s->block, "test", 0);
  s->posx = x, s->posy = y, s->posz = z;
  s->nbblockx = w, s->nbblocky = h, s->blocksize = size;
  s->block = static_cast<qx_twbuilderblock*>(qx_mem_clearalloc(sizeof(qx_twbuilderblock) * w * h, "test", 0));
  for (int32_t i = 0; i < w * h; ++i) {
    qx_twbuilderblock& b = s->block[i];
    for (qx_twbuildersurface* f : {&b.ceil, &b.ceilwall, &b.floor, &b.floorwall}) {
      f->nbchannel = 1;
      for (int32_t k = 0; k < 4; ++k) f->shader[k] = 19, f->color[k] = 0xFFFFFFFFu;
    }
    for (int32_t& m : b.modelindex) m = -1;
  }
}
