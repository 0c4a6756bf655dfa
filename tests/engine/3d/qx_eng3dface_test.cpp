// Face preparation: object faces turned into pipeline faces by the four
// preparation paths (projected, clipped fan triangles, camera-space for a
// plug-in, culled across the depth planes), the pool checks, and the
// texture animations of the materials.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_obj3drec.h"
#include "qx_test_eng3d.h"

namespace {

struct fpcorner {
  float x, y, z;  // camera space
};

// One object of one scene, its points given in camera space and projected
// as the scene display does.
struct fpobject {
  qx_tscn3d scene{};
  qx_tobj3d object{};
  // Three floats a point in both: camera x, y, z in the first, screen x, y and the undivided
  // camera z in the second.
  std::vector<float> transformed, projected;
  std::vector<qx_tobj3dcorner> corners;
  std::vector<qx_tobj3dface> faces;
  // Slots 0 and 1 exist; tests that name slot 2 or 7 mean a material that is not there.
  std::vector<qx_tmaterial3d> materials = std::vector<qx_tmaterial3d>(2);

  // A face of the given corners, one channel of shader 3, key `key`.
  qx_tobj3dface* face(const std::vector<fpcorner>& points, int32_t key, uint32_t objectflags = 0) {
    // The projection uses the engine's current factor and centre, so the engine has to be
    // installed before a face is built.
    const qx_teng3d& s = qx_eng3d_state;
    const int32_t first = static_cast<int32_t>(corners.size());
    for (const fpcorner& p : points) {
      const int32_t index = static_cast<int32_t>(transformed.size() / 3);
      transformed.insert(transformed.end(), {p.x, p.y, p.z});
      // With the 640 x 480 set-up, x = -50 at z = 100 gives 240 x -50 / 100 + 320 = 200. A corner
      // behind the camera is projected by the same formula, though its screen position means
      // nothing.
      projected.insert(projected.end(),
                       {p.x / (p.z * s.factor) + s.centrex, p.y / (p.z * s.factor) + s.centrey, p.z});
      qx_tobj3dcorner c{};
      c.point = index;
      c.r = 200, c.g = 100, c.b = 50;
      // Each channel gets its own texel, (3, 5), (4, 6) and so on, so a test can tell when one
      // channel's coordinates end up in another.
      for (int32_t ch = 0; ch < 4; ++ch) c.u[ch] = 3.0f + ch, c.v[ch] = 5.0f + ch;
      corners.push_back(c);
    }
    qx_tobj3dface f{};
    f.cornercount = static_cast<uint16_t>(points.size());
    f.channelcount = 1;
    f.shader[0] = 3;
    f.colour[0][0] = 128, f.colour[0][1] = 255, f.colour[0][2] = 128, f.colour[0][3] = 64;
    f.depthkey = key;
    f.first = first;
    // The object holds one face at a time: another call replaces it, while the corners and points
    // of the earlier one stay in the arrays.
    faces.assign(1, f);
    object.flags = objectflags;
    wire();
    return &faces[0];
  }
  // The object points straight into the vectors, which may move their storage when they grow, so
  // this has to run after anything is added. Changing an element in place needs no new call.
  // Because the object also points to the scene beside it, a copied fpobject would still refer to
  // the old one.
  void wire() {
    scene.materialcount = static_cast<int32_t>(materials.size());
    scene.materials = materials.data();
    object.scene = &scene;
    object.pointcount = static_cast<int32_t>(transformed.size() / 3);
    object.transformed = transformed.data();
    object.projected = projected.data();
    object.cornercount = static_cast<int32_t>(corners.size());
    object.corners = corners.data();
    object.facecount = static_cast<int32_t>(faces.size());
    object.faces = faces.data();
  }
};

// Walks the buckets from the nearest depth key to the farthest. Inside a bucket the face queued
// last comes first. The pointers are to pool cells that qx_eng3d_end3d gives back, so the tests
// read them before ending the frame.
std::vector<qx_teng3dface*> fpqueued() {
  std::vector<qx_teng3dface*> faces;
  const qx_teng3d& s = qx_eng3d_state;
  for (int32_t i = s.bucketmin; i <= s.bucketmax; ++i)
    for (qx_teng3dface* f = s.buckets[i]; f; f = f->next) faces.push_back(f);
  return faces;
}

// Copies the points out by following the links for pointcount steps, without relying on how the
// last link ends.
std::vector<qx_teng3dpoint> fppoints(const qx_teng3dface* face) {
  std::vector<qx_teng3dpoint> points;
  const qx_teng3dpoint* p = face->first;
  for (int32_t i = 0; i < face->pointcount; ++i, p = p->next) points.push_back(*p);
  return points;
}

// The texel a software point's coordinate stands for.
float fptexel(float c, const qx_teng3dpoint& p) { return c / (p.w * 65536.0f); }

}  // namespace

class qx_eng3dface : public qx_test_eng3d {};

// 640 x 480: camera x lands at 240 x / z + 320.
TEST_F(qx_eng3dface, clipped_fan_triangles) {
  struct row {
    const char* name;
    std::vector<fpcorner> corners;
    uint32_t objectflags;
    int32_t key;
    std::vector<int32_t> counts;  // points of each queued face, in queueing order
    int32_t onleft;               // points on x = x min over all faces
    int32_t onnear;               // points with w = 1
  };
  // In the quad, x = -200 lands at -160 and x = -100 at 80. One triangle has a single corner
  // outside and becomes 4 points, the other has two outside and stays at 3; each brings two points
  // on the edge. The corner at z = -5 is likewise replaced by two points at z = 1, where w = 1 / z
  // is 1. The last two rows are visible triangles dropped for their depth key alone.
  const std::vector<row> rows = {
      {"inside", {{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}}, 0, 100, {3}, 0, 0},
      {"quad across the left edge", {{-200, -50, 100}, {-200, 50, 100}, {-100, 50, 100}, {-100, -50, 100}}, 0, 100,
       {4, 3}, 4, 0},
      {"wholly right", {{200, -50, 100}, {300, 50, 100}, {300, -50, 100}}, 0, 100, {}, 0, 0},
      {"wholly above", {{-50, -200, 100}, {50, -200, 100}, {50, -150, 100}}, 0, 100, {}, 0, 0},
      {"a corner behind the camera", {{-1, -1, 10}, {1, -1, 10}, {0, 1, -5}}, 0x1000, 10, {4}, 0, 2},
      {"behind the camera", {{-1, -1, -10}, {1, -1, -10}, {0, 1, -5}}, 0x1000, 10, {}, 0, 0},
      {"two corners", {{-50, -50, 100}, {50, 50, 100}}, 0, 100, {}, 0, 0},
      {"key at far z", {{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}}, 0, 32767, {}, 0, 0},
      {"key 0", {{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}}, 0, 0, {}, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    installrecording(0);
    qx_eng3d_begin3d();
    fpobject o;
    qx_eng3d_clipinsertface(&o.object, o.face(r.corners, r.key, r.objectflags));
    const std::vector<qx_teng3dface*> faces = fpqueued();
    std::vector<int32_t> counts;
    int32_t onleft = 0, onnear = 0, used = 0;
    // Queued last is first in its bucket: the first triangle's face.
    for (auto f = faces.rbegin(); f != faces.rend(); ++f) {
      counts.push_back((*f)->pointcount);
      used += (*f)->pointcount;
      for (const qx_teng3dpoint& p : fppoints(*f)) {
        // Exact comparisons: a clipped point has to sit on the edge or the near plane itself, not
        // just close to it.
        onleft += p.x == 0.0f;
        onnear += p.w == 1.0f;
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 640.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 480.0f);
      }
      EXPECT_EQ(qx_eng3d_getsortflag((*f)->shader[0]), 2);
    }
    EXPECT_EQ(counts, r.counts);
    EXPECT_EQ(onleft, r.onleft);
    EXPECT_EQ(onnear, r.onnear);
    // The cells in use must add up to those of the queued faces, so a triangle clipped away has to
    // return its points to the pool.
    EXPECT_EQ(usedpoints(), used) << "no cells kept for dropped triangles";
    if (!faces.empty()) {
      EXPECT_EQ(qx_eng3d_state.bucketmin, r.key);
    }
    // The object's 0x4000 flag records that at least one of its faces was queued; a face dropped
    // whole leaves it clear.
    EXPECT_EQ((o.object.flags & 0x4000) != 0, !faces.empty());
    qx_eng3d_end3d();
  }
}

TEST_F(qx_eng3dface, projected_faces_copy_the_face_and_divide_by_depth) {
  installrecording(0);
  qx_eng3d_begin3d();
  fpobject o;
  qx_tobj3dface* f = o.face({{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}, {50, -50, 100}}, 100);
  f->flags = 0x10001;
  f->channelcount = 2;
  f->shader[1] = 8;
  f->colour[1][2] = 77;
  // Slot 1 must turn into a pointer to the scene's second material, while slot 2, past the end of
  // the two, must give a null pointer.
  f->material[0] = 1;
  f->material[1] = 2;  // no such slot
  qx_eng3d_projectobjectface(&o.object, f);
  const std::vector<qx_teng3dface*> faces = fpqueued();
  ASSERT_EQ(faces.size(), 1u);
  const qx_teng3dface* q = faces[0];
  EXPECT_EQ(q->flags, 0x10001u);
  EXPECT_EQ(q->channelcount, 2);
  EXPECT_EQ(q->shader[1], 8);
  EXPECT_EQ(q->colour[1][2], 77);
  EXPECT_EQ(q->colour[0][3], 64);
  EXPECT_EQ(q->material[0], &o.materials[1]);
  EXPECT_EQ(q->material[1], nullptr);
  const std::vector<qx_teng3dpoint> points = fppoints(q);
  ASSERT_EQ(points.size(), 4u);
  // From corner 0 at (-50, -50, 100): 240 x -50 / 100 + 320 = 200, the same with 240 for y gives
  // 120, and w is 1 / 100. The factor 655.36 in the next checks is 65536 / 100.
  EXPECT_FLOAT_EQ(points[0].x, 200.0f);
  EXPECT_FLOAT_EQ(points[0].y, 120.0f);
  EXPECT_FLOAT_EQ(points[0].w, 0.01f);
  EXPECT_FLOAT_EQ(points[0].g, 100.0f * 655.36f);
  EXPECT_FLOAT_EQ(points[2].u[1], 4.0f * 655.36f);
  EXPECT_TRUE(o.object.flags & 0x4000);
  qx_eng3d_end3d();
}

// A plug-in that projects itself gets camera-space points: straight from
// the object, or back from the clipped screen points.
TEST_F(qx_eng3dface, camera_space_points_for_a_plugin) {
  installrecording(0);
  // With 0x80 set, the points carry camera x and y, the depth itself in w instead of 1 / z, and
  // colours and texels not divided by depth.
  qx_eng3d_state.flags |= 0x80;
  qx_eng3d_begin3d();
  fpobject o;
  qx_tobj3dface* f = o.face({{-200, -50, 100}, {-200, 50, 100}, {-100, 50, 120}}, 100);
  qx_eng3d_projectobjectface(&o.object, f);
  std::vector<qx_teng3dface*> faces = fpqueued();
  ASSERT_EQ(faces.size(), 1u);
  std::vector<qx_teng3dpoint> points = fppoints(faces[0]);
  ASSERT_EQ(points.size(), 3u) << "whole: the plug-in clips";
  EXPECT_EQ(points[2].x, -100.0f);
  EXPECT_EQ(points[2].w, 120.0f);
  EXPECT_EQ(points[2].r, 200.0f);
  EXPECT_EQ(points[2].u[0], 3.0f);
  qx_eng3d_end3d();

  // A new frame empties the buckets, so the same face can go through the clipping path and be the
  // single one found.
  qx_eng3d_begin3d();
  qx_eng3d_clipinsertface(&o.object, f);
  faces = fpqueued();
  ASSERT_EQ(faces.size(), 1u);
  points = fppoints(faces[0]);
  ASSERT_EQ(points.size(), 3u) << "clipped at the left edge";
  int32_t onleft = 0;
  for (const qx_teng3dpoint& p : points) {
    // Projects the returned camera-space point again, to see where it falls on the screen.
    const float screenx = 240.0f * p.x / p.w + 320.0f;
    EXPECT_GE(screenx, -1e-3f);
    // Depth rises from 100 at x = -200 to 120 at x = -100, which is 0.2 per unit of x. The two new
    // points must fit that slope: on the left edge x is about -147.4 and z about 110.5.
    EXPECT_NEAR(p.w, 100.0f + 0.2f * (p.x + 200.0f), 1e-2f) << "on the face's plane";
    // All corners share one colour and one texel, so any other value here means the division by
    // depth was not undone properly.
    EXPECT_NEAR(p.r, 200.0f, 1e-2f) << "plain colour";
    EXPECT_NEAR(p.u[0], 3.0f, 1e-4f) << "plain coordinates";
    onleft += std::fabs(screenx) < 1e-3f;
  }
  EXPECT_EQ(onleft, 2) << "two points back on the left edge";
  qx_eng3d_end3d();
}

TEST_F(qx_eng3dface, fast_geometry_goes_to_the_immediate_hooks) {
  // Static so that the hooks, lambdas without captures, can reach it; it therefore outlives the
  // test and is cleared before use.
  static std::vector<std::string> calls;
  calls.clear();
  installrecording(0);
  qx_teng3dhooks& h = qx_eng3d_state.hooks;
  // Records whether there is a material, not which: slot 7 does not exist, so the rows expect 0.
  h.shader = [](qx_tmaterial3d* m, int32_t alpha, int32_t shader, int32_t flag) {
    calls.push_back("shader " + std::to_string(m != nullptr) + " " + std::to_string(alpha) + " " +
                    std::to_string(shader) + " " + std::to_string(flag));
  };
  h.begin = [](int32_t n) { calls.push_back("begin " + std::to_string(n)); };
  h.vertex = [](float x, float, float z, float r, float g, float b, float u, float) {
    calls.push_back("vertex " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(z)) +
                    " " + std::to_string(static_cast<int>(r)) + " " + std::to_string(static_cast<int>(g)) + " " +
                    std::to_string(static_cast<int>(b)) + " " + std::to_string(static_cast<int>(u)));
  };
  h.end = [] { calls.push_back("end"); };
  struct row {
    int32_t shader;
    std::vector<std::string> calls;
  };
  // Shader 2 sends the face's own colour (255, 128, 64), shader 7 the corner's colour scaled by
  // it. The casts in the hook drop the fraction, so 199.2 is recorded as 199 and 12.5 as 12. The
  // 128 after the material is the face's alpha.
  const std::vector<row> rows = {
      {2, {"shader 0 128 2 1", "begin 3", "vertex -5 10 255 128 64 3", "vertex 5 10 255 128 64 3",
           "vertex 0 20 255 128 64 3", "end"}},
      // Lit colour times the face's: 200 x 255 / 256, 100 x 128 / 256, 50 x 64 / 256.
      {7, {"shader 0 128 7 1", "begin 3", "vertex -5 10 199 50 12 3", "vertex 5 10 199 50 12 3",
           "vertex 0 20 199 50 12 3", "end"}},
  };
  for (const row& r : rows) {
    calls.clear();
    // The object flag 0x40000 sends the face to the hooks at once. No pool face is taken and the
    // object's 0x4000 flag stays clear, as nothing was queued.
    fpobject o;
    qx_tobj3dface* f = o.face({{-5, 0, 10}, {5, 0, 10}, {0, 5, 20}}, 10, 0x40000);
    f->flags = 0x3;
    f->shader[0] = static_cast<uint8_t>(r.shader);
    f->material[0] = 7;
    qx_eng3d_sendobjectface(&o.object, f);
    EXPECT_EQ(calls, r.calls);
    EXPECT_EQ(usedfaces(), 0);
    EXPECT_FALSE(o.object.flags & 0x4000);
  }
}

TEST_F(qx_eng3dface, culled_faces_across_the_depth_planes) {
  struct row {
    const char* name;
    std::vector<fpcorner> corners;
    uint32_t faceflags;
    int32_t key;
    int32_t queued;
  };
  // The second and third rows list the corners the other way round, which turns the face away; bit
  // 0 of the face flags makes it two-sided and keeps it. One corner in front of the near plane is
  // enough to keep a face, and the row with all four behind is dropped.
  const std::vector<row> rows = {
      {"facing, across the near plane", {{-1, -1, 10}, {-1, 1, 10}, {1, 1, -5}, {1, -1, -5}}, 0, 10, 1},
      {"facing away", {{-1, -1, 10}, {1, -1, -5}, {1, 1, -5}, {-1, 1, 10}}, 0, 10, 0},
      {"facing away, two-sided", {{-1, -1, 10}, {1, -1, -5}, {1, 1, -5}, {-1, 1, 10}}, 1, 10, 1},
      {"wholly behind", {{-1, -1, -10}, {-1, 1, -10}, {1, 1, -5}, {1, -1, -5}}, 0, 10, 0},
      {"key at far z", {{-1, -1, 10}, {-1, 1, 10}, {1, 1, -5}, {1, -1, -5}}, 0, 32767, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    installrecording(0);
    qx_eng3d_state.flags |= 0x100;
    qx_eng3d_begin3d();
    fpobject o;
    qx_tobj3dface* f = o.face(r.corners, r.key);
    f->flags = r.faceflags;
    qx_eng3d_cullobjectface(&o.object, f);
    const std::vector<qx_teng3dface*> faces = fpqueued();
    ASSERT_EQ(static_cast<int32_t>(faces.size()), r.queued);
    if (r.queued) {
      const std::vector<qx_teng3dpoint> points = fppoints(faces[0]);
      // This path decides whether to keep the face but does not cut it, so the corners at z = -5
      // are still among its points and w holds that negative depth.
      ASSERT_EQ(points.size(), 4u) << "the whole face";
      EXPECT_EQ(points[2].w, r.corners[2].z) << "camera space";
    }
    // The object starts with no flags, so a bit the culling set for its own use and did not clear
    // would show here; 0x4000 is allowed, as it marks a queued face.
    EXPECT_EQ(o.object.flags & ~0x4000u, 0u) << "the object's flags as they were";
    qx_eng3d_end3d();
  }
}

TEST_F(qx_eng3dface, pools_are_checked_before_anything_is_taken) {
  installrecording(0);
  qx_eng3d_begin3d();
  fpobject o;
  qx_tobj3dface* f = o.face({{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}, {50, -50, 100}}, 100);
  // Keeps the cells taken so they can go back to the pool later. The loop stops at 17 free cells,
  // one fewer than the 9 for each of two triangles that clipping asks for.
  std::vector<void*> taken;
  // Two triangles: 18 point cells reserved.
  while (qx_memarray_getnbfreecell(qx_eng3d_state.pointpool) > 17) taken.push_back(qx_memarray_alloc(qx_eng3d_state.pointpool));
  // The whole reservation is checked before the first triangle is made, so the overflow is noted
  // and not even one face is left half done.
  qx_eng3d_clipinsertface(&o.object, f);
  EXPECT_EQ(qx_eng3d_state.pointoverflow, 1);
  EXPECT_EQ(usedfaces(), 0);
  qx_eng3d_state.pointoverflow = 0;
  // The same 17 free cells are enough for this path, which asks for 10, so the face is queued.
  qx_eng3d_projectobjectface(&o.object, f);  // 4 + 6 fit
  EXPECT_EQ(qx_eng3d_state.pointoverflow, 0);
  EXPECT_EQ(usedfaces(), 1);
  for (void* p : taken) qx_memarray_dealloc(qx_eng3d_state.pointpool, p);
  // Corners outside the object's arrays: nothing.
  f->first = 2;
  // The face now starts at corner 2 and has four corners, but the object has four in all, so it
  // would read up to corner 5. Both paths must refuse it, and the count stays at the one face
  // queued before.
  qx_eng3d_projectobjectface(&o.object, f);
  qx_eng3d_clipinsertface(&o.object, f);
  EXPECT_EQ(usedfaces(), 1);
  qx_eng3d_end3d();
}

// Texture animations by type, on the software road (coordinates divided by
// depth) and with plain texels. The corner's channel-0 texel is (3, 5).
TEST_F(qx_eng3dface, texture_animations) {
  struct row {
    const char* name;
    int32_t type, speed, bx, by, time;
    uint32_t flags;  // pipeline flags added
    float u, v;      // channel-0 texel after
  };
  const float wave = 2.0f * qx_eng3d_getfsin(32);  // 2^by sin(b) cos(0), b = the displaced u's 2 texels x 16
  // A speed of 65536 is one step per unit of time. Size 3 means blocks of 8 texels, 32 to a row of
  // 256: time 5 gives 3 + 5 x 8 = 43. Time 40 is one full row and 8 blocks, so u = 3 + 64 = 67 and
  // v = 5 + 8 = 13. At half speed time 4 is step 2: 3 + 16 = 19. Scrolling adds time x size and
  // wraps at 256: 300 becomes 44, and 3 + 44 = 47.
  const std::vector<row> rows = {
      {"block, time 0", 1, 65536, 3, 0, 0, 0, 3, 5},
      {"block, time 1", 1, 65536, 3, 0, 1, 0, 11, 5},
      {"block, time 5", 1, 65536, 3, 0, 5, 0, 43, 5},
      {"block wraps after 32", 1, 65536, 3, 0, 33, 0, 11, 5},
      {"block rows", 1, 65536, 3, 3, 40, 0, 67, 13},
      {"block at half speed", 1, 32768, 3, 0, 4, 0, 19, 5},
      {"block of size 0: nothing", 1, 65536, 0, 3, 5, 0, 3, 5},
      {"scroll by 1", 2, 65536, 1, 0, 5, 0, 8, 5},
      {"scroll by 2", 2, 65536, 2, 1, 5, 0, 13, 10},
      {"scroll past 255", 2, 65536, 1, 0, 300, 0, 47, 5},
      {"sequence scrolls too", 4, 65536, 1, 0, 5, 0, 8, 5},
      {"wave", 3, 0, 1, 1, 0, 0, 2, wave},
      {"other type", 5, 65536, 1, 1, 5, 0, 3, 5},
      {"block, plain texels", 1, 65536, 3, 0, 5, 0x100, 43, 5},
      {"scroll, plain texels", 2, 65536, 1, 0, 5, 0x100, 8, 5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    installrecording(0);
    qx_eng3d_state.flags |= r.flags;
    qx_eng3d_begin3d();
    fpobject o;
    o.materials[1].animation = r.type;
    o.materials[1].animationspeed = r.speed;
    o.materials[1].blocksizex = r.bx;
    o.materials[1].blocksizey = r.by;
    qx_tobj3dface* f = o.face({{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}}, 100);
    f->material[0] = 1;
    // Corner 0 at texel (0, 0) for the wave: its phase and cosines are 0.
    if (r.type == 3) o.corners[0].u[0] = 0, o.corners[0].v[0] = 0;
    // The time belongs to the object and the kind and speed of the animation to the material, so
    // the face has to name slot 1 for any of it to apply.
    o.object.animationtime = r.time;
    // Plain texels are tested through qx_eng3d_sendobjectface with 0x100 set, the others through
    // the projecting path, whose points are divided by depth.
    if (r.flags & 0x100) qx_eng3d_sendobjectface(&o.object, f);
    else qx_eng3d_projectobjectface(&o.object, f);
    const std::vector<qx_teng3dface*> faces = fpqueued();
    ASSERT_EQ(faces.size(), 1u);
    const qx_teng3dpoint p = *faces[0]->first;
    const bool plain = r.flags & 0x100;
    // fptexel takes the division by depth out again, so both roads are held to the same expected
    // texel.
    EXPECT_NEAR(plain ? p.u[0] : fptexel(p.u[0], p), r.u, 1e-3f);
    EXPECT_NEAR(plain ? p.v[0] : fptexel(p.v[0], p), r.v, 1e-3f);
    EXPECT_NEAR(plain ? p.u[1] : fptexel(p.u[1], p), 4.0f, 1e-3f) << "other channels untouched";
    qx_eng3d_end3d();
  }
}

TEST_F(qx_eng3dface, only_channel_0_of_two_animated_channels_moves) {
  installrecording(0);
  qx_eng3d_begin3d();
  fpobject o;
  // Both materials scroll, so if channel 1 stays still that is the rule for channels and not a
  // material without animation.
  for (qx_tmaterial3d& m : o.materials) m.animation = 2, m.animationspeed = 65536, m.blocksizex = 1;
  qx_tobj3dface* f = o.face({{-50, -50, 100}, {-50, 50, 100}, {50, 50, 100}}, 100);
  f->channelcount = 2;
  f->material[0] = 0, f->material[1] = 1;
  o.object.animationtime = 5;
  qx_eng3d_projectobjectface(&o.object, f);
  const std::vector<qx_teng3dface*> faces = fpqueued();
  ASSERT_EQ(faces.size(), 1u);
  const qx_teng3dpoint p = *faces[0]->first;
  // Channel 0 moves from 3 by five steps of 1 to 8; channel 1 keeps the 4 it was built with.
  EXPECT_NEAR(fptexel(p.u[0], p), 8.0f, 1e-3f);
  EXPECT_NEAR(fptexel(p.u[1], p), 4.0f, 1e-3f);
  qx_eng3d_end3d();
}
