// Object animation tracks: key insertion limits and the sign continuity of
// rotations, morph targets inserted, copied, deleted and read, and the two
// tracks freed apart.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_scene.h"

namespace {

// Target t of the object as its points' x coordinates.
std::vector<float> animtarget(qx_tobj3d* o, int32_t t) {
  std::vector<float> xs;
  for (int32_t p = 0; p < o->pointcount; ++p) {
    float x, y, z;
    qx_obj3d_getindexedmorphanim(o, t, p, &x, &y, &z);
    xs.push_back(x);
  }
  return xs;
}

// Five points; targets are made with every x equal to the target's mark.
qx_tobj3d* animobject(qx_tscn3d* s, const std::vector<float>& marks) {
  qx_tobj3d* o = qx_test_addobject(s, "o", {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0}, {{0, 1, 2}});
  for (size_t t = 0; t < marks.size(); ++t) {
    qx_obj3d_insertmorphanim(o, static_cast<int32_t>(t));
    for (int32_t p = 0; p < 5; ++p) qx_obj3d_setindexedmorphanim(o, static_cast<int32_t>(t), p, marks[t], 0, 0);
  }
  return o;
}

}  // namespace

TEST(qx_obj3danim, edge_cases) {
  struct row {
    const char* what;
    std::function<void(qx_tscn3d*)> check;
  };
  const row rows[] = {
      {"a key set next to its negation turns it back",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = qx_test_addobject(s, "o", {}, {});
         qx_tquatern q{0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f};
         qx_tquatern minus{0, 0, 0, 0, -0.5f, -0.5f, -0.5f, -0.5f};
         qx_obj3d_insertquaternanim(o, 0, &q);
         o->keys[0] = minus;  // a track with q then -q
         qx_obj3d_insertquaternanim(o, 1, &q);
         EXPECT_EQ(o->keys[1].qw, -0.5f) << "the insertion's walk follows the first key";
         qx_obj3d_setindexedquaternanim(o, 0, &q);
         EXPECT_EQ(o->keys[1].qx, 0.5f);
         EXPECT_EQ(o->keys[1].qw, 0.5f);
       }},
      {"keys insert at most at the end",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = qx_test_addobject(s, "o", {}, {});
         qx_tquatern k{1, 0, 0, 0, 0, 0, 0, 1};
         qx_obj3d_insertquaternanim(o, 0, &k);
         k.px = 2;
         qx_obj3d_insertquaternanim(o, 1, &k);
         k.px = 3;
         qx_obj3d_insertquaternanim(o, 3, &k);
         qx_obj3d_insertquaternanim(o, 1, nullptr);
         ASSERT_EQ(qx_obj3d_getnbquaternanim(o), 2);
         qx_tquatern got{9, 9, 9, 9, 9, 9, 9, 9};
         qx_obj3d_getindexedquaternanim(o, 1, &got);
         EXPECT_EQ(got.px, 2.0f);
         qx_obj3d_getindexedquaternanim(o, 2, &got);
         EXPECT_EQ(std::vector<float>({got.px, got.qw, got.spare}), std::vector<float>(3, 0.0f));
       }},
      {"a copy of another object's points needs the same point count",
       [](qx_tscn3d* s) {
         qx_tobj3d* ten = qx_test_addobject(s, "ten", std::vector<float>(30, 1.0f), {});
         qx_tobj3d* eleven = qx_test_addobject(s, "eleven", std::vector<float>(33, 1.0f), {});
         qx_tobj3d* empty = qx_test_addobject(s, "empty", {}, {});
         EXPECT_EQ(qx_obj3d_insertmorphanimobj3d(ten, 0, eleven), -1);
         EXPECT_EQ(qx_obj3d_insertmorphanimobj3d(empty, 0, empty), -1);
         EXPECT_EQ(qx_obj3d_insertmorphanimobj3d(ten, 0, nullptr), -1);
         EXPECT_EQ(ten->morphpointcount, 0);
         EXPECT_EQ(qx_obj3d_insertmorphanimobj3d(ten, 0, ten), 0);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(ten), 1);
       }},
      {"a zero target inserted in front",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7, 8});
         qx_obj3d_insertmorphanim(o, 0);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 3);
         EXPECT_EQ(animtarget(o, 0), std::vector<float>(5, 0.0f));
         EXPECT_EQ(animtarget(o, 1), std::vector<float>(5, 7.0f));
         EXPECT_EQ(animtarget(o, 2), std::vector<float>(5, 8.0f));
       }},
      {"the middle target deleted",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7, 8, 9});
         qx_obj3d_deletemorphanim(o, 1, 1);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 2);
         EXPECT_EQ(animtarget(o, 1), std::vector<float>(5, 9.0f));
         qx_obj3d_deletemorphanim(o, 1, 5);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 2) << "a block past the end is refused";
       }},
      {"a target equal to the count reads zeros",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7});
         EXPECT_EQ(animtarget(o, 1), std::vector<float>(5, 0.0f));
         EXPECT_EQ(animtarget(o, -1), std::vector<float>(5, 0.0f));
       }},
      {"the tracks are freed apart",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7});
         qx_tquatern k{};
         qx_obj3d_insertquaternanim(o, 0, &k);
         qx_obj3d_freequaternanim(o);
         EXPECT_EQ(qx_obj3d_getnbquaternanim(o), 0);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 1);
         qx_obj3d_insertquaternanim(o, 0, &k);
         qx_obj3d_freemorphanim(o);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 0);
         EXPECT_EQ(qx_obj3d_getnbquaternanim(o), 1);
       }},
      {"both tracks of an object inserted into itself",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7, 8});
         qx_tquatern k{1, 0, 0, 0, 0, 0, 0, 1};
         qx_obj3d_insertquaternanim(o, 0, &k);
         qx_obj3d_insertanim(o, 1, o);
         EXPECT_EQ(qx_obj3d_getnbquaternanim(o), 2);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 4);
         EXPECT_EQ(animtarget(o, 1), std::vector<float>(5, 7.0f));
         EXPECT_EQ(animtarget(o, 2), std::vector<float>(5, 8.0f));
         EXPECT_EQ(animtarget(o, 3), std::vector<float>(5, 8.0f));
         qx_obj3d_deleteanim(o, 0, 2);
         EXPECT_EQ(qx_obj3d_getnbquaternanim(o), 0);
         EXPECT_EQ(animtarget(o, 0), std::vector<float>(5, 8.0f));
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_test_scn3d s;
    r.check(s.scene);
  }
}
