// The scene display: what a frame marks and skips (drawing off, hidden,
// culled and static-geometry objects), the face stage's size and near-plane
// rules, the face octree walk against the plain face loop, the sector form
// (window circle, occluders, sector octree); drawing after a transform; and
// the environment light reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "qx_bitmap.h"
#include "qx_crctable.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_test_scn3dframe.h"
#include "qx_test_python.h"
#include "qx_test_scene.h"
#include "qx_test_texcube.h"
#include "qx_xarray.h"

namespace {

class qx_scn3ddisplay : public qx_test_scn3dframe {
 protected:
  // Boxes are welded at the pipeline's welding size, which other tests may
  // have changed.
  qx_test_weldingsize weld{1.0f};
  // The 640 x 480 picture of the back buffer.
  static std::vector<uint16_t> picture() {
    const auto* b = static_cast<const uint16_t*>(qx_screen_getbuffer());
    return std::vector<uint16_t>(b, b + 640 * 480);
  }
  // One frame of the display on a cleared screen.
  void frame() {
    qx_eng3d_clearscreen();
    qx_eng3d_begin3d();
    qx_scn3d_display(scene);
    qx_eng3d_end3d();
  }
};

// The build question of a sector octree over the scene's objects: the first
// object from *iterator whose sphere lies in the node's sphere.
void* qx_scn3ddisplay_objectcb(float x, float y, float z, float extent, float* dist, int32_t* iterator, void* user) {
  auto* s = static_cast<qx_tscn3d*>(user);
  if (!dist) return nullptr;
  for (int32_t k = *iterator; k < s->objectcount; ++k) {
    const qx_tobj3d* o = s->objects[k];
    const float dx = o->x + o->centre[0] - x, dy = o->y + o->centre[1] - y, dz = o->z + o->centre[2] - z;
    const float far = std::sqrt(dx * dx + dy * dy + dz * dz) + o->radius;
    if (far <= extent) {
      *iterator = k;
      *dist = far;
      return s->objects[k];
    }
  }
  return nullptr;
}

}  // namespace

TEST_F(qx_scn3ddisplay, what_a_frame_marks_and_skips) {
  qx_scn3d_createbox(scene, "seen", 0, 0, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "hidden", 2, 0, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "behind", 0, 0, 50, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "static", -2, 0, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "staticlit", 0, 2, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_setcamera(scene, 0, 0, 10, 0, 0, 0);
  scene->count = 9;
  qx_tobj3d** o = scene->objects;
  o[1]->flags |= QX_OBJ3D_HIDDEN;
  o[2]->flags |= QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED;
  o[3]->flags |= QX_OBJ3D_STATICGEOM;
  o[4]->flags |= QX_OBJ3D_STATICGEOM | QX_OBJ3D_DYNAMICLIT;
  for (int32_t k = 0; k < 5; ++k) o[k]->transformed[0] = 12345.0f;
  installrecording(0);

  qx_eng3d_state.flags &= ~1u;
  std::vector<uint32_t> before;
  for (int32_t k = 0; k < 5; ++k) before.push_back(o[k]->flags);
  qx_scn3d_display(scene);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(o[k]->flags, before[k]) << "drawing off changes nothing";
  EXPECT_EQ(scene->lastcount, 0);
  qx_eng3d_state.flags |= 1u;

  qx_eng3d_begin3d();
  qx_scn3d_display(scene);
  qx_eng3d_end3d();
  EXPECT_EQ(scene->lastcount, 9);
  EXPECT_EQ(o[0]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED), QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED);
  EXPECT_NE(o[0]->transformed[0], 12345.0f);
  EXPECT_EQ(o[1]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED), QX_OBJ3D_INVIEW)
      << "a hidden object is classified, not drawn";
  EXPECT_EQ(o[2]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED), 0u) << "culled: both marks gone";
  EXPECT_EQ(o[3]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED), QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED)
      << "static geometry counts as drawn by the plug-in";
  EXPECT_EQ(o[4]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED | QX_OBJ3D_DYNAMICLIT), QX_OBJ3D_INVIEW)
      << "static geometry lit this frame is neither drawn nor marked; the light reset clears 0x8000";
  for (int32_t k : {1, 3, 4}) EXPECT_EQ(o[k]->transformed[0], 12345.0f) << k << " was transformed";
  // Only the first box queued faces: its front quad, wholly in view, projected
  // as one face without clipping.
  EXPECT_EQ(qx_test_eng3dseen.draws.size(), 1u);
}

TEST_F(qx_scn3ddisplay, face_stage_size_and_near_plane_rules) {
  // A triangle half a pixel wide and 24 high at depth 10 (factor 1/240),
  // two-sided so that its winding does not matter.
  qx_tobj3d* thin = qx_test_addobject(scene, "thin", {0, 0, 0, 0.5f / 24.0f, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  thin->faces[0].flags |= 0x1;
  qx_obj3d_calculatesphere(thin);
  // Two triangles of depths 0.5, 3.7 and 2 (the camera looks down -z from
  // z 10), one of each winding.
  qx_tobj3d* near = qx_test_addobject(scene, "near", {-1, -1, 9.5f, 1, -1, 6.3f, 0, 1, 8}, {{0, 1, 2}, {0, 2, 1}});
  qx_obj3d_calculatesphere(near);
  qx_scn3d_setcamera(scene, 0, 0, 10, 0, 0, 0);
  installrecording(0);
  for (int32_t lod : {2, 3}) {
    thin->lod = lod;
    qx_eng3d_begin3d();
    qx_scn3d_display(scene);
    qx_eng3d_end3d();
    EXPECT_EQ((thin->flags & QX_OBJ3D_DISPLAYED) != 0, lod == 2) << "level " << lod;
  }
  EXPECT_TRUE(near->flags & QX_OBJ3D_CLIPZ) << "classified as crossing the near plane";
  for (int32_t f = 0; f < 2; ++f) EXPECT_EQ(near->faces[f].depthkey, 3) << f;
  qx_test_eng3dseen = {};
  thin->flags |= QX_OBJ3D_HIDDEN;
  qx_eng3d_begin3d();
  qx_scn3d_display(scene);
  qx_eng3d_end3d();
  // Both triangles, clipped at depth 1, are drawn: the back-facing one too,
  // as no winding test is made.
  EXPECT_EQ(qx_test_eng3dseen.draws.size(), 2u);
}

TEST_F(qx_scn3ddisplay, the_face_octree_draws_what_the_face_loop_draws) {
  // Floors running from under the camera far ahead and past both sides: they
  // cross the clip box and the near plane, their octree nodes lie inside,
  // across and outside the view.
  qx_test_grid(scene, "floor", 24, -240, -400, 20);
  qx_test_grid(scene, "strip", 8, 30, -100, 16);
  qx_scn3d_setcamera(scene, 0, 4, 8, 300, 0, 0);
  qx_eng3d_install(0, 0);
  qx_scn3d_insertoctree(scene);
  for (int32_t k = 0; k < 2; ++k) ASSERT_GT(scene->objects[k]->octree.nbnode, 1) << k;
  frame();
  const std::vector<uint16_t> walked = picture();
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_TRUE(scene->objects[k]->flags & QX_OBJ3D_DISPLAYED) << k;
    EXPECT_TRUE(scene->objects[k]->flags & (QX_OBJ3D_CLIPX | QX_OBJ3D_CLIPY)) << k;
  }
  const uint32_t floorflags = scene->objects[0]->flags;
  qx_scn3d_deleteoctree(scene);
  frame();
  const std::vector<uint16_t> looped = picture();
  EXPECT_EQ(scene->objects[0]->flags, floorflags) << "the walk gives the object's flags back";
  int32_t drawn = 0;
  for (uint16_t p : looped) drawn += p != looped[0];
  EXPECT_GT(drawn, 640 * 480 / 4);
  EXPECT_TRUE(walked == looped);
}

TEST_F(qx_scn3ddisplay, the_sector_form_keeps_to_its_circle_octree_and_occluders) {
  // Three boxes ahead of the camera, left, centre and right, and one behind.
  const float xs[] = {-6, 0, 6, 0}, zs[] = {0, 0, 0, 40};
  for (int32_t k = 0; k < 4; ++k) qx_scn3d_createbox(scene, "box", xs[k], 0, zs[k], 1, 1, 1, 0, 2, 255, 9, 9, 9);
  qx_scn3d_setcamera(scene, 0, 0, 20, 0, 0, 0);
  qx_eng3d_install(0, 0);
  qx_txarray* occluders = qx_xarray_newarray(sizeof(qx_tworld3doccluder), "test", __LINE__);
  // Which boxes the frame drew; with an octree every box starts marked seen,
  // and the boxes of nodes the walk skips are never classified.
  auto shown = [&](float x, float radius, qx_toctree* octree) {
    for (int32_t k = 0; k < 4; ++k)
      scene->objects[k]->flags = (scene->objects[k]->flags & ~(QX_OBJ3D_DISPLAYED | QX_OBJ3D_INVIEW)) |
                                 (octree ? QX_OBJ3D_DISPLAYED | QX_OBJ3D_INVIEW : 0);
    qx_eng3d_begin3d();
    qx_scn3d_displaysphere(scene, x, 0, 0, radius, occluders, octree);
    qx_eng3d_end3d();
    std::string s;
    for (int32_t k = 0; k < 4; ++k) s += scene->objects[k]->flags & QX_OBJ3D_DISPLAYED ? '1' : '0';
    return s;
  };
  EXPECT_EQ(shown(0, 0, nullptr), "1110") << "radius 0: no window";
  EXPECT_EQ(shown(6, 2, nullptr), "0010") << "the window around the right box";
  EXPECT_EQ(shown(-6, 2, nullptr), "1000");
  // An occluder between the camera and the centre box, covering it.
  auto* cell = static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(occluders, "test", __LINE__));
  *cell = {0, 0, 10, 1, QX_WORLD3DOCCLUDER_ACTIVE, 320, 240, 10, 60};
  EXPECT_EQ(shown(0, 0, nullptr), "1010");
  cell->flag = 0;
  EXPECT_EQ(shown(0, 0, nullptr), "1110") << "an inactive occluder hides nothing";
  cell->flag = QX_WORLD3DOCCLUDER_ACTIVE, cell->depth = 18.5f;
  EXPECT_EQ(shown(0, 0, nullptr), "1110") << "an occluder reaching past the box's near side hides nothing";
  cell->flag = 0;

  // A sector octree over the boxes, each in a leaf of its own: the one
  // behind the camera sits in a node the walk never enters.
  qx_toctree* octree = qx_octree_new(0, 0, 20, 64, 4, qx_scn3ddisplay_objectcb, scene);
  ASSERT_NE(octree, nullptr);
  auto object = [](int32_t id, void* user) -> void* {
    return qx_scn3d_getindexedobj3d(static_cast<qx_tscn3d*>(user), id);
  };
  qx_octree_updatepointer(octree, object, scene);
  auto stale = [&] {
    std::string s;
    for (int32_t k = 0; k < 4; ++k) s += scene->objects[k]->flags & QX_OBJ3D_INVIEW ? '1' : '0';
    return s;
  };
  EXPECT_EQ(shown(0, 0, octree), "1110");
  EXPECT_EQ(stale(), "1111") << "the box behind was never classified";
  EXPECT_EQ(shown(6, 2, octree), "0010");
  EXPECT_EQ(stale(), "1111") << "the nodes outside the window were skipped";
  cell->flag = QX_WORLD3DOCCLUDER_ACTIVE, cell->depth = 10, cell->screenradius = 400;
  EXPECT_EQ(shown(0, 0, octree), "0000") << "an occluder over the whole view";
  EXPECT_EQ(stale(), "1111") << "the leaves were hidden before their boxes were classified";
  qx_octree_free(octree);
  qx_xarray_free(occluders, "test", __LINE__);
}

TEST_F(qx_scn3ddisplay, displaytransform_draws_what_the_transform_left_visible) {
  qx_scn3d_createbox(scene, "near", 0, 0, 0, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_createbox(scene, "behind", 0, 0, 50, 1, 1, 1, 0, 2, 255, 200, 100, 50);
  qx_scn3d_setcamera(scene, 0, 0, 10, 0, 0, 0);
  scene->count = 7;
  installrecording(0);
  ASSERT_TRUE(qx_eng3d_getflag() & 0x1);
  qx_eng3d_state.flags &= ~1u;
  EXPECT_EQ(qx_scn3d_displaytransform(scene), 0);
  EXPECT_EQ(scene->lastcount, 0) << "nothing while the pipeline cannot draw";
  qx_eng3d_state.flags |= 1u;
  qx_eng3d_begin3d();
  qx_scn3d_displaytransform(scene);
  for (int32_t k = 0; k < 2; ++k)
    EXPECT_FALSE(scene->objects[k]->flags & QX_OBJ3D_DISPLAYED) << "no object is visible before a transform";
  EXPECT_EQ(scene->lastcount, 7);

  qx_scn3d_transform2d(scene);
  qx_tobj3d* nearbox = qx_scn3d_getindexedobj3d(scene, 0);
  qx_tobj3d* behind = qx_scn3d_getindexedobj3d(scene, 1);
  // At angles 0 the camera looks down -z: the box at z 50 lies behind it.
  EXPECT_TRUE(nearbox->flags & QX_OBJ3D_INVIEW);
  EXPECT_FALSE(behind->flags & QX_OBJ3D_INVIEW);
  qx_scn3d_displaytransform(scene);
  EXPECT_TRUE(nearbox->flags & QX_OBJ3D_DISPLAYED);
  EXPECT_FALSE(behind->flags & QX_OBJ3D_DISPLAYED);
  // Opaque faces are drawn the moment they are queued, so the pools are
  // empty again: the draw hook saw the front side, clipped into its two fan
  // triangles.
  EXPECT_EQ(usedfaces(), 0);
  EXPECT_EQ(qx_test_eng3dseen.draws.size(), 2u);
  nearbox->flags = (nearbox->flags & ~QX_OBJ3D_DISPLAYED) | QX_OBJ3D_HIDDEN;
  qx_scn3d_displaytransform(scene);
  EXPECT_FALSE(nearbox->flags & QX_OBJ3D_DISPLAYED) << "a hidden object is not drawn";
  qx_eng3d_end3d();
}

TEST_F(qx_scn3ddisplay, the_light_reset_scales_the_sources_of_lit_objects) {
  qx_tobj3d* lit = qx_test_addobject(scene, "a", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  qx_tobj3d* still = qx_test_addobject(scene, "b", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  for (qx_tobj3d* o : {lit, still})
    for (int32_t c = 0; c < 3; ++c) {
      qx_tobj3dcorner& k = o->corners[c];
      k.sr = 200, k.sg = 255, k.sb = static_cast<uint8_t>(c), k.r = k.g = k.b = 7;
    }
  lit->flags = QX_OBJ3D_DYNAMICLIT;
  scene->envlightr = scene->envlightg = scene->envlightb = 255;
  qx_scn3d_resetenvlight(scene);
  EXPECT_EQ(lit->corners[2].r, 200);
  EXPECT_EQ(lit->corners[2].g, 255);
  EXPECT_EQ(lit->corners[2].b, 2);
  EXPECT_EQ(lit->flags, 0u);
  EXPECT_EQ(still->corners[0].r, 7) << "objects not lit this frame keep their colours";
  lit->flags = QX_OBJ3D_DYNAMICLIT;
  scene->envlightr = 127.5f, scene->envlightg = 0;
  qx_scn3d_resetenvlight(scene);
  EXPECT_EQ(lit->corners[0].r, 100);  // 200 x trunc(127.5 x 256 / 255) >> 8
  EXPECT_EQ(lit->corners[0].g, 0);
}

namespace {

// The box room: double-sided walls around the camera, a textured crate, a
// block and a slab of lava whose slots (lava, lava0, lava1) make a ring.
struct qx_scn3ddisplay_roombox {
  const char* name;
  float x, y, z, sx, sy, sz;
  int32_t material, shader, r, g, b;
};
constexpr qx_scn3ddisplay_roombox qx_scn3ddisplay_room[] = {
    {"walls", 0, 0, 0, 10, 5, 10, 1, 2, 90, 90, 110},
    {"crate", -3, 0, -2, 1, 1, 1, 0, 19, 255, 255, 255},
    {"block", 3, 1, -4, 1, 2, 1, 1, 2, 40, 200, 60},
    {"lava", 0, -2, -3, 1.5f, 0.75f, 1.5f, 1, 2, 250, 80, 10},
};

// The camera of the room, turned a little about each axis.
constexpr int32_t kroomangles[3] = {90, 8100, 60};

// The screen box of each box corner set, from the camera's angles by the
// camera matrix rule, in double precision. Input: camera x y z, angles,
// screen centre x y, projection factor; then one box a line (centre, half
// sizes). Output: x min, x max, y min, y max a box.
constexpr const char* kroomboxes = R"(
import math, sys
rows = [list(map(float, l.split())) for l in sys.stdin if l.strip()]
cx, cy, cz, ax, ay, az, sx0, sy0, k = rows[0]
c = lambda a: math.cos(2 * math.pi * (int(a) & 8191) / 8192)
s = lambda a: math.sin(2 * math.pi * (int(a) & 8191) / 8192)
m = [[-c(ay) * c(az), s(az), -s(ay) * c(az)],
     [s(ax) * s(ay) + s(az) * c(ay) * c(ax), c(ax) * c(az), s(az) * s(ay) * c(ax) - s(ax) * c(ay)],
     [c(ax) * s(ay) - c(ay) * s(az) * s(ax), -c(az) * s(ax), -c(ay) * c(ax) - s(az) * s(ay) * s(ax)]]
for x, y, z, hx, hy, hz in rows[1:]:
    xs, ys = [], []
    for i in range(8):
        p = [x + (hx if i & 1 else -hx) - cx, y + (hy if i & 2 else -hy) - cy, z + (hz if i & 4 else -hz) - cz]
        v = [sum(m[r][j] * p[j] for j in range(3)) for r in range(3)]
        assert v[2] > 1
        xs.append(sx0 + v[0] / (k * v[2]))
        ys.append(sy0 + v[1] / (k * v[2]))
    print(min(xs), max(xs), min(ys), max(ys))
)";

uint32_t qx_scn3ddisplay_crc(const std::vector<uint16_t>& p) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint16_t v : p) crc = qx_crctable_step(qx_crctable_step(crc, v & 255u), v >> 8);
  return ~crc;
}

}  // namespace

TEST_F(qx_scn3ddisplay, a_box_room_drawn_headless) {
  qx_test_addslot(scene, 0, qx_test_texcube_picture(false));
  for (const char* name : {"lava", "lava0", "lava1"}) {
    qx_tmaterial3d* m = qx_test_addslot(scene, 4, qx_bitmap_create(name, 32, 32, 24));
    m->animationspeed = 16384;  // a frame every 4 counts
    m->nextframe = 0;           // as a file's slots come
  }
  for (const auto& b : qx_scn3ddisplay_room)
    qx_scn3d_createbox(scene, b.name, b.x, b.y, b.z, b.sx, b.sy, b.sz, b.material, b.shader, 255, b.r, b.g, b.b);
  // The objects in the order of the table (making a box sorts the scene).
  qx_tobj3d* o[4];
  for (int32_t k = 0; k < 4; ++k) o[k] = qx_scn3d_getnamedobj3d(scene, qx_scn3ddisplay_room[k].name);
  for (int32_t f = 0; f < o[0]->facecount; ++f) o[0]->faces[f].flags |= 0x1;
  for (int32_t f = 0; f < o[3]->facecount; ++f) o[3]->faces[f].material[0] = 1;
  // The crate's corners carry full light and its whole texture on each side.
  for (int32_t c = 0; c < o[1]->cornercount; ++c) {
    qx_tobj3dcorner& k = o[1]->corners[c];
    k.sr = k.sg = k.sb = 255;
    const int32_t at = (c - o[1]->faces[0].first) & 3;
    k.u[0] = at == 1 || at == 2 ? 255.0f : 0.0f, k.v[0] = at >= 2 ? 255.0f : 0.0f;
  }
  qx_eng3d_install(0, 0);
  qx_eng3d_setbackgroundcolor(16, 40, 72);
  qx_scn3d_install(scene);
  EXPECT_TRUE(o[3]->flags & QX_OBJ3D_ANIMTEXTURE);
  EXPECT_FALSE(o[1]->flags & QX_OBJ3D_ANIMTEXTURE);
  qx_scn3d_setcamera(scene, 0.5f, 0.3f, 8, kroomangles[0], kroomangles[1], kroomangles[2]);

  frame();
  const std::vector<uint16_t> room = picture();
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(o[k]->flags & (QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED), QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED) << k;
  // The picture as checked by eye: the dithered walls all round, the
  // textured crate on the right with its left side, the block on the left
  // with its right side, the lava slab between them seen from above, all a
  // little turned.
  EXPECT_EQ(qx_scn3ddisplay_crc(room), 2711991283u);

  // Each object alone: what it covers is its projected box (from the camera
  // angles by the reference), within a pixel, and the rest of the screen
  // keeps the clear colour.
  std::ostringstream in;
  in.precision(9);
  in << scene->camerax << " " << scene->cameray << " " << scene->cameraz << " " << kroomangles[0] << " "
     << kroomangles[1] << " " << kroomangles[2] << " " << qx_eng3d_state.centrex << " " << qx_eng3d_state.centrey
     << " " << qx_eng3d_state.factor << "\n";
  for (int32_t k = 1; k < 4; ++k) {
    const auto& b = qx_scn3ddisplay_room[k];
    in << b.x << " " << b.y << " " << b.z << " " << b.sx << " " << b.sy << " " << b.sz << "\n";
  }
  bool ok = false;
  std::istringstream boxes(qx_test_python(kroomboxes, in.str(), &ok));
  ASSERT_TRUE(ok) << boxes.str();
  for (int32_t k = 1; k < 4; ++k) {
    for (int32_t j = 0; j < 4; ++j) o[j]->flags = (o[j]->flags & ~QX_OBJ3D_HIDDEN) | (j == k ? 0u : static_cast<uint32_t>(QX_OBJ3D_HIDDEN));
    frame();
    const std::vector<uint16_t> alone = picture();
    const char* name = qx_scn3ddisplay_room[k].name;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    ASSERT_TRUE(boxes >> x0 >> x1 >> y0 >> y1) << name;
    int32_t dx0 = 640, dx1 = -1, dy0 = 480, dy1 = -1;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x)
        if (alone[y * 640 + x] != alone[0])
          dx0 = std::min(dx0, x), dx1 = std::max(dx1, x), dy0 = std::min(dy0, y), dy1 = std::max(dy1, y);
    EXPECT_NEAR(dx0, x0, 1.0) << name;
    EXPECT_NEAR(dx1 + 1, x1, 1.0) << name;
    EXPECT_NEAR(dy0, y0, 1.0) << name;
    EXPECT_NEAR(dy1 + 1, y1, 1.0) << name;
  }

  // The lava's faces step round the ring as the frame number of their slot
  // changes: lava, lava0, lava1, lava.
  for (int32_t j = 0; j < 4; ++j) o[j]->flags &= ~QX_OBJ3D_HIDDEN;
  std::vector<int32_t> seen;
  for (int32_t count : {1, 4, 5, 8, 12}) {
    scene->count = count;
    frame();
    seen.push_back(o[3]->faces[0].material[0]);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 2, 3, 1}));
  qx_scn3d_uninstall(scene);
}
