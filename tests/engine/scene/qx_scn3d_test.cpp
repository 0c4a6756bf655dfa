// Scenes: the lifecycle's edge cases (counters, names, slot purge and
// deletion, bounding box, sphere and box primitives, owner release, the
// camera), and object handles that outlive insertions and die with their
// scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_profile.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_test_kes.h"
#include "qx_test_scene.h"
#include "qx_test_screen.h"
#include "qx_types.h"
#include "qx_winbox.h"

namespace {

// Tests scenes through calls on records the tests build themselves, then compares fields, return
// values and console lines. A scene lives in a qx_test_scn3d, is filled through the qx_test_add
// helpers or the engine's own insert calls, and its object and slot records are then read
// directly. The counter below is shared by two tests, which register scn3dcountrelease as the
// release callback of a slot or an object; each sets it to 0 just before the step it measures,
// since nothing else resets it.
int scn3dreleases = 0;
void scn3dcountrelease(void*) { ++scn3dreleases; }

// Takes the materials in face order, so that one comparison covers a whole renumbering and shows
// which face went wrong.
std::vector<int32_t> scn3dmaterials(const qx_tobj3d* o) {
  std::vector<int32_t> m;
  for (int32_t f = 0; f < o->facecount; ++f) m.push_back(o->faces[f].material[0]);
  return m;
}

}  // namespace

TEST(qx_scn3d, a_new_scene_is_zero_and_its_track_counts_stay_zero_without_speed) {
  qx_test_scn3d s;
  ASSERT_NE(s.scene, nullptr);
  EXPECT_EQ(qx_scn3d_getcount(s.scene), 0);
  EXPECT_EQ(qx_scn3d_getcameraspeed(s.scene), 0);
  EXPECT_EQ(qx_scn3d_getquaternspeed(s.scene), 0);
  EXPECT_EQ(qx_scn3d_getmorphspeed(s.scene), 0);
  for (float v : qx_scn3d_getmatrix1(s.scene)->m) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(qx_scn3d_getcameracount(s.scene), 0);
  // At speed 0 no count can stand for key 7, and working one out would divide by the speed, so the
  // count has to stay 0.
  qx_scn3d_setcameracount(s.scene, 7);
  EXPECT_EQ(qx_scn3d_getcount(s.scene), 0);
  // With a speed the product is unsigned 32-bit: 3 keys of 65536 units at
  // speed 2 is count 98304, and back.
  qx_scn3d_setcameraspeed(s.scene, 2);
  qx_scn3d_setcameracount(s.scene, 3);
  EXPECT_EQ(qx_scn3d_getcount(s.scene), 98304);
  EXPECT_EQ(qx_scn3d_getcameracount(s.scene), 3);
  // The key number is the top 16 bits of the wrapped product, 65535. As a signed product, -1 x 2
  // would be -2 and would read as key -1.
  qx_scn3d_setcount(s.scene, -1);
  EXPECT_EQ(qx_scn3d_getcameracount(s.scene), 0xFFFF) << "0xFFFFFFFF * 2 wraps to 0xFFFFFFFE";
  EXPECT_TRUE(qx_scn3dlive_findscene(s.scene));
}

TEST(qx_scn3d, names_are_cut_at_511_characters) {
  qx_test_scn3d s;
  const std::string name(600, 'n');
  qx_scn3d_setname(s.scene, name.c_str());
  EXPECT_EQ(std::string(qx_scn3d_getname(s.scene)), name.substr(0, 511));
  // The name is returned in place, not as a copy, and it is the first member of the scene record.
  // Putting a member before it breaks this.
  EXPECT_EQ(static_cast<void*>(qx_scn3d_getname(s.scene)), static_cast<void*>(s.scene));
}

TEST(qx_scn3d, slot_purge_and_deletion_renumber_the_faces) {
  struct row {
    const char* what;
    std::vector<int32_t> kinds;     // animation kind per slot
    std::vector<int32_t> used;      // channel-0 material per face
    int32_t deleted;                // slot deleted, or -1 for a purge
    int32_t slotsafter;
    std::vector<int32_t> usedafter;
  };
  // In the purge row no face uses slot 1, so it goes and material 2 becomes 1. In the second row
  // slots 1 and 2 are both unused, but only slot 2 goes, because slot 1 has animation kind 4.
  // Deleting slot 0 lowers the higher numbers by one, while a face already on 0 stays there
  // instead of going to -1.
  const row rows[] = {
      {"purge of the unused middle slot", {0, 0, 0}, {0, 2, 2, 0}, -1, 2, {0, 1, 1, 0}},
      {"a texture sequence survives unused", {0, 4, 0}, {0, 0}, -1, 2, {0, 0}},
      {"deleting slot 0 folds 0 and 1 into 0", {0, 0, 0}, {0, 1, 2}, 0, 2, {0, 0, 1}},
      {"deleting past the end does nothing", {0, 0}, {0, 1}, 2, 2, {0, 1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_test_scn3d s;
    for (int32_t k : r.kinds) qx_test_addslot(s.scene, k);
    qx_tobj3d* o = qx_test_addobject(s.scene, "o", qx_test_quadpoints, {});
    // The faces share the same three corners, because only their material numbers matter here.
    for (int32_t m : r.used) qx_test_addface(o, {0, 1, 2}, m);
    if (r.deleted < 0)
      EXPECT_EQ(qx_scn3d_purgematerial3d(s.scene), 0);
    else
      qx_scn3d_deletematerial3d(s.scene, r.deleted);
    EXPECT_EQ(qx_scn3d_getnbmaterial3d(s.scene), r.slotsafter);
    EXPECT_EQ(scn3dmaterials(o), r.usedafter);
  }
}

TEST(qx_scn3d, purge_releases_the_slot_wrappers) {
  qx_test_scn3d s;
  // The scene has no object, so no face uses this slot and the purge must take it, calling its
  // release callback exactly once.
  qx_tmaterial3d* m = qx_test_addslot(s.scene);
  m->owner = &scn3dreleases;
  m->destroy = scn3dcountrelease;
  scn3dreleases = 0;
  qx_scn3d_purgematerial3d(s.scene);
  EXPECT_EQ(scn3dreleases, 1);
  EXPECT_EQ(qx_scn3d_getnbmaterial3d(s.scene), 0);
}

TEST(qx_scn3d, bounding_box_covers_the_visible_spheres_only) {
  qx_test_scn3d s;
  qx_tobj3d* o = qx_test_addobject(s.scene, "a", {}, {}, 10.0f, 0.0f, 0.0f);
  qx_tobj3d* hidden = qx_test_addobject(s.scene, "b", {}, {}, -50.0f, 0.0f, 0.0f);
  // The objects have no points to take a radius from, so it is set by hand. The box is built from
  // centre and radius: 10 - 1 = 9 to 10 + 1 = 11 in x. Had the hidden object counted, x would
  // start at -55.
  o->radius = 1.0f;
  hidden->radius = 5.0f;
  qx_obj3d_hide(hidden);
  float b[6];
  qx_scn3d_calculatebox(s.scene, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{9, 11, -1, 1, -1, 1})) << "the origin is not included";
  float c[4];
  // The sphere encloses the box, not the object's own sphere: a box of sides 2, 2, 2 has the
  // diagonal sqrt(12), and half of that is about 1.73 although the object's radius is 1.
  qx_scn3d_calculatesphere(s.scene, &c[0], &c[1], &c[2], &c[3]);
  EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{10, 0, 0, std::sqrt(12.0f) / 2.0f}));
  qx_obj3d_hide(o);
  // The array still holds the first box, so the zeros show that all six values are written even
  // when no object is visible.
  qx_scn3d_calculatebox(s.scene, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_EQ(std::vector<float>(b, b + 6), std::vector<float>(6, 0.0f));
  qx_scn3d_calculatebox(nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_EQ(std::vector<float>(b, b + 6), std::vector<float>(6, 0.0f));
}

TEST(qx_scn3d, a_sphere_of_count_2_is_built_of_count_3) {
  qx_test_scn3d s;
  qx_scn3d_createsphere(s.scene, "ball", 1, 2, 3, 10.0f, 2, 0, 5, 255, 10, 20, 30);
  ASSERT_EQ(qx_scn3d_getnbobj3d(s.scene), 1);
  qx_tobj3d* o = qx_scn3d_getindexedobj3d(s.scene, 0);
  ASSERT_EQ(o->facecount, 9);
  std::vector<int32_t> corners;
  for (int32_t f = 0; f < o->facecount; ++f) corners.push_back(o->faces[f].cornercount);
  EXPECT_EQ(corners, (std::vector<int32_t>{3, 3, 3, 4, 4, 4, 3, 3, 3})) << "top cap, band, bottom cap";
  EXPECT_EQ(o->faces[0].shader[0], 5);
  EXPECT_EQ(o->faces[0].colour[0][1], 10);
  EXPECT_EQ(o->normalcount, 0) << "the sphere map's normals are freed again";
  // The sphere is centred on the box of the points and reaches the farthest.
  float farthest = 0.0f;
  for (int32_t p = 0; p < o->pointcount; ++p) {
    float d2 = 0.0f;
    // Distances are measured from the object's stored centre and go through the engine's own
    // square root. The radius is compared exactly below, and another root function could differ in
    // the last bits.
    for (int32_t k = 0; k < 3; ++k) d2 += (o->points[3 * p + k] - o->centre[k]) * (o->points[3 * p + k] - o->centre[k]);
    farthest = std::max(farthest, qx_driver_fastsqrt(d2));
  }
  EXPECT_EQ(o->radius, farthest);
  // Only y can be expected at 0. With three points round the axis, x runs from about -0.43 to 0.87
  // of the radius, so the middle of the box is off the axis there.
  EXPECT_EQ(o->centre[1], 0.0f) << "the poles bound y";
}

namespace {

// The sphere as its faces were once made, one at a time through the
// staging buffer (each face growing the object's arrays), then mapped and
// the scene checked.
void scn3dspherebyface(qx_tscn3d* s, int32_t count, float radius) {
  const int32_t n = count < 3 ? 3 : count;
  const int32_t o = qx_scn3d_getnbobj3d(s);
  qx_scn3d_insertobj3d(s, "ball", 1, 2, 3);
  auto put = [&](int32_t i, int32_t band) {
    // A full turn is 8192 units, and the mask brings the indices -1 and n back into the turn. With
    // n = 8, i = -1 gives -1024, which masks to 7168, the same angle as i = 7.
    const int32_t theta = qx_ftoi(static_cast<float>(i) / static_cast<float>(n) * 8192.0f) & 0x1FFF;
    // The bands cover half a turn, 4096 units, from the pole at +radius in y (band 0) to the one
    // at -radius (band n).
    const int32_t phi = qx_ftoi(static_cast<float>(band) / static_cast<float>(n) * 4096.0f) & 0x1FFF;
    qx_eng3d_insertrenderface3d(radius * qx_eng3d_getfcos(theta) * qx_eng3d_getfsin(phi),
                                radius * qx_eng3d_getfcos(phi),
                                radius * qx_eng3d_getfsin(theta) * qx_eng3d_getfsin(phi), 0, 0, 0, nullptr, nullptr);
  };
  const int32_t material[4] = {0}, a[4] = {255}, r[4] = {10}, g[4] = {20}, b[4] = {30}, shader[4] = {5};
  auto face = [&] { qx_scn3d_insertobj3dface(s, o, 1, material, a, r, g, b, shader, 0); };
  // In band 1 the upper ring is the pole, where points i and i - 1 coincide, so those faces are
  // triangles. These loops make (n - 1) x n faces and the closing cap n more, n x n in all. The
  // order of faces and corners matters, since the result is compared byte by byte.
  for (int32_t band = 1; band < n; ++band)
    for (int32_t i = 0; i < n; ++i) {
      // The staging buffer collects vertices until it is reset; without this the face would also
      // take the corners of the one before.
      qx_eng3d_resetrenderface();
      put(i, band), put(i - 1, band), put(i - 1, band - 1);
      if (band > 1) put(i, band - 1);
      face();
    }
  for (int32_t i = 0; i < n; ++i) {
    qx_eng3d_resetrenderface();
    put(i, n - 1), put(i + 1, n - 1), put(i + 1, n);
    face();
  }
  qx_obj3d_spheremap(qx_scn3d_getindexedobj3d(s, o), -1);
  qx_scn3d_check(s);
}

}  // namespace

TEST(qx_scn3d, a_sphere_is_the_one_made_face_by_face_and_one_memory_cannot_hold_is_refused) {
  for (int32_t count : {2, 3, 8, 41}) {
    SCOPED_TRACE(count);
    qx_test_scn3d made, byface;
    qx_scn3d_createsphere(made.scene, "ball", 1, 2, 3, 10.0f, count, 0, 5, 255, 10, 20, 30);
    scn3dspherebyface(byface.scene, count, 10.0f);
    ASSERT_EQ(qx_scn3d_getnbobj3d(made.scene), 1);
    EXPECT_EQ(qx_scn3d_getindexedobj3d(made.scene, 0)->facecount, std::max(count, 3) * std::max(count, 3));
    // The scenes are compared as whole byte images, so a changed corner order, colour or map
    // coordinate shows up and not only a changed count.
    EXPECT_TRUE(qx_test_scenebytes(made.scene) == qx_test_scenebytes(byface.scene));
  }
  // Faces past what the engine's memory could hold (past the corner
  // array's count, past the arena): nothing is made, at once, and the
  // console says why.
  qx_winbox_consolinstall();
  // 46341 is the first count whose square, 2147488281, no longer fits a signed 32-bit integer.
  // 5000 gives 25 million faces, which does fit, so it has to be refused for the memory it needs
  // and not for overflow.
  for (int32_t count : {1000000, 46341, INT32_MAX, 5000}) {
    qx_test_scn3d s;
    std::vector<std::string> said;
    said = qx_test_console([&] { qx_scn3d_createsphere(s.scene, "huge", 0, 0, 0, 1.0f, count, 0, 2, 0, 0, 0, 0); });
    EXPECT_EQ(qx_scn3d_getnbobj3d(s.scene), 0) << count;
    EXPECT_EQ(said, std::vector<std::string>{"qx_scn3d_createsphere() error: more faces than memory can hold!"});
  }
  qx_winbox_consoluninstall();
}

TEST(qx_scn3d, a_box_has_six_one_channel_quads) {
  qx_test_weldingsize weld(1.0f);
  qx_test_scn3d s;
  // The sizes 1, 2, 3 are half extents: the box reaches from -1 to 1, -2 to 2 and -3 to 3 about
  // its centre, as the last check confirms.
  qx_scn3d_createbox(s.scene, "box", 0, 0, 0, 1, 2, 3, 3, 7, 200, 1, 2, 3);
  ASSERT_EQ(qx_scn3d_getnbobj3d(s.scene), 1);
  qx_tobj3d* o = qx_scn3d_getindexedobj3d(s.scene, 0);
  ASSERT_EQ(o->facecount, 6);
  // The box ends with the scene's repair: a scene without slots gets one,
  // and material 3 is brought inside the slots.
  EXPECT_EQ(qx_scn3d_getnbmaterial3d(s.scene), 1);
  for (int32_t f = 0; f < 6; ++f) {
    EXPECT_EQ(o->faces[f].cornercount, 4);
    EXPECT_EQ(o->faces[f].channelcount, 1);
    EXPECT_EQ(o->faces[f].material[0], 0);
    EXPECT_EQ(o->faces[f].shader[0], 7);
    EXPECT_EQ(o->faces[f].flags, 0u);
  }
  float b[6];
  qx_obj3d_calculatebox(o, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{-1, 1, -2, 2, -3, 3}));
}

TEST(qx_scn3d, staged_face_colours_are_truncated_into_both_corner_colours) {
  qx_test_scn3d s;
  qx_scn3d_insertobj3d(s.scene, "o", 0, 0, 0);
  qx_eng3d_resetrenderface();
  // The colours are staged as floats and cut, not rounded: 255.9 becomes 255, 0.5 becomes 0 and
  // 128.2 becomes 128. Rounding 255.9 would give 256, which is past the range of a colour byte.
  for (int32_t k = 0; k < 3; ++k) qx_eng3d_insertrenderface3d(k, 0, 0, 255.9f, 0.5f, 128.2f, nullptr, nullptr);
  const int32_t m[4] = {1, 2, 3, 4}, a[4] = {9, 9, 9, 9}, sh[4] = {2, 2, 2, 2};
  // The arrays hold four entries each, so the channel count of 7 must be cut to 4 before they are
  // read. The 9s passed as colours do not reach the corners, which take the staged vertex colours.
  qx_scn3d_insertobj3dface(s.scene, 0, 7, m, a, a, a, a, sh, 1);
  qx_tobj3d* o = qx_scn3d_getindexedobj3d(s.scene, 0);
  ASSERT_EQ(o->facecount, 1);
  EXPECT_EQ(o->faces[0].channelcount, 4) << "more channels than four are four";
  EXPECT_EQ(o->faces[0].flags, 1u);
  EXPECT_EQ(o->pointcount, 3);
  const qx_tobj3dcorner& c = o->corners[2];
  EXPECT_EQ(std::vector<int>({c.sr, c.sg, c.sb, c.r, c.g, c.b}), (std::vector<int>{255, 0, 128, 255, 0, 128}));
  EXPECT_EQ(c.point, 2);
  // Fewer than three staged vertices, or an object out of range: nothing.
  qx_eng3d_resetrenderface();
  qx_eng3d_insertrenderface3d(0, 0, 0, 0, 0, 0, nullptr, nullptr);
  qx_scn3d_insertobj3dsimpleface(s.scene, 0, 0, 1, 2, 3, 4, 5, 0);
  qx_scn3d_insertobj3dface(s.scene, 1, 1, m, a, a, a, a, sh, 0);
  EXPECT_EQ(o->facecount, 1);
}

TEST(qx_scn3d, inserting_an_object_releases_every_wrapper_and_keeps_addresses) {
  qx_test_scn3d s;
  qx_tobj3d* first = qx_test_addobject(s.scene, "first", qx_test_quadpoints, {{0, 1, 2}});
  qx_tobj3d* second = qx_test_addobject(s.scene, "second", {}, {});
  qx_obj3d_setparentclass(first, &scn3dreleases, scn3dcountrelease);
  qx_obj3d_setparentclass(second, &scn3dreleases, scn3dcountrelease);
  scn3dreleases = 0;
  // Forty insertions run the release path again and again, yet the count ends at 2: each wrapper
  // is released once and its pointer cleared, so later insertions find nothing to release.
  for (int32_t i = 0; i < 40; ++i) qx_scn3d_insertobj3d(s.scene, "more", 0, 0, 0);
  EXPECT_EQ(scn3dreleases, 2);
  EXPECT_EQ(qx_obj3d_getparentclass(first), nullptr);
  EXPECT_EQ(qx_scn3d_getindexedobj3d(s.scene, 0), first) << "the record did not move";
  EXPECT_EQ(first->scene, s.scene);
  // None of the objects is linked to a parent, so all 2 + 40 are roots, and the last root entry
  // names object 41.
  EXPECT_EQ(s.scene->rootcount, 42);
  EXPECT_EQ(s.scene->roots[41], 41);
  EXPECT_EQ(qx_scn3d_getindexedobj3d(s.scene, 42), nullptr);
  EXPECT_EQ(qx_scn3d_getindexedobj3d(s.scene, -1), nullptr);
}

// The camera test reads its angles and position back as profiler texts, so the profiler runs for
// the length of each test. It is installed after the screen is up and removed before the screen
// goes.
class qx_scn3dcamera : public qx_test_screen {
 protected:
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_profile_install();
  }
  void TearDown() override {
    qx_profile_uninstall();
    qx_test_screen::TearDown();
  }
};

TEST_F(qx_scn3dcamera, angles_are_taken_modulo_a_turn) {
  qx_test_scn3d a, b;
  qx_scn3d_setcamera(a.scene, 1.0f, 2.0f, 3.0f, 1, 100, 2000);
  // The angles differ from the first camera's by whole turns: 1 + 8192, 100 - 8192 and 2000 +
  // 24576. The positions differ too, which shows that position does not enter matrix1.
  qx_scn3d_setcamera(b.scene, -1.5f, 2.9f, 3.0f, 8193, 100 - 8192, 2000 + 3 * 8192);
  EXPECT_EQ(std::memcmp(&a.scene->matrix1, &b.scene->matrix1, sizeof(qx_tmatrix)), 0);
  // The profiler publishes the texts of every 16th frame.
  for (int32_t frame = 0; frame < 16; ++frame) {
    qx_scn3d_setcamera(b.scene, -1.5f, 2.9f, 3.0f, 8193, 100 - 8192, 2000 + 3 * 8192);
    qx_profile_clear();
  }
  char text[512];
  qx_profile_generatedisplaystring(19, text);
  EXPECT_STREQ(text, "Camang: ax=1 ay=100 az=2000");
  qx_profile_generatedisplaystring(18, text);
  // The position is cut toward zero for display, so -1.5 reads as -1 and not -2.
  EXPECT_STREQ(text, "Campos: px=-1 py=2 pz=3");
  // Row 1 is (-cos ay cos az, sin az, -sin ay cos az): at ay = az = 0, (-1, 0, 0).
  qx_scn3d_setcamera(a.scene, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(a.scene->matrix1.m[0], -1.0f);
  EXPECT_EQ(a.scene->matrix1.m[4], 1.0f);
  EXPECT_EQ(a.scene->matrix1.m[8], -1.0f);
}

// Object handles from scripts: one taken before an insertion still names
// the same object after it; one of a freed scene gets the null report.
TEST(qx_scn3d_script, object_handles_outlive_insertions_and_die_with_the_scene) {
  qx_test_kesfresh fresh;
  qx_test_scn3d s;
  qx_tobj3d* o = qx_test_addobject(s.scene, "kept", {}, {});
  const qx_addr32 handle = qx_to32(o);
  for (int32_t i = 0; i < 64; ++i) qx_scn3d_insertobj3d(s.scene, "more", 0, 0, 0);
  qx_tkesclass* c = fresh.assemble("Handles",
                                   "callcfunction qx_obj3d_setcollisionid, $a5, 77\n"
                                   "callcfunction qx_obj3d_getcollisionid, $a5\n"
                                   "mov $d6, $d0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_obj3d_ginstall(c);
  // Variable 17 is the script's $a5 and variable 18 its $d6, so this passes the handle in and the
  // result is read from 18.
  qx_kes_setvariablevoid(17, handle);
  std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(qx_kes_getvariableint(18), 77);
  EXPECT_EQ(o->collisionid, 77);

  // release() gives up the holder's ownership, so the scene is freed here and not a second time
  // when the holder goes. Variable 17 keeps the old handle for the next run.
  qx_scn3d_free(s.release());
  // The script still ends with 0: a refused call is reported and execution goes on, which is why
  // both calls leave a report.
  said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(std::count(said.begin(), said.end(), "Kes execution error detected:"), 2) << "both calls reported";
  EXPECT_EQ(std::count(said.begin(), said.end(), "  Error C file:\"../../sources/qx_obj3d.cpp\""), 2);
  char refused[96];
  std::snprintf(refused, sizeof refused, "qx_obj3d_setcollisionid() error: not a live record of qx_obj3d: 0x%08x",
                handle);
  // rfind at position 0 tests for a prefix: the refusal of the first call must open the console
  // output.
  EXPECT_EQ(qx_test_joined(said).rfind(refused, 0), 0u) << qx_test_joined(said);
}

TEST(qx_scn3d, slots_by_name_and_address_and_replacement_always_takes_the_bitmap) {
  qx_test_scn3d s;
  qx_test_addslot(s.scene);  // no bitmap: skipped by the name lookup
  qx_tmaterial3d* stone = qx_test_addslot(s.scene, 0, qx_bitmap_create("Stone", 4, 4, 32));
  EXPECT_EQ(qx_scn3d_getnamedmaterial3d(s.scene, "sTONE"), stone);
  EXPECT_EQ(qx_scn3d_getnamedmaterial3d(s.scene, "wood"), nullptr);
  EXPECT_EQ(qx_scn3d_getmaterial3dindex(s.scene, stone), 1);
  // A record outside the scene also gives 0, which is the index of a real slot, so a caller cannot
  // tell the two apart by the result.
  qx_tmaterial3d outside{};
  EXPECT_EQ(qx_scn3d_getmaterial3dindex(s.scene, &outside), 0);
  EXPECT_EQ(qx_scn3d_getindexedmaterial3d(s.scene, 2), nullptr);
  // In range the old bitmap goes and the new one stays; out of range, or
  // without a scene, the given one is freed (the leak check sees a miss).
  qx_scn3d_replacematerial3d(s.scene, qx_bitmap_create("Wood", 4, 4, 32), 1);
  // The lookup returns the same record as before: replacement changes the bitmap inside the slot,
  // and pointers to the slot stay good.
  EXPECT_EQ(qx_scn3d_getnamedmaterial3d(s.scene, "wood"), stone);
  qx_scn3d_replacematerial3d(s.scene, qx_bitmap_create("Lost", 4, 4, 32), 2);
  qx_scn3d_replacematerial3d(nullptr, qx_bitmap_create("Lost", 4, 4, 32), 0);
  EXPECT_EQ(qx_scn3d_getnamedmaterial3d(s.scene, "lost"), nullptr);
}

TEST(qx_scn3d, status_counts_objects_faces_triangles_and_points) {
  qx_winbox_consolinstall();
  qx_test_scn3d s;
  qx_scn3d_setname(s.scene, "hall");
  qx_test_addslot(s.scene);
  qx_test_addobject(s.scene, "a", qx_test_quadpoints, {{0, 1, 2, 3}});
  qx_test_addobject(s.scene, "b", qx_test_quadpoints, {{0, 1, 2}, {0, 2, 3}});
  // A face of n corners counts as n - 2 triangles: the quad gives 2 and the two triangles 1 each,
  // 4 in all. Points are added up per object, 4 + 4 = 8.
  const std::vector<std::string> lines = qx_test_console([&] { qx_scn3d_printstatus(s.scene); });
  EXPECT_EQ(lines, (std::vector<std::string>{"", "Scn3d status", "------------", "Scn3d name:hall", "Nb textures:1",
                                             "Total objects:2", "Total faces:3", "Total triangles:4",
                                             "Total vertexs:8"}));
  EXPECT_EQ(qx_test_console([] { qx_scn3d_printstatus(nullptr); }), (std::vector<std::string>{"No scn3d in memory"}));
  qx_winbox_consoluninstall();
}
