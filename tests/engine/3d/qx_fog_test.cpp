// Fog layers: the screen fog's alphas and depths, the box layers' places
// along each axis, the sphere's shells and face counts, and the script
// operations.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_fog.h"
#include "qx_test_eng3d.h"
#include "qx_test_kes.h"

namespace {

// Bucket index to the alphas of its faces (the shift is 0: the index is the key).
std::multimap<int32_t, int32_t> fgqueued() {
  // A multimap keeps several faces of one bucket and sorts by key, so a test can compare the whole
  // queue with a literal list. The walk trusts bucketmin and bucketmax, hence a face queued
  // outside that range would be missed. Shader and channel count are checked on the way, for each
  // face found.
  std::multimap<int32_t, int32_t> faces;
  const qx_teng3d& s = qx_eng3d_state;
  for (int32_t i = s.bucketmin; i <= s.bucketmax; ++i)
    for (qx_teng3dface* f = s.buckets[i]; f; f = f->next) {
      faces.insert({i, f->colour[0][0]});
      EXPECT_EQ(f->shader[0], 3);
      EXPECT_EQ(f->channelcount, 1);
    }
  return faces;
}

}  // namespace

class qx_fog : public qx_test_eng3d {};

TEST_F(qx_fog, screen_layers) {
  struct row {
    const char* name;
    int32_t layers, alpha, step, depth, depthstep;
    std::multimap<int32_t, int32_t> faces;  // key, alpha
  };
  // The step is added before a layer is drawn: 100 + 50 gives the first alpha, 150. The fourth
  // would be 300, is cut to 255, and ends the run, so ten layers queue no more than four do. A
  // start alpha of 0 draws nothing, even with a step that would raise it.
  const std::vector<row> rows = {
      {"four layers", 4, 100, 50, 1000, 500, {{1000, 150}, {1500, 200}, {2000, 250}, {2500, 255}}},
      {"stops at the opaque layer", 10, 100, 50, 1000, 500, {{1000, 150}, {1500, 200}, {2000, 250}, {2500, 255}}},
      {"no alpha", 4, 0, 50, 1000, 500, {}},
      {"no layers", 0, 100, 50, 1000, 500, {}},
      {"fading", 3, 100, -10, 100, 100, {{100, 90}, {200, 80}, {300, 70}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Installing anew for each row gives it empty buckets, so faces of the row before are not
    // counted.
    installrecording(0);
    qx_eng3d_begin3d();
    qx_fog_display(r.layers, r.alpha, r.step, r.depth, r.depthstep, 10, 20, 30);
    EXPECT_EQ(fgqueued(), r.faces);
    if (!r.faces.empty()) {
      // The expected map is not empty here, so its first key names a bucket that should hold a
      // face.
      const qx_teng3dface* f = qx_eng3d_state.buckets[r.faces.begin()->first];
      EXPECT_EQ(f->colour[0][1], 10);
      // A colour is stored as alpha, red, green, blue; index 3 therefore holds the last argument,
      // 30.
      EXPECT_EQ(f->colour[0][3], 30);
      EXPECT_EQ(f->pointcount, 4) << "the whole clip box";
    }
    qx_eng3d_end3d();
  }
}

// Seen along the layers' axis from 400 units out, layer L lies at depth
// L + 400.
TEST_F(qx_fog, box_layers_along_each_axis) {
  struct row {
    const char* name;
    void (*display)(qx_tmatrix*, float, float, float, float, float, float, int32_t, int32_t, int32_t, int32_t,
                    int32_t);
    float eye[3];
    qx_tmatrix m;  // rows right, down, forward
  };
  // The third row of each matrix looks along the layers' own axis. An extent of 100 runs from -100
  // to 100, and four layers split it into steps of 50, at -100, -50, 0 and 50; from 400 units away
  // these are the depths 300 to 450. No layer lies on the far side, at 100.
  const std::vector<row> rows = {
      {"x", qx_fog_displayboxx, {-400, 0, 0}, {{0, 0, -1, 0, 1, 0, 1, 0, 0}}},
      {"y", qx_fog_displayboxy, {0, -400, 0}, {{1, 0, 0, 0, 0, -1, 0, 1, 0}}},
      {"z", qx_fog_displayboxz, {0, 0, -400}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    installrecording(0);
    qx_eng3d_begin3d();
    qx_tmatrix m = r.m;
    r.display(&m, r.eye[0], r.eye[1], r.eye[2], 100, 100, 100, 4, 60, 1, 2, 3);
    EXPECT_EQ(fgqueued(), (std::multimap<int32_t, int32_t>{{300, 60}, {350, 60}, {400, 60}, {450, 60}}));
    qx_eng3d_end3d();
  }
  installrecording(0);
  qx_eng3d_begin3d();
  qx_tmatrix m = rows[2].m;
  qx_fog_displayboxz(&m, 0, 0, -400, 100, 100, 100, 4, 0, 1, 2, 3);
  qx_fog_displayboxz(&m, 0, 0, -400, 100, 100, 100, 0, 60, 1, 2, 3);
  qx_fog_displayboxz(nullptr, 0, 0, -400, 100, 100, 100, 4, 60, 1, 2, 3);
  EXPECT_TRUE(fgqueued().empty()) << "no alpha, no layers, no matrix";
  qx_eng3d_end3d();
}

// Two-sided layers seen from outside: every face of every shell is queued.
TEST_F(qx_fog, sphere_shells) {
  struct row {
    const char* name;
    float radius;
    int32_t shells, bands;
    int32_t faces;
    float last;  // radius of the last shell
  };
  // Shell radii fall by equal parts: 10 in four shells gives 10, 7.5, 5 and 2.5. With radius 2
  // they are 2, 1.5, 1 and 0.5, and the two that are not above 1 are left out, so 2 * 16 faces
  // remain. A single band leaves one triangle per shell.
  const std::vector<row> rows = {
      {"four shells", 10, 4, 4, 4 * 16, 2.5f},
      {"shells above 1 only", 2, 4, 4, 2 * 16, 1.5f},
      {"one band: the closing triangles", 10, 4, 1, 4, 2.5f},
      {"no bands", 10, 4, 0, 0, 0},
      {"no shells", 10, 0, 4, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    installrecording(0);
    qx_eng3d_begin3d();
    qx_eng3d_resetrenderface();
    qx_tmatrix m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    qx_fog_displaysphere(&m, 0, 0, -100, r.radius, r.shells, 90, r.bands, 1, 2, 3);
    EXPECT_EQ(static_cast<int32_t>(fgqueued().size()), r.faces);
    if (r.faces) {
      // The staging area holds the points of the last shell alone, so every point left there must
      // lie at that shell's radius from the sphere's own centre.
      for (int32_t i = 0; i < qx_eng3d_state.staged; ++i) {
        const qx_teng3dpoint& p = qx_eng3d_state.staging[i];
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.w * p.w), r.last, 1e-3f);
      }
    }
    qx_eng3d_end3d();
  }
}

TEST_F(qx_fog, script_operations) {
  qx_test_kesfresh fresh;
  installrecording(0);
  qx_eng3d_begin3d();
  // The box and the sphere get 0 for their matrix and must be reported without stopping the
  // script; the screen fog needs no matrix and queues its four layers.
  qx_tkesclass* c = fresh.assemble("Fog", "callcfunction qx_fog_display, 4, 100, 50, 1000, 500, 10, 20, 30\n"
                                          "callcfunction qx_fog_displayboxx, 0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 4, "
                                          "60, 1, 2, 3\n"
                                          "callcfunction qx_fog_displaysphere, 0, 0.0, 0.0, 0.0, 1.0, 4, 60, 4, "
                                          "1, 2, 3\n"
                                          "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_fog_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(fgqueued().size(), 4u);
  size_t reports = 0;
  for (const std::string& l : lines) reports += l == "  Error C file:\"../../sources/qx_fog.cpp\"";
  EXPECT_EQ(reports, 2u) << "the two null matrices";
  qx_eng3d_end3d();
}
