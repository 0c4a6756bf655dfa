// The weld's snapping of every object onto the objects before it, through
// the grids, against the plain loop over every pair of objects
// (qx_obj3d_snapobj3d (j, k) for j < k), on random scenes made to meet the
// rule's corners: chains of points a little closer than the welding size
// (a point moved again by a later point), points exactly the welding size
// apart (not close), repeated points, far and non-finite coordinates, and
// objects without points; with each grid on and off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"

namespace {

// A scene of count objects whose points crowd a few spots.
qx_tscn3d* snapscene(uint32_t seed, int32_t count, float weld) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> spot(0, 5), kind(0, 19), points(0, 12);
  std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
  const float lattice = 7.0f * weld + 1.0f;
  qx_tscn3d* s = qx_scn3d_new();
  for (int32_t o = 0; o < count; ++o) {
    const float at[3] = {lattice * spot(rng) + 0.5f * jitter(rng), lattice * spot(rng), 3.0f * jitter(rng)};
    qx_scn3d_insertobj3d(s, ("o" + std::to_string(o)).c_str(), at[0], at[1], at[2]);
    qx_tobj3d* object = s->objects[o];
    const int32_t n = points(rng) == 0 ? 0 : points(rng);
    for (int32_t i = 0; i < n; ++i) {
      float p[3] = {lattice * spot(rng) - at[0], lattice * spot(rng) - at[1], -at[2]};
      switch (kind(rng)) {
        case 0:  // a chain along x, each link a little short of the welding size
          p[0] += 0.9f * weld * static_cast<float>(i % 4);
          break;
        case 1:  // exactly the welding size off a spot
          p[0] += weld;
          break;
        case 2:
          p[1] = std::numeric_limits<float>::quiet_NaN();
          break;
        case 3:
          p[2] = std::numeric_limits<float>::infinity();
          break;
        case 4:  // far away, two of them close together
          p[0] = 3.0e12f, p[1] = static_cast<float>(i % 2) * 0.5f * weld;
          break;
        default:
          for (float& v : p) v += 0.4f * weld * jitter(rng);
      }
      qx_obj3d_insertpoint(object, p[0], p[1], p[2]);
    }
  }
  return s;
}

// Every point's bits, object by object.
std::vector<uint32_t> snapbits(const qx_tscn3d* s) {
  std::vector<uint32_t> bits;
  for (int32_t o = 0; o < s->objectcount; ++o) {
    const qx_tobj3d* object = s->objects[o];
    bits.push_back(static_cast<uint32_t>(object->pointcount));
    for (int32_t i = 0; i < 3 * object->pointcount; ++i) {
      uint32_t b;
      std::memcpy(&b, &object->points[i], 4);
      bits.push_back(b);
    }
  }
  return bits;
}

}  // namespace

TEST(qx_scn3dsnap, grids_move_every_point_as_the_plain_loop) {
  const float welding = qx_eng3d_getweldingsize();
  struct thresholds {
    int32_t objects;
    int64_t pairpoints;
  };
  const thresholds settings[] = {{0, 0}, {-1, -1}, {INT32_MAX, 0}, {0, INT64_MAX}};
  int32_t moved = 0;
  for (float weld : {1.0f, 0.01f, 3.0f, 0.0f}) {
    qx_eng3d_setweldingsize(weld);
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      const int32_t count = 2 + static_cast<int32_t>(seed * 7 % 40);
      SCOPED_TRACE("welding size " + std::to_string(weld) + ", seed " + std::to_string(seed));
      qx_tscn3d* plain = snapscene(seed, count, weld);
      const std::vector<uint32_t> before = snapbits(plain);
      for (int32_t j = 0; j < plain->objectcount; ++j)
        for (int32_t k = j + 1; k < plain->objectcount; ++k) qx_obj3d_snapobj3d(plain->objects[j], plain->objects[k]);
      const std::vector<uint32_t> expected = snapbits(plain);
      moved += expected != before;
      for (const thresholds& t : settings) {
        qx_scn3d_setsnapgrid(t.objects, t.pairpoints);
        qx_tscn3d* s = snapscene(seed, count, weld);
        qx_scn3d_snapall(s, nullptr);
        EXPECT_TRUE(snapbits(s) == expected) << "thresholds " << t.objects << ", " << t.pairpoints;
        qx_scn3d_free(s);
      }
      qx_scn3d_free(plain);
    }
  }
  qx_scn3d_setsnapgrid(-1, -1);
  qx_eng3d_setweldingsize(welding);
  EXPECT_GT(moved, 20) << "the scenes must snap something";
}
