// The world builder's view and generation: the faces of every block kind
// recorded as they are handed to the pipeline (corners named K, L, M, N
// with their height in eighths, u and v), portal marks and sector boxes,
// the view's models and actors in a level, and the world generated from a
// grid and removed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_array.h"
#include "qx_base.h"
#include "qx_model.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_obj3drec.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_test_builder.h"
#include "qx_test_dialog.h"
#include "qx_test_eng3d.h"
#include "qx_test_importer.h"
#include "qx_test_kes.h"
#include "qx_test_scn3d.h"
#include "qx_wbuilder.h"
#include "qx_wbuildershape.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr float kposx = 1000, kposy = 64, kposz = -2000;

std::vector<std::string> wbviewfaces;
float wbviewsize = 256;

// A recorded corner: its letter relative to the centre of the block it
// belongs to (the block of the first corner's nearest centre is not known,
// so corners are named by the block given to the recorder), its height in
// eighths, u and v.
int32_t wbviewx = 0, wbviewy = 0;

std::string wbviewcorner(const qx_teng3dpoint& p) {
  const float cx = kposx + wbviewsize * wbviewx, cz = kposz + wbviewsize * wbviewy;
  const bool right = p.x > cx, far = p.w > cz;
  const char letter = right ? (far ? 'M' : 'L') : (far ? 'N' : 'K');
  const float h = wbviewsize != 0 ? (kposy - p.y) / (wbviewsize * 0.125f) : 0.0f;
  char text[64];
  std::snprintf(text, sizeof text, "%c%g:%g,%g", letter, h, p.u[0], p.v[0]);
  return text;
}

void wbviewrecord(int32_t count, float, float, float, qx_tmatrix*, const int32_t* materials, const int32_t* alphas,
                  const int32_t* reds, const int32_t* greens, const int32_t* blues, const int32_t* shaders,
                  int32_t flags) {
  std::string face;
  for (int32_t i = 0; i < qx_eng3d_state.staged; ++i) face += wbviewcorner(qx_eng3d_state.staging[i]) + " ";
  char tail[128];
  std::snprintf(tail, sizeof tail, "| c%d m%d s%d %d,%d,%d,%d two%d", count, materials[0], shaders[0], alphas[0],
                reds[0], greens[0], blues[0], flags);
  wbviewfaces.push_back(face + tail);
}

// Every face of the grid, corners named after block (x, y).
std::vector<std::string> wbviewdraw(int32_t x, int32_t y) {
  wbviewfaces.clear();
  wbviewx = x, wbviewy = y;
  qx_tmatrix m{};
  qx_wbuilder_drawgrid(0, 0, 0, &m, wbviewrecord);
  return wbviewfaces;
}

// A grid of w x h fresh blocks at the test's position.
struct wbviewgrid {
  wbviewgrid(int32_t w, int32_t h, float size = 256) {
    qx_wbuilder_install();
    qx_twbuilder* s = qx_wbuilder_getstate();
    s->flags = QX_WBUILDER_EDITION;
    qx_test_wbuildergrid(w, h, size, static_cast<int32_t>(kposx), static_cast<int32_t>(kposy),
                         static_cast<int32_t>(kposz));
    wbviewsize = size;
    s->instance = qx_xarray_newarray(sizeof(qx_twbuilderinstance), "test", 0);
  }
  ~wbviewgrid() {
    qx_wbuilder_free();  // the models it was given are scenes of this test's heap
    qx_wbuilder_uninstall();
  }
  qx_twbuilderblock& at(int32_t x, int32_t y) { return *qx_wbuilder_getblock(x, y); }
};

const std::string kfloor = "| c1 m0 s19 255,255,255,255 two0";

}  // namespace

TEST(qx_wbuilderview, floors_ceilings_and_prims) {
  struct row {
    const char* what;
    int32_t floorprim, ceilprim, flags;
    std::vector<std::string> expected;  // faces of block (0, 1) of a 1 x 2 grid, block (0, 0) at floor 4
  };
  const row rows[] = {
      {"square floor and ceiling", 0, 0, 0x3,
       {"K0:255,0 L0:0,0 M0:0,255 N0:255,255 " + kfloor, "N8:255,0 M8:0,0 L8:0,255 K8:255,255 " + kfloor}},
      {"ceiling hidden: no floor face", 0, 0, 0x2, {}},
      {"floor prim 1 leaves out K, its half at (0, 0)'s floor", 1, 0, 0x3,
       {"L0:0,0 M0:0,255 N0:255,255 " + kfloor, "K4:255,0 L4:0,0 N4:255,255 " + kfloor,
        "N8:255,0 M8:0,0 L8:0,255 K8:255,255 " + kfloor}},
      {"the other half without the ceiling shown", 1, 0, 0x2, {"K4:255,0 L4:0,0 N4:255,255 " + kfloor}},
      {"a diagonal wall between the halves", 1, 0, 0x1002,
       {"K4:255,0 L4:0,0 N4:255,255 " + kfloor, "N4:0,-128 L4:255,-128 L0:255,0 N0:0,0 " + kfloor}},
      {"ceiling prim 4: its neighbour is outside, no half", 0, 4, 0x1,
       {"N8:255,0 L8:0,255 K8:255,255 " + kfloor}},
      {"ceiling prim 1 takes (0, 0)'s ceiling", 0, 1, 0x11,
       {"N8:255,0 M8:0,0 L8:0,255 | c1 m0 s19 255,255,255,255 two1",
        "N4:255,0 L4:0,255 K4:255,255 | c1 m0 s19 255,255,255,255 two1"}},
      {"floor prim 3: no half outside the grid, no wall on the edge it skips", 3, 0, 0x1002, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    wbviewgrid g(1, 2);
    g.at(0, 0).floorheight = 4;
    qx_twbuilderblock& b = g.at(0, 1);
    b.flags = r.flags;
    b.ceilheight = 8;
    b.floorprim = r.floorprim;
    b.ceilprim = r.ceilprim;
    EXPECT_EQ(wbviewdraw(0, 1), r.expected);
  }
}

TEST(qx_wbuilderview, walls_between_neighbours) {
  struct row {
    const char* what;
    float size;
    int32_t high, lowfloor, lowceil;
    std::vector<std::string> expected;  // faces named after block (0, 0), the higher one
  };
  const row rows[] = {
      {"floor 5 over floor 2 ceiling 8", 256, 5, 2, 8, {"M5:255,160 L5:0,160 L2:0,256 M2:255,256 " + kfloor}},
      {"the same span for any block size", 16, 5, 2, 8, {"M5:255,160 L5:0,160 L2:0,256 M2:255,256 " + kfloor}},
      {"and for size 0", 0, 5, 2, 8, {}},
      {"the lower ceiling at 2: no wall", 256, 5, 2, 0, {}},
      {"only up to the neighbour's ceiling", 256, 8, 2, 3, {"M5:255,0 L5:0,0 L2:0,96 M2:255,96 " + kfloor}},
      {"equal heights: no wall", 256, 4, 4, 8, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    wbviewgrid g(2, 1, r.size);
    g.at(0, 0).flags = 0x1002;
    g.at(0, 0).floorheight = r.high;
    g.at(1, 0).floorheight = r.lowfloor;
    g.at(1, 0).ceilheight = r.lowceil;
    std::vector<std::string> got = wbviewdraw(0, 0);
    if (r.size == 0) {
      // All corners meet at one point: only the wall's count and its v
      // values can be seen.
      ASSERT_EQ(got.size(), 1u);
      EXPECT_NE(got[0].find(":255,160 "), std::string::npos) << got[0];
      EXPECT_NE(got[0].find(",256 "), std::string::npos) << got[0];
      continue;
    }
    EXPECT_EQ(got, r.expected);
  }
}

// Each floor prim on the middle block of 3 x 3, the neighbour whose height
// its other half takes at floor 4: that half, then one diagonal wall from
// the block's floor 0 down to 4 (v goes negative).
TEST(qx_wbuilderview, the_diagonal_wall_of_every_prim) {
  struct row {
    int32_t prim, nx, ny;
    std::vector<std::string> expected;
  };
  const row rows[] = {
      {1, 1, 0, {"K4:255,0 L4:0,0 N4:255,255 " + kfloor, "N4:0,-128 L4:255,-128 L0:255,0 N0:0,0 " + kfloor}},
      {2, 0, 1, {"K4:255,0 M4:0,255 N4:255,255 " + kfloor, "K0:255,0 M0:0,0 M4:0,-128 K4:255,-128 " + kfloor}},
      {3, 2, 1, {"K4:255,0 L4:0,0 M4:0,255 " + kfloor, "M0:255,0 K0:0,0 K4:0,-128 M4:255,-128 " + kfloor}},
      {4, 1, 2, {"L4:0,0 M4:0,255 N4:255,255 " + kfloor, "N0:255,0 L0:0,0 L4:0,-128 N4:255,-128 " + kfloor}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.prim);
    wbviewgrid g(3, 3);
    g.at(r.nx, r.ny).floorheight = 4;
    g.at(1, 1).flags = 0x1002;
    g.at(1, 1).ceilheight = 8;
    g.at(1, 1).floorprim = r.prim;
    EXPECT_EQ(wbviewdraw(1, 1), r.expected);
  }
}

TEST(qx_wbuilderview, ceiling_walls_and_the_four_edges) {
  // A block with walls, ceiling 16 above floor 0, in the middle of 3 x 3
  // neighbours whose ceilings reach 20: one ceiling wall per edge, in the
  // order (x, y - 1), (x, y + 1), (x - 1, y), (x + 1, y).
  wbviewgrid g(3, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) g.at(x, y).ceilheight = 20;
  qx_twbuilderblock& b = g.at(1, 1);
  b.flags = 0x1001;
  b.ceilheight = 16;
  const std::string wall = "| c1 m0 s19 255,255,255,255 two0";
  EXPECT_EQ(wbviewdraw(1, 1),
            (std::vector<std::string>{"N16:255,0 M16:0,0 L16:0,255 K16:255,255 " + wall,
                                      "K16:0,128 L16:255,128 L20:255,0 K20:0,0 " + wall,
                                      "N20:255,0 M20:0,0 M16:0,128 N16:255,128 " + wall,
                                      "K20:255,0 N20:0,0 N16:0,128 K16:255,128 " + wall,
                                      "M20:255,0 L20:0,0 L16:0,128 M16:255,128 " + wall}));
}

TEST(qx_wbuilderview, portal_marks_and_sector_boxes) {
  wbviewgrid g(10, 10);
  qx_twbuilder* s = qx_wbuilder_getstate();
  qx_twbuilderblock& p = g.at(4, 6);
  p.portal = 3;
  p.portalsize = 2;
  p.floorheight = 1;
  p.ceilheight = 8;
  p.sector = 1;
  g.at(2, 2).sector = 3, g.at(2, 2).floorheight = 2, g.at(2, 2).ceilheight = 4;
  g.at(7, 3).sector = 3, g.at(7, 3).floorheight = 5, g.at(7, 3).ceilheight = 6;
  g.at(9, 9).sector = 7;  // not built: no box for 7
  EXPECT_TRUE(wbviewdraw(0, 0).empty()) << "marks and boxes only with the sector flag";
  s->flags |= QX_WBUILDER_SHOWSECTOR;
  wbviewfaces.clear();
  std::vector<std::pair<std::vector<float>, std::string>> faces;
  qx_tmatrix m{};
  qx_wbuilder_drawgrid(0, 0, 0, &m,
                       [](int32_t, float, float, float, qx_tmatrix*, const int32_t* materials, const int32_t* a,
                          const int32_t* r, const int32_t* gr, const int32_t* b, const int32_t* shaders, int32_t) {
                         std::string text;
                         for (int32_t i = 0; i < qx_eng3d_state.staged; ++i) {
                           const qx_teng3dpoint& c = qx_eng3d_state.staging[i];
                           char corner[80];
                           std::snprintf(corner, sizeof corner, "(%g %g %g) ", (c.x - kposx) / 256,
                                         (kposy - c.y) / 32, (c.w - kposz) / 256);
                           text += corner;
                         }
                         char tail[80];
                         std::snprintf(tail, sizeof tail, "| m%d s%d %d,%d,%d,%d", materials[0], shaders[0], a[0],
                                       r[0], gr[0], b[0]);
                         wbviewfaces.push_back(text + tail);
                       });
  const std::string portal = "| m0 s3 128,128,255,128", box = "| m0 s3 128,128,128,255";
  const std::vector<std::string> expected = {
      // The portal on edge x = 3.5 from row 5.5 to 8.5, once each way.
      "(3.5 1 5.5) (3.5 1 8.5) (3.5 9 8.5) (3.5 9 5.5) " + portal,
      "(3.5 9 5.5) (3.5 9 8.5) (3.5 1 8.5) (3.5 1 5.5) " + portal,
      // Sector 1: the portal's block alone.
      "(3.5 1 5.5) (3.5 1 6.5) (4.5 1 6.5) (4.5 1 5.5) " + box,
      "(3.5 9 5.5) (4.5 9 5.5) (4.5 9 6.5) (3.5 9 6.5) " + box,
      "(3.5 1 5.5) (3.5 9 5.5) (3.5 9 6.5) (3.5 1 6.5) " + box,
      "(4.5 1 5.5) (4.5 1 6.5) (4.5 9 6.5) (4.5 9 5.5) " + box,
      "(3.5 1 5.5) (4.5 1 5.5) (4.5 9 5.5) (3.5 9 5.5) " + box,
      "(3.5 1 6.5) (3.5 9 6.5) (4.5 9 6.5) (4.5 1 6.5) " + box,
      // Sector 3: from the lowest floor (2) to the highest ceiling (11).
      "(1.5 2 1.5) (1.5 2 3.5) (7.5 2 3.5) (7.5 2 1.5) " + box,
      "(1.5 11 1.5) (7.5 11 1.5) (7.5 11 3.5) (1.5 11 3.5) " + box,
      "(1.5 2 1.5) (1.5 11 1.5) (1.5 11 3.5) (1.5 2 3.5) " + box,
      "(7.5 2 1.5) (7.5 2 3.5) (7.5 11 3.5) (7.5 11 1.5) " + box,
      "(1.5 2 1.5) (7.5 2 1.5) (7.5 11 1.5) (1.5 11 1.5) " + box,
      "(1.5 2 3.5) (1.5 11 3.5) (7.5 11 3.5) (7.5 2 3.5) " + box,
  };
  EXPECT_EQ(wbviewfaces, expected);
}

class qx_wbuilderdisplay : public qx_test_eng3d {};

// The grid reaches the pipeline only in edition mode.
TEST_F(qx_wbuilderdisplay, display_needs_edition_mode_and_blocks) {
  installrecording(0);
  qx_eng3d_setfov(256);
  qx_tbase* level = qx_base_new();
  qx_base_setcamerapos(level, kposx, kposy - 128, kposz + 1500);
  {
    wbviewgrid g(1, 1);
    g.at(0, 0).flags = 0x33;
    g.at(0, 0).ceilheight = 8;
    for (int32_t edition : {0, 1}) {
      SCOPED_TRACE(edition);
      qx_wbuilder_getstate()->flags = edition;
      qx_eng3d_resetrenderface();
      qx_eng3d_begin3d();
      qx_wbuilder_display(level);
      qx_eng3d_end3d();
      // The last face, the ceiling, stays staged.
      EXPECT_EQ(qx_eng3d_state.staged, edition ? 4 : 0);
      // Seen from in front (the camera looks along -z at angle 0), both
      // faces reach the renderer.
      qx_test_eng3dseen = {};
      qx_eng3d_begin3d();
      qx_wbuilder_display(level);
      qx_eng3d_end3d();
      EXPECT_EQ(qx_test_eng3dseen.draws.size(), edition ? 2u : 0u);
    }
  }
  qx_base_free(level);
}

namespace {

qx_tscn3d* wbviewscene(const char* name) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, name);
  const int32_t o = qx_test_scn3dobject(s, "box");
  qx_test_scn3dface(s, o, {{0, 0, 0}, {10, 0, 0}, {0, 10, 10}});
  return s;
}

void wbviewaddmodel(const char* name) {
  qx_twbuilder* s = qx_wbuilder_getstate();
  auto** cell = static_cast<qx_tscn3d**>(
      qx_array_insertcellend(&s->nbmodel, reinterpret_cast<void**>(&s->model), sizeof(qx_tscn3d*), "test", 0));
  *cell = wbviewscene(name);
}

}  // namespace

TEST(qx_wbuilderview, install_and_uninstall_keep_the_levels_own_models) {
  qx_test_kesfresh fresh;
  qx_tbase* level = qx_base_new();
  qx_base_insertmodel(level, "own");
  {
    wbviewgrid g(2, 1);
    for (const char* n : {"m0", "m1", "m2"}) wbviewaddmodel(n);
    qx_twbuilderblock& b = g.at(1, 0);
    b.modelindex[2] = 1;
    b.modelposx[2] = 5;
    b.modelposy[2] = 6;
    b.floorheight = 8;
    b.modelangy[2] = 2048;
    auto* in = static_cast<qx_twbuilderinstance*>(qx_xarray_insertcellend(qx_wbuilder_getstate()->instance, "test", 0));
    *in = qx_twbuilderinstance{};
    qx_str_copy(in->name, "door");
    in->model = 2;
    in->posx = 7;
    qx_wbuilder_installdisplay(level);
    ASSERT_EQ(qx_base_getnbmodel(level), 4);
    EXPECT_EQ(qx_wbuilder_getstate()->firstmodel, 1);
    EXPECT_STREQ(qx_model_getname(qx_base_getindexedmodel(level, 2)), "m1");
    ASSERT_EQ(qx_base_getnbactor(level), 2);
    qx_tactor* a = qx_base_getindexedactor(level, 0);
    EXPECT_STREQ(qx_actor_getname(a), "wbuilder");
    EXPECT_EQ(in->actor, 1);
    float x = 0, y = 0, z = 0;
    qx_actor_getfirstpos(a, &x, &y, &z);
    EXPECT_EQ(x, kposx + 256 + 5);
    EXPECT_EQ(y, kposy + 6 - 256);
    EXPECT_EQ(z, kposz);
    qx_wbuilder_uninstalldisplay(level);
    ASSERT_EQ(qx_base_getnbmodel(level), 1);
    EXPECT_STREQ(qx_model_getname(qx_base_getindexedmodel(level, 0)), "own");
    EXPECT_EQ(qx_base_getnbactor(level), 0);
    // Outside edition mode neither does anything.
    qx_wbuilder_getstate()->flags = 0;
    qx_wbuilder_installdisplay(level);
    EXPECT_EQ(qx_base_getnbmodel(level), 1);
  }
  qx_base_free(level);
}

// ---- Generation ----

namespace {

// An object's faces: corners as (x in blocks from posx, height in eighths,
// z in blocks from posz, u, v) with the vertex colour when it is not black,
// then the face's channel count, material, shader, colour and two-sided flag.
std::vector<std::string> wbgenfaces(qx_tscn3d* scene, const char* name) {
  std::vector<std::string> out;
  qx_tobj3d* o = qx_scn3d_getnamedobj3d(scene, name);
  if (!o) return {"missing " + std::string(name)};
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    std::string text;
    for (int32_t c = 0; c < face.cornercount; ++c) {
      const qx_tobj3dcorner& k = o->corners[face.first + c];
      const float* p = &o->points[3 * k.point];
      char corner[120];
      std::snprintf(corner, sizeof corner, "(%g %g %g %g %g", (p[0] + o->x - kposx) / 256,
                    (kposy - p[1] - o->y) / 32, (p[2] + o->z - kposz) / 256, k.u[0], k.v[0]);
      text += corner;
      if (k.sr || k.sg || k.sb) text += " " + std::to_string(k.sr) + "," + std::to_string(k.sg) + "," + std::to_string(k.sb);
      text += ") ";
    }
    char tail[120];
    std::snprintf(tail, sizeof tail, "| c%d m%d s%d %d,%d,%d,%d two%d", face.channelcount, face.material[0],
                  face.shader[0], face.colour[0][0], face.colour[0][1], face.colour[0][2], face.colour[0][3],
                  face.flags & 1);
    out.push_back(text + tail);
  }
  return out;
}

// Object name, its parent's name (- for a root), hidden or not, its faces.
std::vector<std::string> wbgenobjects(qx_tscn3d* scene) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < scene->objectcount; ++i) {
    qx_tobj3d* o = scene->objects[i];
    out.push_back(std::string(o->name) + " < " + (o->parent >= 0 ? scene->objects[o->parent]->name : "-") +
                  ((o->flags & QX_OBJ3D_HIDDEN) ? " hidden" : "") + " faces " + std::to_string(o->facecount));
  }
  return out;
}

qx_tscn3d* wbgenscene(std::vector<std::string>* said = nullptr) {
  qx_tscn3d* scene = nullptr;
  const std::vector<std::string> lines = qx_test_console([&] { scene = qx_wbuilder_generatescene(nullptr); });
  if (said) *said = lines;
  return scene;
}

const std::string kblockface = "| c1 m0 s19 255,255,255,255 two0";

}  // namespace

TEST(qx_wbuildergenerate, one_block_gives_a_box_a_floor_and_a_ceiling) {
  qx_test_kesfresh fresh;
  wbviewgrid g(1, 1);
  g.at(0, 0).flags = 0x1003;
  g.at(0, 0).ceilheight = 8;
  g.at(0, 0).collisionid = 5;
  std::vector<std::string> said;
  qx_tscn3d* scene = wbgenscene(&said);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(said, (std::vector<std::string>{"Generating world sector...", "Generating world grid...",
                                            "Generating world model...", "Generating world instance...",
                                            "Generating world light..."}));
  EXPECT_EQ(wbgenobjects(scene), (std::vector<std::string>{"sector_wbuilder_0 < - hidden faces 6",
                                                           "wbuilder_1 < sector_wbuilder_0 faces 1",
                                                           "wbuilder_2 < sector_wbuilder_0 faces 1"}));
  const std::string box = "| c1 m0 s3 128,128,128,255 two0";
  EXPECT_EQ(wbgenfaces(scene, "sector_wbuilder_0"),
            (std::vector<std::string>{
                "(-0.5 0 -0.5 0 0 255,255,255) (-0.5 0 0.5 0 0 255,255,255) (0.5 0 0.5 0 0 255,255,255) (0.5 0 -0.5 0 0 255,255,255) " + box,
                "(-0.5 8 -0.5 0 0 255,255,255) (0.5 8 -0.5 0 0 255,255,255) (0.5 8 0.5 0 0 255,255,255) (-0.5 8 0.5 0 0 255,255,255) " + box,
                "(-0.5 0 -0.5 0 0 255,255,255) (-0.5 8 -0.5 0 0 255,255,255) (-0.5 8 0.5 0 0 255,255,255) (-0.5 0 0.5 0 0 255,255,255) " + box,
                "(0.5 0 -0.5 0 0 255,255,255) (0.5 0 0.5 0 0 255,255,255) (0.5 8 0.5 0 0 255,255,255) (0.5 8 -0.5 0 0 255,255,255) " + box,
                "(-0.5 0 -0.5 0 0 255,255,255) (0.5 0 -0.5 0 0 255,255,255) (0.5 8 -0.5 0 0 255,255,255) (-0.5 8 -0.5 0 0 255,255,255) " + box,
                "(-0.5 0 0.5 0 0 255,255,255) (-0.5 8 0.5 0 0 255,255,255) (0.5 8 0.5 0 0 255,255,255) (0.5 0 0.5 0 0 255,255,255) " + box}));
  EXPECT_EQ(wbgenfaces(scene, "wbuilder_1"),
            (std::vector<std::string>{"(-0.5 0 -0.5 255 0) (0.5 0 -0.5 0 0) (0.5 0 0.5 0 255) (-0.5 0 0.5 255 255) " + kblockface}));
  EXPECT_EQ(wbgenfaces(scene, "wbuilder_2"),
            (std::vector<std::string>{"(-0.5 8 0.5 255 0) (0.5 8 0.5 0 0) (0.5 8 -0.5 0 255) (-0.5 8 -0.5 255 255) " + kblockface}));
  // The box's pivot is its centre; the geometry keeps its collision id.
  qx_tobj3d* sector = qx_scn3d_getnamedobj3d(scene, "sector_wbuilder_0");
  EXPECT_EQ(sector->y, kposy - 128);
  EXPECT_EQ(qx_obj3d_getcollisionid(qx_scn3d_getnamedobj3d(scene, "wbuilder_1")), 5);
  qx_scn3d_free(scene);
}

TEST(qx_wbuildergenerate, walls_prims_and_empty_sectors) {
  qx_test_kesfresh fresh;
  {
    // Floors 0 and 4 under ceilings at 16: the higher block's wall from 4
    // down to 0, v 128 to 256; the lower block none. Block flags reach the
    // objects.
    wbviewgrid g(2, 1);
    g.at(0, 0).flags = 0x1003, g.at(0, 0).ceilheight = 16;
    g.at(1, 0).flags = 0x1003 | 0x8 | 0x80, g.at(1, 0).floorheight = 4, g.at(1, 0).ceilheight = 12;
    qx_tscn3d* scene = wbgenscene();
    EXPECT_EQ(wbgenobjects(scene), (std::vector<std::string>{
                                       "sector_wbuilder_0 < - hidden faces 6", "wbuilder_1 < sector_wbuilder_0 faces 1",
                                       "wbuilder_2 < sector_wbuilder_0 faces 1",
                                       "wbuilder_3 < sector_wbuilder_0 hidden faces 2",
                                       "wbuilder_4 < sector_wbuilder_0 hidden faces 1"}));
    EXPECT_EQ(wbgenfaces(scene, "wbuilder_3")[1],
              "(0.5 4 -0.5 255 128) (0.5 4 0.5 0 128) (0.5 0 0.5 0 256) (0.5 0 -0.5 255 256) " + kblockface);
    EXPECT_TRUE(scene->objects[3]->flags & QX_OBJ3D_ENVLIGHT);
    qx_scn3d_free(scene);
  }
  {
    // Floor prim 1 on (0, 1) under (0, 0) at floor 3: two triangles on the
    // diagonal from corner 2 to corner 3 and a diagonal wall; no edge wall.
    wbviewgrid g(1, 2);
    g.at(0, 0).floorheight = 3;
    g.at(0, 1).flags = 0x1003, g.at(0, 1).ceilheight = 8, g.at(0, 1).floorprim = 1;
    qx_tscn3d* scene = wbgenscene();
    EXPECT_EQ(wbgenfaces(scene, "wbuilder_1"),
              (std::vector<std::string>{"(0.5 0 0.5 0 0) (0.5 0 1.5 0 255) (-0.5 0 1.5 255 255) " + kblockface,
                                        "(-0.5 3 0.5 255 0) (0.5 3 0.5 0 0) (-0.5 3 1.5 255 255) " + kblockface,
                                        "(-0.5 3 1.5 0 -96) (0.5 3 0.5 255 -96) (0.5 0 0.5 255 0) (-0.5 0 1.5 0 0) " + kblockface}));
    qx_scn3d_free(scene);
  }
  {
    // Sectors 0 and 3 in use: four boxes, 1 and 2 at the start bounds.
    wbviewgrid g(2, 1);
    g.at(0, 0).ceilheight = 8;
    g.at(1, 0).ceilheight = 8, g.at(1, 0).sector = 3;
    qx_tscn3d* scene = wbgenscene();
    int32_t boxes = 0;
    for (int32_t i = 0; i < scene->objectcount; ++i) boxes += std::string(scene->objects[i]->name).rfind("sector_wbuilder_", 0) == 0;
    EXPECT_EQ(boxes, 4);
    float minx, maxx, miny, maxy, minz, maxz;
    qx_obj3d_calculatebox(qx_scn3d_getnamedobj3d(scene, "sector_wbuilder_2"), &minx, &maxx, &miny, &maxy, &minz, &maxz);
    EXPECT_EQ(std::vector<float>({minx, maxx, minz, maxz}), std::vector<float>({-655360, 655360, -655360, 655360}));
    qx_scn3d_free(scene);
  }
}

TEST(qx_wbuildergenerate, portals_span_their_blocks_and_join_two_sectors) {
  qx_test_kesfresh fresh;
  {
    // Portal 1 of size 2 on (0, 0), no block (0, -1): three blocks along x,
    // both objects under the block's own box.
    wbviewgrid g(3, 1);
    g.at(0, 0).portal = 1, g.at(0, 0).portalsize = 2, g.at(0, 0).ceilheight = 8, g.at(0, 0).floorheight = 1;
    qx_tscn3d* scene = wbgenscene();
    const std::string portal = "| c1 m0 s3 0,128,255,128 two0";
    const std::string w = " 0 0 255,255,255)";
    EXPECT_EQ(wbgenfaces(scene, "portal_wbuilder_1"),
              (std::vector<std::string>{"(-0.5 9 -0.5" + w + " (2.5 9 -0.5" + w + " (2.5 1 -0.5" + w + " (-0.5 1 -0.5" + w + " " + portal}));
    EXPECT_EQ(wbgenfaces(scene, "portal_wbuilder_2"),
              (std::vector<std::string>{"(-0.5 1 -0.5" + w + " (2.5 1 -0.5" + w + " (2.5 9 -0.5" + w + " (-0.5 9 -0.5" + w + " " + portal}));
    // The floor object made before them got no face and went again.
    EXPECT_EQ(wbgenobjects(scene), (std::vector<std::string>{"sector_wbuilder_0 < - hidden faces 6",
                                                             "portal_wbuilder_1 < sector_wbuilder_0 faces 1",
                                                             "portal_wbuilder_2 < sector_wbuilder_0 faces 1"}));
    qx_scn3d_free(scene);
  }
  struct row {
    int32_t q;
    std::vector<std::string> a, b;  // corners as (along, height), along 0 the start
  };
  // Portal q on block (1, 1) of a 3 x 3 grid, floor 10, ceiling 18; the
  // neighbour on the opened side in sector 2.
  const row rows[] = {{1, {"a18", "e18", "e10", "a10"}, {"a10", "e10", "e18", "a18"}},
                      {2, {"a10", "e10", "e18*", "a18"}, {"a18", "e18", "e10*", "a10"}},
                      {3, {"a10", "e10", "e18", "a18"}, {"a18", "e18", "e10", "a10"}},
                      {4, {"e10", "a10", "a18", "e18"}, {"e18", "a18", "a10", "e10"}}};
  const int32_t dx[5] = {0, 0, 0, -1, 1}, dy[5] = {0, -1, 1, 0, 0};
  for (const row& r : rows) {
    SCOPED_TRACE(r.q);
    wbviewgrid g(3, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 3; ++x) g.at(x, y).ceilheight = 4;
    qx_twbuilderblock& b = g.at(1, 1);
    b.portal = r.q, b.floorheight = 10, b.ceilheight = 8;
    g.at(1 + dx[r.q], 1 + dy[r.q]).sector = 2;
    qx_tscn3d* scene = wbgenscene();
    const bool alongx = r.q <= 2;
    for (int32_t which = 0; which < 2; ++which) {
      qx_tobj3d* o = qx_scn3d_getnamedobj3d(scene, ("portal_wbuilder_" + std::to_string(3 + which)).c_str());
      ASSERT_NE(o, nullptr);
      std::vector<std::string> got;
      for (int32_t c = 0; c < 4; ++c) {
        const qx_tobj3dcorner& k = o->corners[o->faces[0].first + c];
        const float* p = &o->points[3 * k.point];
        const float along = alongx ? (p[0] + o->x - kposx) / 256 : (p[2] + o->z - kposz) / 256;
        const float h = (kposy - p[1] - o->y) / 32;
        std::string t = (along < 1 ? "a" : "e") + std::to_string(static_cast<int32_t>(std::lround(h)));
        if (k.sb == 0) {
          t += "*";
          EXPECT_EQ(k.v[0], 64.0f) << "(10 mod 8) x 32";
          EXPECT_EQ(k.sr, 255);
          EXPECT_EQ(k.sg, 255);
        }
        got.push_back(t);
      }
      EXPECT_EQ(got, which ? r.b : r.a);
      EXPECT_STREQ(scene->objects[o->parent]->name, which ? "sector_wbuilder_2" : "sector_wbuilder_0");
    }
    qx_scn3d_free(scene);
  }
}

TEST(qx_wbuildergenerate, models_instances_and_lights) {
  qx_test_kesfresh fresh;
  wbviewgrid g(3, 1);
  qx_twbuilder* s = qx_wbuilder_getstate();
  g.at(0, 0).ceilheight = 8;
  g.at(2, 0).ceilheight = 8, g.at(2, 0).sector = 1;
  // A model of three objects, in slot 2 of block (2, 0), turned a quarter.
  qx_tscn3d* model = qx_scn3d_new();
  for (const char* n : {"a", "b", "c"}) {
    const int32_t o = qx_test_scn3dobject(model, n, 10, 0, 0);
    qx_test_scn3dface(model, o, {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}});
  }
  qx_scn3d_linkobj3d(model, 1, 0);
  qx_scn3d_getindexedobj3d(model, 0)->corners[0].sa = 200;
  auto** cell = static_cast<qx_tscn3d**>(
      qx_array_insertcellend(&s->nbmodel, reinterpret_cast<void**>(&s->model), sizeof(qx_tscn3d*), "test", 0));
  *cell = model;
  qx_twbuilderblock& b = g.at(2, 0);
  b.modelindex[2] = 0, b.modelangy[2] = 2048, b.modelposy[2] = 3;
  // Instances: one inside box 1, one outside both at the same distance
  // from the two boxes' centres (the lower sector wins).
  for (const auto& [name, x] : std::vector<std::pair<const char*, float>>{{"inside", kposx + 512}, {"between", kposx + 256}}) {
    auto* in = static_cast<qx_twbuilderinstance*>(qx_xarray_insertcellend(s->instance, "test", 0));
    *in = qx_twbuilderinstance{};
    qx_str_copy(in->name, name);
    in->posx = x, in->posy = kposy - 128 + (std::string(name) == "between" ? 5000 : 0), in->posz = kposz;
  }
  qx_array_create(&s->nblight, reinterpret_cast<void**>(&s->light), sizeof(qx_tlight), 1, "test", 0);
  qx_str_copy(s->light[0].name, "sun");
  s->light[0].firstx = 1, s->light[0].radius = 300, s->light[0].red = 200;
  std::vector<std::string> said;
  qx_tscn3d* scene = wbgenscene(&said);
  // The sphere's creation reorders objects: compared as a set.
  std::vector<std::string> objects = wbgenobjects(scene);
  std::sort(objects.begin(), objects.end());
  std::vector<std::string> expected = {
      "sector_wbuilder_0 < - hidden faces 6", "sector_wbuilder_1 < - hidden faces 6",
      "a_wbuilder_2 < sector_wbuilder_1 faces 1", "b_wbuilder_2 < sector_wbuilder_1 faces 1",
      "c_wbuilder_2 < sector_wbuilder_1 faces 1", "a_wbuilder_5 < sector_wbuilder_1 faces 1",
      "b_wbuilder_5 < sector_wbuilder_1 faces 1", "c_wbuilder_5 < sector_wbuilder_1 faces 1",
      "a_wbuilder_8 < sector_wbuilder_0 faces 1", "b_wbuilder_8 < sector_wbuilder_0 faces 1",
      "c_wbuilder_8 < sector_wbuilder_0 faces 1", "light_wbuilder_11 < - hidden faces 16"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(objects, expected);
  // The copy turned a quarter about y: its x offset of 10 went to z, and
  // it stands on the block's floor plus slot y 3; colours keep alpha only.
  qx_tobj3d* a = qx_scn3d_getnamedobj3d(scene, "a_wbuilder_2");
  EXPECT_NEAR(a->x, kposx + 512, 0.01f);
  EXPECT_NEAR(std::fabs(a->z - kposz), 10.0f, 0.01f);
  EXPECT_EQ(a->y, kposy + 3);
  EXPECT_EQ(a->corners[0].sr + a->corners[0].sg + a->corners[0].sb, 0);
  EXPECT_EQ(a->corners[0].sa, 200);
  // The console ring holds 70 characters a line: the warning goes on.
  const std::vector<std::string> tail(std::find(said.begin(), said.end(), "Generating world instance..."), said.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "Generating world instance...", "inside", "  -> linked to sector: sector_wbuilder_1",
                      "  -> linked to sector: sector_wbuilder_1", "  -> linked to sector: sector_wbuilder_1", "between",
                      "Warning, no sectors found for an instance, choosing nearest sector: be", "tween",
                      "  -> linked to sector: sector_wbuilder_0", "  -> linked to sector: sector_wbuilder_0",
                      "  -> linked to sector: sector_wbuilder_0", "Generating world light...", "Adding light: sun"}));
  qx_scn3d_free(scene);
}

TEST(qx_wbuildergenerate, ungenerate_removes_what_generate_added) {
  qx_test_kesfresh fresh;
  qx_test_importersettings settings(std::vector<std::pair<std::string, std::string>>{{"importer_scale", "256"}});
  qx_tbase* level = qx_base_new();
  qx_tscn3d* own = qx_scn3d_new();
  const int32_t room = qx_test_scn3dobject(own, "sector_room", 0, 5000, 0);
  qx_test_scn3dface(own, room, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}});
  qx_base_insertworld3d(level, qx_world3d_build("own", own));
  auto names = [&] {
    std::vector<std::string> out;
    qx_tscn3d* s = qx_world3d_converttoscn3d(qx_base_getworld3d(level));
    for (int32_t i = 0; s && i < s->objectcount; ++i) out.emplace_back(s->objects[i]->name);
    std::sort(out.begin(), out.end());
    qx_scn3d_free(s);
    return out;
  };
  {
    wbviewgrid g(2, 1);
    g.at(0, 0).flags = 0x3, g.at(0, 0).ceilheight = 8;
    g.at(1, 0).flags = 0x3, g.at(1, 0).ceilheight = 8, g.at(1, 0).sector = 1, g.at(1, 0).portal = 3;
    qx_test_console([&] { qx_wbuilder_generate(level); });
    const std::vector<std::string> once = names();
    EXPECT_EQ(std::count(once.begin(), once.end(), "sector_wbuilder_1"), 1) << ::testing::PrintToString(once);
    EXPECT_EQ(std::count(once.begin(), once.end(), "sector_room"), 1);
    qx_test_console([&] { qx_wbuilder_generate(level); });
    const std::vector<std::string> twice = names();
    EXPECT_EQ(std::count(twice.begin(), twice.end(), "sector_wbuilder_1"), 2) << "generating twice doubles";
    std::vector<std::string> said;
    said = qx_test_console([&] { qx_wbuilder_ungenerate(level); });
    ASSERT_GE(said.size(), 3u);
    EXPECT_EQ(said[1], "Converting world to scn3d...");
    EXPECT_EQ(said[2], "Ungenerating world...");
    EXPECT_EQ(names(), (std::vector<std::string>{"sector_room"}));
  }
  // Without blocks neither does anything.
  qx_test_console([&] { qx_wbuilder_generate(level); });
  EXPECT_EQ(names(), (std::vector<std::string>{"sector_room"}));
  qx_base_free(level);
}

namespace {
std::vector<std::string> wbgenprogress;
void* wbgeninstall() { return &wbgenprogress; }
int32_t wbgenshow() {
  wbgenprogress.push_back(std::string(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1))) + " " +
                          std::to_string(qx_plugin_callbackgetintparameter(3)));
  return 0;
}
int32_t wbgenclose() {
  wbgenprogress.push_back("closed");
  return 0;
}
}  // namespace

// Each phase updates the window only when the integer value changes.
TEST(qx_wbuildergenerate, progress_phases_show_each_value_once) {
  qx_test_kesfresh fresh;
  qx_test_importersettings settings(std::vector<std::pair<std::string, std::string>>{{"importer_scale", "256"}});
  wbgenprogress.clear();
  qx_test_hook install("qx_winbox_installprogresscb", reinterpret_cast<void (*)()>(wbgeninstall));
  qx_test_hook show("qx_winbox_progresscb", wbgenshow);
  qx_test_hook close("qx_winbox_uninstallprogresscb", wbgenclose);
  qx_tbase* level = qx_base_new();
  {
    wbviewgrid g(3, 1);
    qx_twbuilder* s = qx_wbuilder_getstate();
    for (const char* n : {"t0", "t1"}) {
      auto** cell = static_cast<qx_tbitmap**>(
          qx_array_insertcellend(&s->nbbitmap, reinterpret_cast<void**>(&s->bitmap), sizeof(qx_tbitmap*), "test", 0));
      *cell = qx_bitmap_create(n, 8, 8, 24);
    }
    g.at(0, 0).ceilheight = 8;
    g.at(0, 0).floor.texture[0] = 1;
    qx_test_console([&] { qx_wbuilder_generate(level); });
    // Up to the first close: the importers and the world build follow with
    // their own windows.
    wbgenprogress.erase(std::find(wbgenprogress.begin(), wbgenprogress.end(), "closed") + 1, wbgenprogress.end());
    EXPECT_EQ(wbgenprogress,
              (std::vector<std::string>{"Generating world... 0", "Generating world bitmap... 0",
                                        "Generating world bitmap... 128", "Generating world sector... 0",
                                        "Generating world grid... 0", "Generating world grid... 85",
                                        "Generating world grid... 170", "Generating world model... 0",
                                        "Generating world model... 85", "Generating world model... 170",
                                        "Generating world... 256", "closed"}));
    // The face's material is the slot made from bitmap 1.
    EXPECT_EQ(g.at(0, 0).floor.material[0], 1);
    wbgenprogress.clear();
    qx_test_console([&] { qx_wbuilder_ungenerate(level); });
    // The world's own conversion and build show their phases too.
    std::vector<std::string> own;
    for (const std::string& line : wbgenprogress)
      if (line.rfind("Ungenerating", 0) == 0) own.push_back(line);
    ASSERT_GE(own.size(), 2u);
    EXPECT_EQ(own.front(), "Ungenerating world... 0");
    EXPECT_EQ(own.back(), "Ungenerating world... 256");
    for (size_t i = 1; i < own.size(); ++i) EXPECT_NE(own[i], own[i - 1]);
  }
  qx_base_free(level);
}
