// World generation at the size of small levels, with the engine's default
// importer options (welding, polygon merging, octrees, raytraced light):
// the world it writes is the same, byte for byte, whether the weld's pairs
// are found through the grids or by trying every pair of objects and the
// shadow rays look at every object, and holds the same as the world the
// plain loops made before the grids existed (the crc of a dump of it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qx_array.h"
#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_light.h"
#include "qx_mem.h"
#include "qx_morvatin.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"
#include "qx_test_builder.h"
#include "qx_test_dialog.h"
#include "qx_test_fastsqrt.h"
#include "qx_test_files.h"
#include "qx_test_importer.h"
#include "qx_test_kes.h"
#include "qx_wbuilder.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// The engine's options as a fresh installation writes them.
std::vector<std::pair<std::string, std::string>> wbgendefaults() {
  std::vector<std::pair<std::string, std::string>> keys;
  for (int32_t i = 0; i < qx_morvatin_getnboption(); ++i) {
    const char *name, *value;
    qx_morvatin_getoption(i, &name, &value, nullptr);
    keys.emplace_back(name, value);
  }
  return keys;
}

// A model of two boxes, the second above the first.
qx_tscn3d* wbgenmodel() {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_createbox(s, "crate", 0, -40, 0, 40, 40, 40, 0, 2, 200, 200, 200, 200);
  qx_scn3d_createbox(s, "lid", 0, -100, 0, 30, 20, 30, 0, 2, 200, 150, 100, 50);
  return s;
}

// A grid of w x h blocks in rooms of room x room blocks, each its own sector
// joined to the previous room by a portal, random heights and prims, a
// model on some blocks, two instances (one inside the grid, one outside)
// and two lights.
void wbgengrid(int32_t w, int32_t h, int32_t room, uint32_t seed) {
  qx_wbuilder_install();
  qx_twbuilder* s = qx_wbuilder_getstate();
  s->flags = QX_WBUILDER_EDITION;
  qx_test_wbuildergrid(w, h, 256, 100, 0, -300);
  s->instance = qx_xarray_newarray(sizeof(qx_twbuilderinstance), "test", 0);
  auto** bitmap = static_cast<qx_tbitmap**>(
      qx_array_insertcellend(&s->nbbitmap, reinterpret_cast<void**>(&s->bitmap), sizeof(qx_tbitmap*), "test", 0));
  *bitmap = qx_bitmap_create("stone", 16, 16, 24);
  for (int32_t i = 0; i < (*bitmap)->size; ++i) (*bitmap)->picture[i] = static_cast<uint8_t>(i * 37 % 251);
  auto** model = static_cast<qx_tscn3d**>(
      qx_array_insertcellend(&s->nbmodel, reinterpret_cast<void**>(&s->model), sizeof(qx_tscn3d*), "test", 0));
  *model = wbgenmodel();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> height(0, 4), prim(0, 8), slot(0, 9);
  const int32_t rooms = (w + room - 1) / room;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      qx_twbuilderblock& b = *qx_wbuilder_getblock(x, y);
      b.flags = 0x1003 | (height(rng) == 0 ? 0x20 : 0);
      b.floorheight = height(rng);
      b.ceilheight = 16 + height(rng);
      b.floorprim = std::max(0, prim(rng) - 4);
      b.ceilprim = std::max(0, prim(rng) - 6);
      b.sector = (y / room) * rooms + x / room;
      b.collisionid = x & 3;
      if (x % room == 0 && x > 0 && y % room == 1) b.portal = 3, b.portalsize = 1;
      if (y % room == 0 && y > 0 && x % room == 2) b.portal = 1, b.portalsize = 0;
      if (slot(rng) == 0) b.modelindex[1] = 0, b.modelangy[1] = (x * 700) & 8191, b.modelposx[1] = 20;
      b.floor.texture[0] = 0;
    }
  const qx_twbuilderinstance inside{"inside", 0, 0, 100.0f + 256 * 2, -50, -300.0f + 256 * 3, 0, 1024, 0};
  const qx_twbuilderinstance outside{"outside", 0, 0, -5000, 0, 9000, 0, 0, 0};
  for (const qx_twbuilderinstance& in : {inside, outside})
    *static_cast<qx_twbuilderinstance*>(qx_xarray_insertcellend(s->instance, "test", 0)) = in;
  s->light = static_cast<qx_tlight*>(qx_mem_clearalloc(sizeof(qx_tlight) * 2, "test", 0));
  s->nblight = 2;
  for (int32_t i = 0; i < 2; ++i) {
    qx_tlight& l = s->light[i];
    std::snprintf(l.name, sizeof l.name, "lamp%d", i);
    l.firstx = 100.0f + 256 * (i ? w - 2 : 1), l.firsty = -600, l.firstz = -300.0f + 256 * (h / 2);
    l.radius = 1500;
    l.red = 255, l.green = 220 - 40 * i, l.blue = 180;
  }
}

// What the generated world holds, written out field by field: materials by
// bitmap name, then every sector's scene (objects with their names, flags,
// hierarchy, position, points, faces and corners) and portals. It does not
// hang on the file format, so a change of the writer leaves it be.
std::vector<uint8_t> wbgendump(const qx_tworld3d* w) {
  std::vector<uint8_t> out;
  auto raw = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  auto i32 = [&](int32_t v) { raw(&v, 4); };
  auto text = [&](const char* t) { raw(t, std::strlen(t) + 1); };
  i32(w->materialcount);
  for (int32_t m = 0; m < w->materialcount; ++m) text(w->materials[m].bitmap ? w->materials[m].bitmap->name : "-");
  i32(w->sectorcount);
  for (int32_t k = 0; k < w->sectorcount; ++k) {
    const qx_tworld3dsector& sector = w->sectors[k];
    i32(sector.portalcount);
    for (int32_t j = 0; j < sector.portalcount; ++j) i32(sector.portals[j].target), i32(sector.portals[j].object);
    const qx_tscn3d* scene = sector.scene;
    text(scene->name);
    i32(scene->objectcount);
    i32(scene->rootcount);
    raw(scene->roots, 4 * static_cast<size_t>(scene->rootcount));
    for (int32_t i = 0; i < scene->objectcount; ++i) {
      const qx_tobj3d* o = scene->objects[i];
      text(o->name);
      raw(&o->flags, 4), i32(o->parent), i32(o->collisionid);
      raw(&o->x, 12), raw(o->centre, 12), raw(&o->radius, 4);
      i32(o->childcount), raw(o->children, 4 * static_cast<size_t>(o->childcount));
      i32(o->pointcount), raw(o->points, 12 * static_cast<size_t>(o->pointcount));
      i32(o->facecount), raw(o->faces, sizeof(qx_tobj3dface) * static_cast<size_t>(o->facecount));
      i32(o->cornercount), raw(o->corners, sizeof(qx_tobj3dcorner) * static_cast<size_t>(o->cornercount));
    }
  }
  return out;
}

uint32_t wbgencrc(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int32_t k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Generates the grid into a new level (twice when asked, the second time
// over the world of the first) and returns the world file's bytes, and the
// dump of what the world holds.
std::vector<uint8_t> wbgenworld(int32_t w, int32_t h, int32_t room, uint32_t seed, bool twice, bool plain,
                                std::vector<uint8_t>* dump) {
  wbgengrid(w, h, room, seed);
  if (plain) qx_scn3d_setsnapgrid(INT32_MAX, INT64_MAX);
  qx_tbase* level = qx_base_new();
  {
    // With a plug-in's square root the shadow rays look at every object.
    qx_test_fastsqrtplugin plugin(plain);
    qx_test_console([&] {
      qx_wbuilder_generate(level);
      if (twice) qx_wbuilder_generate(level);
    });
  }
  qx_scn3d_setsnapgrid(-1, -1);
  const std::string name = "generated_" + std::to_string(seed) + (plain ? "_plain" : "") + ".wld";
  EXPECT_EQ(qx_world3d_save(qx_base_getworld3d(level), name.c_str(), nullptr), 0);
  *dump = wbgendump(qx_base_getworld3d(level));
  qx_base_free(level);
  qx_wbuilder_free();
  qx_wbuilder_uninstall();
  return qx_test_readfile(name);
}

}  // namespace

TEST(qx_wbuildergenerate, worlds_match_the_plain_loops) {
  qx_test_kesfresh fresh;
  qx_test_folder folder;
  qx_test_importersettings settings(wbgendefaults());
  const float welding = qx_eng3d_getweldingsize();
  qx_eng3d_setweldingsize(1.0f);
  struct grid {
    int32_t w, h, room;
    uint32_t seed;
    bool twice;
    uint32_t crc;  // of the dump of the world the plain loops made before the grids existed
  };
  const grid grids[] = {
      {8, 8, 4, 1, false, 0x080ae7abu},
      {13, 7, 5, 2, false, 0x6b6c7e6au},
      {9, 10, 3, 3, true, 0xba67c2bfu},
  };
  for (const grid& g : grids) {
    SCOPED_TRACE("grid " + std::to_string(g.w) + " x " + std::to_string(g.h) + " seed " + std::to_string(g.seed));
    std::vector<uint8_t> fastdump, plaindump;
    const std::vector<uint8_t> fast = wbgenworld(g.w, g.h, g.room, g.seed, g.twice, false, &fastdump);
    const std::vector<uint8_t> plain = wbgenworld(g.w, g.h, g.room, g.seed, g.twice, true, &plaindump);
    ASSERT_GT(fast.size(), 1000u);
    EXPECT_TRUE(fast == plain) << fast.size() << " bytes against " << plain.size();
    EXPECT_TRUE(fastdump == plaindump);
    EXPECT_EQ(wbgencrc(fastdump), g.crc);
  }
  qx_eng3d_setweldingsize(welding);
}
