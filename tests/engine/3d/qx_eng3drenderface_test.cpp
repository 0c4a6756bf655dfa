// Render faces: staged polygons clipped against the depth planes and the
// clip box in 3D and in render coordinates, their depth keys, the back-face
// test, staged vertices that outlive rendering, non-convex polygons that
// would outgrow the work polygons, boxes and spheres by geometry, the
// current material list, and the script forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_test_eng3d.h"
#include "qx_test_kes.h"

namespace {

struct rfpoint {
  float x, y, z;
};

const qx_tmatrix rfidentity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// Resetting first makes each call replace the staged polygon; without it the vertices would join
// those of the previous one.
void rfstage(const std::vector<rfpoint>& points) {
  qx_eng3d_resetrenderface();
  for (const rfpoint& p : points) qx_eng3d_insertrendersimpleface3d(p.x, p.y, p.z, 255, 128, 0, 10, 20);
}

// One channel of shader 3 (sorted: the face waits in its bucket).
void rfrender3d(int32_t flags, int32_t shader = 3) {
  qx_tmatrix m = rfidentity;
  qx_eng3d_rendersimpleface3d(0, 0, 0, &m, 0, 128, 255, 255, 255, shader, flags);
}

// The faces waiting in the buckets, nearest bucket first.
std::vector<std::pair<int32_t, qx_teng3dface*>> rfqueued() {
  std::vector<std::pair<int32_t, qx_teng3dface*>> faces;
  const qx_teng3d& s = qx_eng3d_state;
  // The bucket index is the face's depth key, and both bounds are inclusive. The result holds
  // pointers to queued faces, so callers read it before qx_eng3d_end3d.
  for (int32_t i = s.bucketmin; i <= s.bucketmax; ++i)
    for (qx_teng3dface* f = s.buckets[i]; f; f = f->next) faces.push_back({i, f});
  return faces;
}

// Copies exactly pointcount points along the next links, so callers can index and compare them.
// The copied next fields still point at the engine's own points.
std::vector<qx_teng3dpoint> rfpoints(const qx_teng3dface* face) {
  std::vector<qx_teng3dpoint> points;
  const qx_teng3dpoint* p = face->first;
  for (int32_t i = 0; i < face->pointcount; ++i, p = p->next) points.push_back(*p);
  return points;
}

// Every point inside the clip box (the float bounds: max + 1).
void rfexpectinside(const qx_teng3dface* face) {
  const qx_teng3d& s = qx_eng3d_state;
  for (const qx_teng3dpoint& p : rfpoints(face)) {
    EXPECT_GE(p.x, s.fclipxmin);
    // The upper bound is inclusive and one past the last pixel: a clip box ending at column 499
    // allows x = 500.
    EXPECT_LE(p.x, s.fclipxmax1);
    EXPECT_GE(p.y, s.fclipymin);
    EXPECT_LE(p.y, s.fclipymax1);
  }
}

// Exact comparison is intended: w is 1 / depth, and a point cut at the near plane, depth 1, gets w
// = 1 exactly, while one at depth 100 has 0.01.
int32_t rfcount(const std::vector<qx_teng3dpoint>& points, float w) {
  int32_t n = 0;
  for (const qx_teng3dpoint& p : points) n += p.w == w;
  return n;
}

// A camera at `eye` looking at `at`: rows right, down, forward.
qx_tmatrix rflookat(rfpoint eye, rfpoint at) {
  // A zero vector would divide by zero, so in rflookat the eye must differ from the target and
  // must not sit straight above or below it, where the cross product with the vertical vanishes.
  auto norm = [](rfpoint v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return rfpoint{v.x / l, v.y / l, v.z / l};
  };
  auto cross = [](rfpoint a, rfpoint b) {
    return rfpoint{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const rfpoint f = norm({at.x - eye.x, at.y - eye.y, at.z - eye.z});
  // The cross order matches a y axis that points down the screen: looking along +z gives r = (1,
  // 0, 0) and d = (0, 1, 0), the identity camera. d needs no scaling, since f and r are
  // perpendicular unit vectors.
  const rfpoint r = norm(cross({0, 1, 0}, f));
  const rfpoint d = cross(f, r);
  return {{r.x, r.y, r.z, d.x, d.y, d.z, f.x, f.y, f.z}};
}

}  // namespace

class qx_eng3drenderface : public qx_test_eng3d {};

// 640 x 480, identity camera: x lands at 240 x / z + 320, y at 240 y / z + 240.
TEST_F(qx_eng3drenderface, clipping_in_3d) {
  const float far = 32767.0f;
  struct row {
    const char* name;
    std::vector<rfpoint> points;
    int32_t flags;
    int32_t faces;      // queued
    int32_t key;        // bucket of the face
    int32_t count;      // its points
    int32_t onnear;     // of them with w = 1
  };
  // The key follows the deepest point left: 10 for the near-plane row, though its cut points lie
  // at depth 1. Points staged top left, bottom left, bottom right, top right face the camera; the
  // reverse order needs flag 1. On the left-edge row x = -200 lands at -160 and x = -100 at 80, so
  // the edge cuts it. The corner triangle crosses y = 0 at x = 75 and x = 0 at y = 75; with the
  // screen corner and two vertices that makes five points.
  const std::vector<row> rows = {
      {"inside", {{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}, {50, -50, 100}}, 0, 1, 100, 4, 0},
      {"facing away", {{-50, -50, 100}, {50, -50, 100}, {50, 50, 100}, {-50, 50, 100}}, 0, 0, 0, 0, 0},
      {"facing away, two-sided", {{-50, -50, 100}, {50, -50, 100}, {50, 50, 100}, {-50, 50, 100}}, 1, 1, 100, 4, 0},
      {"across far z", {{-50, -50, far + 10}, {-50, 50, far - 10}, {50, 50, far - 10}, {50, -50, far + 10}}, 1, 1,
       32766, 4, 0},
      {"beyond far z", {{-50, -50, far + 10}, {-50, 50, far + 10}, {50, 50, far + 10}}, 1, 0, 0, 0, 0},
      {"behind the camera", {{-5, -5, -10}, {-5, 5, -10}, {5, 5, -10}}, 1, 0, 0, 0, 0},
      {"across the near plane",
       {{-0.5f, -0.5f, 10}, {-0.5f, 0.5f, -10}, {0.5f, 0.5f, -10}, {0.5f, -0.5f, 10}}, 1, 1, 10, 4, 2},
      {"across the left edge", {{-200, -50, 100}, {-200, 50, 100}, {-100, 50, 100}, {-100, -50, 100}}, 1, 1, 100, 4,
       0},
      {"wholly left", {{-400, -50, 100}, {-400, 50, 100}, {-300, 50, 100}, {-300, -50, 100}}, 1, 0, 0, 0, 0},
      {"over every edge", {{-1000, -1000, 100}, {-1000, 1000, 100}, {1000, 1000, 100}, {1000, -1000, 100}}, 1, 1,
       100, 4, 0},
      // On the screen (-50, -50), (100, 10), (10, 100).
      {"over a corner",
       {{-370 / 2.4f, -290 / 2.4f, 100}, {-220 / 2.4f, -230 / 2.4f, 100}, {-310 / 2.4f, -140 / 2.4f, 100}}, 1, 1,
       100, 5, 0},
      {"two vertices", {{-50, -50, 100}, {50, 50, 100}}, 1, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new install for each row keeps the faces and cells of one case out of the next one's
    // counts.
    installrecording(0);
    qx_eng3d_begin3d();
    rfstage(r.points);
    rfrender3d(r.flags);
    const auto faces = rfqueued();
    ASSERT_EQ(static_cast<int32_t>(faces.size()), r.faces);
    if (r.faces) {
      EXPECT_EQ(faces[0].first, r.key);
      const std::vector<qx_teng3dpoint> points = rfpoints(faces[0].second);
      EXPECT_EQ(faces[0].second->pointcount, r.count);
      EXPECT_EQ(rfcount(points, 1.0f), r.onnear);
      rfexpectinside(faces[0].second);
    }
    // Only points of a queued face may hold pool cells; a polygon clipped away or facing away must
    // leave none taken.
    EXPECT_EQ(usedpoints(), r.faces ? r.count : 0) << "cells taken";
    qx_eng3d_end3d();
  }
}

TEST_F(qx_eng3drenderface, points_carry_their_values_divided_by_depth) {
  installrecording(0);
  qx_eng3d_begin3d();
  qx_eng3d_resetrenderface();
  const float u[4] = {1, 2, 3, 4}, v[4] = {5, 6, 7, 8};
  qx_eng3d_insertrenderface3d(-50, -50, 100, 200, 100, 50, u, v);
  qx_eng3d_insertrenderface3d(-50, 50, 100, 200, 100, 50, u, v);
  qx_eng3d_insertrenderface3d(50, 50, 100, 200, 100, 50, u, v);
  rfrender3d(0);
  const auto faces = rfqueued();
  ASSERT_EQ(faces.size(), 1u);
  const qx_teng3dpoint p = *faces[0].second->first;
  // x = 240 * -50 / 100 + 320 = 200 and y = 240 * -50 / 100 + 240 = 120. Colours and texture
  // coordinates are scaled by 65536 / depth, here 655.36, so that a filler can step them linearly
  // across the screen.
  EXPECT_FLOAT_EQ(p.x, 200.0f);
  EXPECT_FLOAT_EQ(p.y, 120.0f);
  EXPECT_FLOAT_EQ(p.w, 0.01f);
  EXPECT_FLOAT_EQ(p.r, 200.0f * 655.36f);
  EXPECT_FLOAT_EQ(p.b, 50.0f * 655.36f);
  EXPECT_FLOAT_EQ(p.u[3], 4.0f * 655.36f);
  EXPECT_FLOAT_EQ(p.v[2], 7.0f * 655.36f);
  EXPECT_EQ(faces[0].second->flags, 2u) << "the sort flag of shader 3";
  qx_eng3d_end3d();
}

// Render coordinates 0..256 across the clip box: x' = 2.5 x, y' = 1.875 y.
TEST_F(qx_eng3drenderface, clipping_in_render_coordinates) {
  struct row {
    const char* name;
    std::vector<rfpoint> points;
    int32_t faces, key, count, onnear;
  };
  // The corner row lands on (-50, -37.5), (150, 7.5) and (10, 112.5). It crosses the top edge near
  // x = 116.7 and the left edge at y = 87.5; with the box corner and the two vertices inside, that
  // makes five points. In the last row x = 300 maps to 750, right of 640.
  const std::vector<row> rows = {
      {"inside", {{10, 10, 50}, {100, 10, 50}, {100, 100, 60}}, 1, 60, 3, 0},
      {"over a corner", {{-20, -20, 50}, {60, 4, 50}, {4, 60, 50}}, 1, 50, 5, 0},
      {"across the near plane", {{10, 10, 10}, {100, 10, 10}, {100, 100, -10}, {10, 100, -10}}, 1, 10, 4, 2},
      {"beyond far z", {{10, 10, 40000}, {100, 10, 40000}, {100, 100, 40000}}, 0, 0, 0, 0},
      {"right of the box", {{300, 10, 50}, {400, 10, 50}, {400, 100, 50}}, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    installrecording(0);
    qx_eng3d_begin3d();
    qx_eng3d_resetrenderface();
    for (const rfpoint& p : r.points) qx_eng3d_insertrendersimpleface2d(p.x, p.y, p.z, 255, 255, 255, 0, 0);
    qx_eng3d_rendersimpleface2d(0, 100, 1, 2, 3, 3);
    const auto faces = rfqueued();
    ASSERT_EQ(static_cast<int32_t>(faces.size()), r.faces);
    if (r.faces) {
      EXPECT_EQ(faces[0].first, r.key);
      EXPECT_EQ(faces[0].second->pointcount, r.count);
      EXPECT_EQ(rfcount(rfpoints(faces[0].second), 1.0f), r.onnear);
      rfexpectinside(faces[0].second);
      // A channel's colour is stored as alpha, red, green, blue: 100 is the alpha passed after the
      // material index, and 3 is the blue.
      EXPECT_EQ(faces[0].second->colour[0][0], 100);
      EXPECT_EQ(faces[0].second->colour[0][3], 3);
    }
    qx_eng3d_end3d();
  }
}

TEST_F(qx_eng3drenderface, a_sprite_over_the_whole_clip_box) {
  installrecording(0);
  qx_eng3d_setclipping(100, 499, 50, 349, 32767);
  qx_eng3d_begin3d();
  qx_eng3d_rendersprite(0, 128, 128, 70, 256, 256, 255, 255, 255, 255, 3);
  const auto faces = rfqueued();
  ASSERT_EQ(faces.size(), 1u);
  std::vector<std::pair<float, float>> corners;
  for (const qx_teng3dpoint& p : rfpoints(faces[0].second)) corners.push_back({p.x, p.y});
  // The box is 400 x 300 from (100, 50), and a 256 x 256 sprite centred on (128, 128) covers
  // render coordinates 0 to 256, so its corners fall on the box's outer bounds. Both scales,
  // 1.5625 and 1.171875, are exact in a float, which allows comparison without a tolerance.
  EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{100, 350}, {500, 350}, {500, 50}, {100, 50}}));
  qx_eng3d_end3d();
}

// The staged vertices stay as staged: the clippers work elsewhere.
TEST_F(qx_eng3drenderface, staged_vertices_outlive_rendering) {
  installrecording(0);
  qx_eng3d_begin3d();
  // Across the near plane and the left edge.
  rfstage({{-2, -0.5f, 10}, {-2, 0.5f, -10}, {0.5f, 0.5f, -10}, {0.5f, -0.5f, 10}});
  // At depth 10 the point x = -2 lands at 272, inside the screen; only after the cut at depth 1
  // does it land at -160. Both the near clipper and the left-edge clipper therefore have work to
  // do.
  const int32_t staged = qx_eng3d_state.staged;
  std::vector<qx_teng3dpoint> before(qx_eng3d_state.staging, qx_eng3d_state.staging + staged);
  rfrender3d(1);
  rfrender3d(1);
  EXPECT_EQ(qx_eng3d_state.staged, staged);
  // The raw byte comparison covers every field of the staged points, links included, not just the
  // coordinates.
  EXPECT_EQ(std::memcmp(before.data(), qx_eng3d_state.staging, sizeof(qx_teng3dpoint) * staged), 0);
  const auto faces = rfqueued();
  ASSERT_EQ(faces.size(), 2u);
  const std::vector<qx_teng3dpoint> a = rfpoints(faces[0].second), b = rfpoints(faces[1].second);
  ASSERT_EQ(a.size(), b.size());
  // The second render must repeat the first exactly; had the first left clipped points in the
  // staging, the two faces would differ.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y && a[i].w == b[i].w);
  qx_eng3d_end3d();
}

// A comb of 256 teeth across a boundary gains a point at every edge: more
// than the work polygons hold. It is dropped whole, nothing written past
// them, no pool touched.
TEST_F(qx_eng3drenderface, non_convex_polygons_that_would_outgrow_the_buffers_are_dropped) {
  struct row {
    const char* name;
    int32_t vertices;
    bool render2d;
    int32_t faces;
  };
  const std::vector<row> rows = {
      {"256 across the near plane", 256, false, 0},
      {"20 across the near plane (past the staged count + 6)", 20, false, 0},
      {"4 across the near plane", 4, false, 1},
      {"256 across the left edge", 256, true, 0},
      {"30 across the left edge", 30, true, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    installrecording(0);
    qx_eng3d_begin3d();
    qx_eng3d_resetrenderface();
    for (int32_t i = 0; i < r.vertices; ++i) {
      // Odd and even vertices lie on opposite sides of the boundary, and the count is even, so the
      // closing edge crosses too. Clipping n vertices keeps n / 2 and adds n: 256 would give 384,
      // 20 gives 30 against a limit of 26, 30 gives 45 against 36, and 4 gives 6 against 10, which
      // fits.
      const float t = static_cast<float>(i) / static_cast<float>(r.vertices);
      if (r.render2d) qx_eng3d_insertrendersimpleface2d(i % 2 ? -10.0f : 10.0f, 10 + 200 * t, 50, 0, 0, 0, 0, 0);
      else qx_eng3d_insertrendersimpleface3d(-1 + 2 * t, i % 2 ? -0.5f : 0.5f, i % 2 ? -5.0f : 5.0f, 0, 0, 0, 0, 0);
    }
    if (r.render2d) qx_eng3d_rendersimpleface2d(0, 100, 1, 2, 3, 3);
    else rfrender3d(1);
    EXPECT_EQ(static_cast<int32_t>(rfqueued().size()), r.faces);
    if (!r.faces) {
      // The drop must come before any cell is taken, or the points of a face that was never queued
      // would stay in use.
      EXPECT_EQ(usedpoints(), 0);
    }
    // Dropping an oversized polygon is not a pool shortage, so neither overflow flag may rise.
    EXPECT_EQ(qx_eng3d_state.pointoverflow, 0);
    EXPECT_EQ(qx_eng3d_state.faceoverflow, 0);
    qx_eng3d_end3d();
  }
}

TEST_F(qx_eng3drenderface, pools_too_small_raise_their_overflow_flag) {
  installrecording(0);
  qx_eng3d_begin3d();
  rfstage({{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}, {50, -50, 100}});
  std::vector<void*> taken;
  while (qx_memarray_getnbfreecell(qx_eng3d_state.pointpool) > 9) taken.push_back(qx_memarray_alloc(qx_eng3d_state.pointpool));
  rfrender3d(0);
  // The room is checked for the worst case, not for the four points this unclipped square needs:
  // ten free cells are wanted and nine are left.
  EXPECT_EQ(qx_eng3d_state.pointoverflow, 1) << "4 staged + 6 > 9 free";
  EXPECT_TRUE(rfqueued().empty());
  // The point cells go back first, so the next render gets past the point check and can fail only
  // on the empty face pool.
  for (void* p : taken) qx_memarray_dealloc(qx_eng3d_state.pointpool, p);
  taken.clear();
  while (qx_memarray_getnbfreecell(qx_eng3d_state.facepool) > 0) taken.push_back(qx_memarray_alloc(qx_eng3d_state.facepool));
  rfrender3d(0);
  EXPECT_EQ(qx_eng3d_state.faceoverflow, 1);
  for (void* p : taken) qx_memarray_dealloc(qx_eng3d_state.facepool, p);
  qx_eng3d_end3d();
}

// With a plug-in keeping a depth buffer the face goes whole, in camera space.
TEST_F(qx_eng3drenderface, a_plugin_with_a_depth_buffer_takes_the_whole_polygon) {
  installrecording(0);
  // The flag has to be in place before the frame begins and the face is rendered, since it changes
  // the form in which points are stored.
  qx_eng3d_state.flags |= 0x100;
  qx_eng3d_begin3d();
  rfstage({{-0.5f, -0.5f, 10}, {-0.5f, 0.5f, -10}, {0.5f, 0.5f, -10}, {0.5f, -0.5f, 10}});
  rfrender3d(1);
  const auto faces = rfqueued();
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].first, 10);
  const std::vector<qx_teng3dpoint> points = rfpoints(faces[0].second);
  ASSERT_EQ(points.size(), 4u);
  // Here w holds the camera z itself rather than 1 / z, so a point behind the camera keeps its
  // -10. Colours are likewise not scaled by depth, though the key is still the deepest z, 10.
  EXPECT_EQ(points[1].w, -10.0f) << "the camera depth, unclipped";
  EXPECT_EQ(points[0].x, -0.5f);
  EXPECT_EQ(points[0].r, 255.0f) << "plain colour";
  qx_eng3d_end3d();
}

TEST_F(qx_eng3drenderface, boxes_by_geometry) {
  struct row {
    const char* name;
    rfpoint eye;
    int32_t faces;
  };
  // The box has half-size 1 about the origin, and a face shows only when the eye is beyond its
  // plane. From (5, -6, -7) those are x = 1, y = -1 and z = -1; from the centre the eye is behind
  // all six.
  const std::vector<row> rows = {
      {"head-on", {0, 0, -6}, 1},
      {"from an edge", {6, 0, -6}, 2},
      {"from a corner", {5, -6, -7}, 3},
      {"from inside", {0, 0, 0}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    installrecording(0);
    qx_eng3d_begin3d();
    // Eyes on the z axis take the identity, which already looks along +z. This also spares
    // rflookat the eye at the origin, where eye and target coincide and the direction has no
    // length.
    qx_tmatrix m = r.eye.x == 0 && r.eye.y == 0 ? rfidentity : rflookat(r.eye, {0, 0, 0});
    qx_eng3d_drawbox(r.eye.x, r.eye.y, r.eye.z, &m, 0, 0, 0, 1, 1, 1, 0, 3, 128, 255, 255, 255);
    EXPECT_EQ(static_cast<int32_t>(rfqueued().size()), r.faces);
    qx_eng3d_end3d();
  }
}

// A closed sphere seen from two opposite far points (far against its size,
// through a narrow field of view): every face faces exactly one of them.
TEST_F(qx_eng3drenderface, spheres_by_geometry) {
  struct row {
    int32_t bands, faces;
  };
  // The face count is the square of the bands, 5 giving 25 and 8 giving 64; two bands give the
  // same 9 faces as three.
  for (const row& r : std::vector<row>{{2, 9}, {3, 9}, {5, 25}, {8, 64}}) {
    SCOPED_TRACE(r.bands);
    int32_t seen = 0;
    for (const float side : {1.0f, -1.0f}) {
      installrecording(0);
      // The eye is about 21800 units away against a radius of 100, inside the far limit of 32767.
      // The lines of sight are then nearly parallel, so the two opposite views split the faces
      // between them.
      qx_eng3d_setfov(256);
      qx_eng3d_begin3d();
      const rfpoint eye{side * 9000, side * 13000, side * 15000};
      qx_tmatrix m = rflookat(eye, {0, 0, 0});
      qx_eng3d_drawsphere(eye.x, eye.y, eye.z, &m, 0, 0, 0, 100, r.bands, 0, 3, 128, 255, 255, 255);
      const int32_t n = static_cast<int32_t>(rfqueued().size());
      EXPECT_GT(n, 0);
      EXPECT_LT(n, r.faces);
      seen += n;
      qx_eng3d_end3d();
    }
    // A face culled from both sides or drawn from both would shift the sum. The bounds above also
    // rule out one view showing everything and the other nothing.
    EXPECT_EQ(seen, r.faces);
  }
}

// Faces point at the slot of the current material list their index names;
// an index outside it gives no material.
TEST_F(qx_eng3drenderface, materials_come_from_the_current_list) {
  installrecording(0x4);
  qx_tmaterial3d slots[2] = {};
  qx_material3d_render3dloadmaterial(2, slots);
  qx_eng3d_begin3d();
  struct row {
    int32_t index;
    qx_tmaterial3d* slot;
  };
  for (const row& r : std::vector<row>{{1, &slots[1]}, {0, &slots[0]}, {2, nullptr}, {-1, nullptr}}) {
    rfstage({{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}});
    qx_tmatrix m = rfidentity;
    qx_eng3d_rendersimpleface3d(0, 0, 0, &m, r.index, 1, 2, 3, 4, 3, 0);
    // Each face lands in bucket 100 without the earlier ones being flushed, so the check relies on
    // a new face going to the head of its bucket.
    EXPECT_EQ(qx_eng3d_state.buckets[100]->material[0], r.slot) << r.index;
  }
  qx_material3d_render3dunloadmaterial(2, slots);
  // The triangle from the last pass of the loop is still staged, so this render needs no new
  // staging; only the material list has changed.
  qx_tmatrix m = rfidentity;
  qx_eng3d_rendersimpleface3d(0, 0, 0, &m, 0, 1, 2, 3, 4, 3, 0);
  EXPECT_EQ(qx_eng3d_state.buckets[100]->material[0], nullptr) << "after the unload";
  qx_eng3d_end3d();
}

TEST_F(qx_eng3drenderface, a_257th_staged_vertex_is_ignored) {
  installrecording(0);
  qx_eng3d_resetrenderface();
  for (int32_t i = 0; i < 300; ++i) qx_eng3d_insertrendersimpleface3d(static_cast<float>(i), 0, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(qx_eng3d_state.staged, 256);
  // The first 256 vertices are the ones kept: slot 255 holds x = 255, so the later 44 neither wrap
  // round nor overwrite the last slot.
  EXPECT_EQ(qx_eng3d_state.staging[255].x, 255.0f);
  qx_eng3d_resetrenderface();
  EXPECT_EQ(qx_eng3d_state.staged, 0);
}

// The script forms: arrays checked whole, the channel count at most 4,
// shader numbers stored as passed.
TEST_F(qx_eng3drenderface, script_forms) {
  qx_test_kesfresh fresh;
  installrecording(0);
  qx_eng3d_begin3d();
  // The block has 64 cells of four bytes. Cells 0 to 3, the material indices, are never written
  // and rely on the cleared allocation to be 0.
  auto* block = static_cast<int32_t*>(qx_mem_clearalloc(64 * 4, "test", 1));
  ASSERT_NE(block, nullptr);
  // Six arrays of four channels: materials, alphas, reds, greens, blues, shaders.
  for (int32_t c = 0; c < 4; ++c) {
    block[4 + c] = 10 + c, block[8 + c] = 20 + c, block[12 + c] = 30 + c, block[16 + c] = 40 + c;
    block[20 + c] = c == 0 ? 3 : 200;
  }
  // u takes cells 32 to 35 and v cells 36 to 39, which is why the script passes at(32) and at(36).
  auto* uv = reinterpret_cast<float*>(block + 32);
  for (int32_t c = 0; c < 8; ++c) uv[c] = static_cast<float>(c);
  const std::string a = std::to_string(qx_to32(block));
  // Script text carries addresses as 32-bit decimal numbers, so each array is named by the
  // converted address of its first cell.
  auto at = [&](int32_t cell) { return std::to_string(qx_to32(block + cell)); };
  std::string stage = "callcfunction qx_eng3d_resetrenderface\n";
  for (const char* p : {"10.0, 10.0", "10.0, 100.0", "100.0, 100.0"})
    stage += std::string("callcfunction qx_eng3d_insertrenderface2d, ") + p + ", 50.0, 1.0, 2.0, 3.0, " + at(32) +
             ", " + at(36) + "\n";
  const std::string arrays = at(0) + ", " + at(4) + ", " + at(8) + ", " + at(12) + ", " + at(16) + ", " + at(20);
  qx_tkesclass* c = fresh.assemble(
      "Faces", (stage + "callcfunction qx_eng3d_renderface2d, 6, " + arrays + "\n" +
                "callcfunction qx_eng3d_renderface2d, 2, " + at(0) + ", " + at(4) + ", " + at(8) + ", " + at(12) +
                ", " + at(16) + ", 0\n" +
                "callcfunction qx_eng3d_insertrenderface2d, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0, " + at(36) + "\n" +
                "callcfunction qx_eng3d_renderface3d, 1, 0.0, 0.0, 0.0, 0, " + arrays + ", 0\n" + "end 0\n")
                   .c_str());
  ASSERT_NE(c, nullptr);
  qx_eng3d_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  const auto faces = rfqueued();
  // Only the first render queues a face, with its channel count of 6 cut to 4. The other two
  // calls, one without a shader array and one without a matrix, must add nothing.
  ASSERT_EQ(faces.size(), 1u);
  const qx_teng3dface* f = faces[0].second;
  EXPECT_EQ(f->channelcount, 4);
  EXPECT_EQ(f->shader[0], 3);
  EXPECT_EQ(f->shader[3], 200);
  EXPECT_EQ(f->colour[2][0], 12);
  EXPECT_EQ(f->colour[3][3], 43);
  // u[3] is 3, scaled by 65536 / 50 for the depth of 50 given in the script.
  EXPECT_FLOAT_EQ(f->first->u[3], 3.0f * 65536.0f / 50.0f);
  EXPECT_EQ(qx_eng3d_state.staged, 3) << "the staging with a missing array kept its three";
  size_t reports = 0;
  for (const std::string& l : lines) reports += l == "  Error C file:\"../../sources/qx_eng3d.cpp\"";
  EXPECT_EQ(reports, 3u) << "a null shader array, a null u array, a null matrix";
  qx_eng3d_end3d();
  qx_mem_dealloc(block, "test", 1);
}

// Through the software fillers: a box seen head-on fills its front square,
// and the nearer of two boxes stays in front whichever is drawn first.
TEST_F(qx_eng3drenderface, boxes_reach_the_screen_in_depth_order) {
  for (const bool nearfirst : {true, false}) {
    SCOPED_TRACE(nearfirst ? "near box first" : "far box first");
    qx_eng3d_install(0, 0);
    qx_eng3d_setbackgroundcolor(0, 0, 0);
    auto* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
    ASSERT_NE(screen, nullptr);
    qx_eng3d_clearscreen();
    qx_eng3d_begin3d();
    qx_tmatrix m = rfidentity;
    // Front faces at depth 5 (near, red, 48 pixels from the centre) and 8
    // (far, blue, 60 pixels).
    auto nearbox = [&] { qx_eng3d_drawbox(0, 0, -6, &m, 0, 0, 0, 1, 1, 1, 0, 2, 255, 255, 0, 0); };
    // The far box is centred at z = 3 with half-depth 1, so its front is at z = 2, 8 units from
    // the eye at -6, and its half-width 2 covers 240 * 2 / 8 = 60 pixels.
    auto farbox = [&] { qx_eng3d_drawbox(0, 0, -6, &m, 0, 0, 3, 2, 2, 1, 0, 2, 255, 0, 0, 255); };
    if (nearfirst) nearbox(), farbox();
    else farbox(), nearbox();
    qx_eng3d_end3d();
    // Pixels are RGB565: red is the top five bits, and 0x7FF masks green and blue, which must be
    // zero. Accepting 30 of 31 leaves room for one step lost in filling.
    auto red = [](uint16_t c) { return (c >> 11) >= 30 && (c & 0x7FF) == 0; };
    auto blue = [](uint16_t c) { return (c & 0x1F) >= 30 && (c >> 5) == 0; };
    // The near square spans 272..368 x 192..288; the far one 260..380.
    for (int32_t y = 196; y <= 284; y += 4)
      for (int32_t x = 276; x <= 364; x += 4) ASSERT_TRUE(red(screen[y * 640 + x])) << x << "," << y;
    // These columns lie in the ring where only the far box shows, 260 to 272 and 368 to 380. The
    // columns tested next lie outside both boxes and must keep the black background.
    for (const int32_t x : {264, 268, 372, 376}) EXPECT_TRUE(blue(screen[240 * 640 + x])) << x << ": " << screen[240 * 640 + x];
    for (const int32_t x : {200, 256, 384, 440}) EXPECT_EQ(screen[240 * 640 + x], 0) << x;
    // Each pass installs the engine itself, so it also uninstalls it, and the second drawing order
    // starts from a new screen and empty queues.
    qx_eng3d_uninstall();
  }
}
