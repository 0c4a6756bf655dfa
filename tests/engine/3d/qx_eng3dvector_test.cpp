// Vector geometry on worked cases: directions and angles, spline,
// gravity, rebound, distances (with the fast root), the projections and the
// reflection-map coordinates; skew lines checked against a closest pair
// found by brute force.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_test_screen.h"

class qx_eng3dvector : public qx_test_screen {};

TEST_F(qx_eng3dvector, directions_and_angles) {
  struct row {
    float x, y, z;
    int32_t pitch, heading;
  };
  // From the origin: straight ahead is a full turn, not reduced.
  const row rows[] = {{0, 0, -10, 0, 8192}, {0, 10, 0, 2048, 4096}, {0, -10, 0, -2048, 4096},
                      {10, 0, 0, 0, 2048},  {0, 0, 10, 0, 4096}};
  for (const row& r : rows) {
    int32_t p = 1, h = 1;
    qx_eng3d_vectortoangle(0, 0, 0, r.x, r.y, r.z, &p, &h);
    EXPECT_EQ(p, r.pitch) << r.x << "," << r.y << "," << r.z;
    EXPECT_EQ(h, r.heading) << r.x << "," << r.y << "," << r.z;
  }
  int32_t p, h;
  qx_eng3d_vectortoangle(0, 0, 0, 0, 5, -10, &p, &h);
  EXPECT_LT(p, 0) << "looking up";
  // The angles found look back along the vector.
  float x, y, z;
  qx_eng3d_vectortoangle(1, 1, 1, 4, -2, 7, &p, &h);
  qx_eng3d_getangletovector(p, h, &x, &y, &z);
  float n = std::sqrt(9.0f + 9 + 36);
  EXPECT_NEAR(x, 3 / n, 0.01f); EXPECT_NEAR(y, -3 / n, 0.01f); EXPECT_NEAR(z, 6 / n, 0.01f);
  qx_eng3d_getangletovector(0, 0, &x, &y, &z);
  EXPECT_EQ(x, 0); EXPECT_EQ(y, 0); EXPECT_EQ(z, -1);
  qx_eng3d_getangdelta(0, 0, 0, 0, 0, -10, &p, &h);
  EXPECT_EQ(p, -2048 + 2048 - 2048 + 2048);  // -G(h, 0) = 0
  EXPECT_EQ(h, 8192);
  int32_t first, second;
  qx_eng3d_normaltoangle(0, 1, 0, &first, 0, &second);
  EXPECT_EQ(first, qx_eng3d_getargument(1, 0) + 4096);
  EXPECT_EQ(second, qx_eng3d_getargument(0, 1) + 2048);
  x = 3, y = 0, z = 4;
  qx_eng3d_normalizevector(&x, &y, &z);
  float len = qx_driver_fastsqrt(25);
  EXPECT_FLOAT_EQ(x, 3 * (1 / len));
  x = y = z = 0;
  qx_eng3d_normalizevector(&x, &y, &z);
  EXPECT_EQ(x, 0);
}

TEST_F(qx_eng3dvector, spline_cases) {
  std::vector<float> out(16, -1);
  const int32_t one[] = {3};
  const float v1[] = {2.5f};
  qx_eng3d_getspline(1, one, v1, 16, out.data());
  for (float v : out) EXPECT_EQ(v, 2.5f);

  const int32_t keys[] = {0, 10};
  const float values[] = {0, 1};
  std::fill(out.begin(), out.end(), -1);
  qx_eng3d_getspline(2, keys, values, 16, out.data());
  EXPECT_EQ(out[0], 0);
  for (int i = 1; i < 10; ++i) EXPECT_GT(out[i], out[i - 1]) << i;
  EXPECT_LT(out[9], 1);
  for (int i = 10; i < 16; ++i) EXPECT_EQ(out[i], out[9]) << i;
  // Through its keys: three keys, the middle one met.
  const int32_t k3[] = {2, 6, 12};
  const float v3[] = {1, 5, 2};
  std::fill(out.begin(), out.end(), -1);
  qx_eng3d_getspline(3, k3, v3, 16, out.data());
  EXPECT_EQ(out[0], 1); EXPECT_EQ(out[1], 1); EXPECT_EQ(out[2], 1);
  EXPECT_NEAR(out[6], 5, 1e-5f);
  EXPECT_GT(out[4], 1); EXPECT_LT(out[4], 5);
  // Nothing for no keys or no room; keys beyond the output or below 0 write
  // only inside it.
  std::fill(out.begin(), out.end(), -1);
  qx_eng3d_getspline(0, keys, values, 16, out.data());
  qx_eng3d_getspline(2, keys, values, 0, out.data());
  EXPECT_EQ(out[0], -1);
  std::vector<float> guarded(20, -7);
  const int32_t wide[] = {-5, 100000000, 2000000000};
  const float wv[] = {0, 1, 2};
  qx_eng3d_getspline(3, wide, wv, 10, guarded.data() + 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(guarded[i], -7);
  for (int i = 15; i < 20; ++i) EXPECT_EQ(guarded[i], -7);
  EXPECT_NE(guarded[5], -7);
}

TEST_F(qx_eng3dvector, gravity_and_rebound) {
  int32_t t = 2;
  EXPECT_EQ(qx_eng3d_getgravity(10, 0, &t, 1, 1), 14);
  EXPECT_EQ(t, 3);
  EXPECT_EQ(qx_eng3d_getgravity(10, 4, &t, 1, -3), 7);  // (3 - 4) 3 + 10
  EXPECT_EQ(t, 0);
  float x = 1, y = -1, z = 0;
  qx_eng3d_getrebound(&x, &y, &z, 0, 1, 0);
  EXPECT_EQ(x, 1); EXPECT_EQ(y, 1); EXPECT_EQ(z, 0);
}

TEST_F(qx_eng3dvector, distances_use_the_fast_root) {
  EXPECT_EQ(qx_eng3d_getdistpoint(0, 0, 0, 1, 1, 0), 1.5f);
  EXPECT_EQ(qx_eng3d_getdistpointline(0, 4, 0, -1, 0, 0, 1, 0, 0), 4);  // fast root of 16, exact
  EXPECT_EQ(qx_eng3d_getdistpointline(0, 4, 0, 1, 0, 0, 1, 0, 0), qx_driver_fastsqrt(17));
  EXPECT_EQ(qx_eng3d_getdistpointsegment(5, 4, 0, -1, 0, 0, 1, 0, 0), qx_driver_fastsqrt(32));
  EXPECT_EQ(qx_eng3d_getdistpointsegment(-5, 0, 0, -1, 0, 0, 1, 0, 0), 4);
  EXPECT_EQ(qx_eng3d_getdistpointsegment(0, 4, 0, 2, 0, 0, 2, 0, 0), qx_driver_fastsqrt(20));
  // Parallel lines: the start points.
  EXPECT_EQ(qx_eng3d_getdistline(0, 0, 0, 1, 0, 0, 5, 4, 0, 9, 4, 0), qx_driver_fastsqrt(41));
  // Skew lines in all three coordinates, against a brute-force search.
  const float a1[3] = {0.3f, -1, 2}, b1[3] = {2, 1.5f, -1}, a2[3] = {-1, 2, 0.5f}, b2[3] = {1.5f, -0.5f, 3};
  float best = 1e30f;
  for (int i = -200; i <= 400; ++i)
    for (int j = -200; j <= 400; ++j) {
      float s = i / 200.0f, t = j / 200.0f, d = 0;
      for (int k = 0; k < 3; ++k) {
        float e = (a1[k] + s * (b1[k] - a1[k])) - (a2[k] + t * (b2[k] - a2[k]));
        d += e * e;
      }
      best = std::min(best, d);
    }
  float line = qx_eng3d_getdistline(a1[0], a1[1], a1[2], b1[0], b1[1], b1[2], a2[0], a2[1], a2[2], b2[0], b2[1], b2[2]);
  EXPECT_NEAR(line, qx_driver_fastsqrt(best), 2e-3f);
  float p[6] = {b1[0], b1[1], b1[2], b2[0], b2[1], b2[2]};
  qx_eng3d_projectlinetoline(a1[0], a1[1], a1[2], &p[0], &p[1], &p[2], a2[0], a2[1], a2[2], &p[3], &p[4], &p[5]);
  float d2 = 0;
  for (int k = 0; k < 3; ++k) d2 += (p[k] - p[3 + k]) * (p[k] - p[3 + k]);
  EXPECT_NEAR(d2, best, 1e-4f);
  EXPECT_NE(p[2], b1[2]);
  EXPECT_NE(p[5], b2[2]);
}

TEST_F(qx_eng3dvector, segment_pairs_follow_the_table) {
  // Two segments along x and y, crossing over each other at z = 0 and 1;
  // moved so that the closest points fall in each row of the table.
  struct row {
    float a2x, a2y;   // start of the second segment (it runs 2 along y)
    float e1[3], e2[3];  // expected points after projection
  };
  const row rows[] = {
      {0.5f, -1, {0.5f, 0, 0}, {0.5f, 0, 1}},  // both inside
      {3, -1.5f, {1, 0, 0}, {3, 0.5f, 1}},    // t1 >= 1, t2 >= 0.5: ends of both
      {3, 0.5f, {1, 0, 0}, {3, 0.5f, 1}},     // t1 >= 1, t2 < 0.5: b1 and a2
      {0.7f, -3, {1, 0, 0}, {0.7f, -1, 1}},   // t1 inside, t2 >= 1, t1 >= 0.5: b1, b2
      {0.3f, 1, {0, 0, 0}, {0.3f, 1, 1}},     // t1 inside, t2 <= 0, t1 < 0.5: a1, a2
      {-2, -0.5f, {0, 0, 0}, {-2, -0.5f, 1}}, // t1 <= 0, t2 < 0.5: a1, a2
  };
  for (const row& r : rows) {
    float b1[3] = {1, 0, 0}, b2[3] = {r.a2x, r.a2y + 2, 1};
    qx_eng3d_projectsegmenttosegment(0, 0, 0, &b1[0], &b1[1], &b1[2], r.a2x, r.a2y, 1, &b2[0], &b2[1], &b2[2]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b1[k], r.e1[k], 1e-6f) << r.a2x << "," << r.a2y << " first " << k;
      EXPECT_NEAR(b2[k], r.e2[k], 1e-6f) << r.a2x << "," << r.a2y << " second " << k;
    }
    float dx = r.e1[0] - r.e2[0], dy = r.e1[1] - r.e2[1];
    EXPECT_EQ(qx_eng3d_getdistsegment(0, 0, 0, 1, 0, 0, r.a2x, r.a2y, 1, r.a2x, r.a2y + 2, 1),
              qx_driver_fastsqrt(dx * dx + dy * dy + 1));
  }
  // Parallel segments: midpoints.
  float b1[3] = {2, 0, 0}, b2[3] = {4, 1, 0};
  qx_eng3d_projectsegmenttosegment(0, 0, 0, &b1[0], &b1[1], &b1[2], 0, 1, 0, &b2[0], &b2[1], &b2[2]);
  EXPECT_EQ(b1[0], 1); EXPECT_EQ(b2[0], 2); EXPECT_EQ(b2[1], 1);
}

TEST_F(qx_eng3dvector, projections_onto_segments_and_planes) {
  float x = 5, y = 3, z = 0;
  EXPECT_EQ(qx_eng3d_projectpointtosegment(&x, &y, &z, 0, 0, 0, 2, 0, 0), 1);
  EXPECT_EQ(x, 2); EXPECT_EQ(y, 0);
  x = 1, y = 3, z = 0;
  EXPECT_EQ(qx_eng3d_projectpointtosegment(&x, &y, &z, 0, 0, 0, 0, 0, 0), 0.5f);
  // A segment starting on the plane: 0.00001, not 0 (0 means parallel).
  x = 0, y = 5, z = 0;
  EXPECT_EQ(qx_eng3d_projectlinetoplane(0, 0, 0, &x, &y, &z, 0, 0, 0, 0, 1, 0), 0.00001f);
  x = 4, y = 0, z = 0;
  EXPECT_EQ(qx_eng3d_projectlinetoplane(0, 0, 0, &x, &y, &z, 0, 3, 0, 0, 1, 0), 0);  // parallel
  EXPECT_EQ(x, 4);
  x = 2, y = 4, z = 0;
  EXPECT_EQ(qx_eng3d_projectlinetoplane(0, 0, 0, &x, &y, &z, 0, 1, 0, 0, 2, 0), 0.25f);
  EXPECT_EQ(x, 0.5f); EXPECT_EQ(y, 1);
  x = 3, y = 7, z = -2;
  qx_eng3d_projectpointtoplane(&x, &y, &z, 0, 1, 0, 0, 1, 0);
  EXPECT_EQ(x, 3); EXPECT_EQ(y, 1); EXPECT_EQ(z, -2);
  float n[3];
  qx_eng3d_getcrossproduct(0, 0, 0, 1, 0, 0, 1, 1, 0, &n[0], &n[1], &n[2]);
  EXPECT_EQ(n[0], 0); EXPECT_EQ(n[1], 0); EXPECT_EQ(n[2], 1);
  EXPECT_EQ(qx_eng3d_getscalarproduct(1, 2, 3, 4, 5, 6), 32);
  // Camera projections: through the matrix; a null one leaves the point.
  qx_tmatrix m;
  qx_eng3d_angletomatrixyzx(&m, 0, 2048, 0);
  x = 1, y = 2, z = 3;
  qx_eng3d_projectpointtocamera3d(1, 1, 1, &m, &x, &y, &z);
  EXPECT_NEAR(x, -2, 1e-6f); EXPECT_NEAR(y, 1, 1e-6f); EXPECT_NEAR(z, 0, 1e-6f);
  qx_eng3d_projectpointtocamera3d(1, 1, 1, nullptr, &x, &y, &z);
  EXPECT_NEAR(x, -2, 1e-6f);
}

TEST_F(qx_eng3dvector, reflection_map_axes) {
  float u[3], v[3];
  // A face in the plane y = 0, seen from straight above: its normal is y,
  // so (x, z) of the mirrored eye direction: (0, 0) becomes 127, 127.
  qx_eng3d_facerefmap(0, 5, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, &u[0], &v[0], &u[1], &v[1], &u[2], &v[2]);
  EXPECT_FLOAT_EQ(u[0], 127); EXPECT_FLOAT_EQ(v[0], 127);
  EXPECT_LT(u[2], 127);  // the corner at x = 1 sees the eye toward -x
  // Normal along x: (z, y).
  qx_eng3d_facerefmap(5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, &u[0], &v[0], &u[1], &v[1], &u[2], &v[2]);
  EXPECT_FLOAT_EQ(u[0], 127);
  EXPECT_GT(v[0], 127);
}
