// A world built from one modelled scene by its object names, and flattened
// back into one scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_world3d.h"
#include "qx_world3d.h"

namespace {

// Names boxes and parents them by name, passes the scene to qx_world3d_build and compares the
// world it returns as text. Parents have to be linked before the build, since the sector contents
// follow from them. Console output is captured during the build, so its messages can be checked
// too. One case goes on to flatten the world again; the other starts from a scene with no sector
// names. The world is freed here, but not the level that was handed to the build.
void wblink(qx_tscn3d* s, const char* child, const char* parent) {
  qx_scn3d_linkobj3d(s, qx_test_world3dobject(s, child), qx_test_world3dobject(s, parent));
}

// The object names of a scene, sorted, each with its parent's name.
std::string wbobjects(qx_tscn3d* s) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < s->objectcount; ++i) {
    const int32_t p = s->objects[i]->parent;
    // A parent is an index into the same scene's object array; a negative one marks a root, which
    // is listed by its bare name.
    names.push_back(std::string(s->objects[i]->name) + (p >= 0 ? std::string("<") + s->objects[p]->name : ""));
  }
  // Sorting makes the text independent of object order. It compares whole entries by character
  // code, so portal_ab2<sector_a comes before portal_ab<sector_a ('2' is below '<') and capitals
  // come first.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

int32_t wbsector(qx_tworld3d* w, const char* name) {
  return qx_world3d_getsectorindex(w, qx_world3d_getnamedsector(w, name));
}

}  // namespace

TEST(qx_world3dbuild, sectors_portals_and_occluders_come_from_the_names) {
  // The last number is half the box size: sector_a spans x -100 to 100 and sector_b 100 to 300, so
  // the portal boxes straddle their common face at x = 100.
  qx_tscn3d* level = qx_test_world3dscene(
      "level", {{"sector_a", 0, 0, 0, 100},      {"sector_b", 200, 0, 0, 100},   {"Sector_C", -1000, 0, 0, 50},
                {"portal_ab", 100, 0, 0, 4},     {"portal_ab2", 100, 50, 0, 4},  {"portal_ba", 101, 0, 0, 4},
                {"occluder_1", 20, 0, 0, 5},     {"light_x", 0, 0, 0, 1},        {"LIGHT_Y", 200, 0, 0, 1},
                {"crate", 210, 0, 0, 5},         {"far", 1000, 0, 0, 5},         {"sector_inner", 230, 0, 0, 3}});
  wblink(level, "portal_ab", "sector_a");
  wblink(level, "portal_ab2", "sector_a");
  wblink(level, "occluder_1", "sector_a");
  wblink(level, "portal_ba", "sector_b");
  wblink(level, "sector_inner", "sector_b");  // a nested sector object is detached inside its sector
  qx_tworld3d* w = nullptr;
  const std::vector<std::string> said = qx_test_world3dconsole([&] { w = qx_world3d_build("built", level); });
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(qx_world3d_getname(w), "built");
  ASSERT_EQ(qx_world3d_getnbsector(w), 3);
  // Indices are looked up by name, ignoring case, so the checks don't rely on the order in which
  // the build creates sectors.
  const int32_t a = wbsector(w, "sector_a"), b = wbsector(w, "sector_b"), c = wbsector(w, "sector_c");
  EXPECT_EQ(wbobjects(w->sectors[a].scene), "portal_ab2<sector_a portal_ab<sector_a sector_a");
  // crate at x = 210 lies within sector_b. far at x = 1000 lies in no sector box; its centre is
  // 770 from sector_inner and 800 from sector_b.
  EXPECT_EQ(wbobjects(w->sectors[b].scene), "crate<sector_b far<sector_inner portal_ba<sector_b sector_b sector_inner")
      << "loose roots join the sector object holding them, else the nearest (nested ones too)";
  EXPECT_EQ(wbobjects(w->sectors[c].scene), "Sector_C");

  // Both portal objects of sector a find sector b: one portal, the first.
  ASSERT_EQ(qx_world3d_getnbportal(w, a), 1);
  EXPECT_EQ(qx_world3d_getportallink(w, a, 0), b);
  // Which portal object wins depends on the object order after the build, so the lower index is
  // worked out here.
  const int32_t first = std::min(qx_test_world3dobject(w->sectors[a].scene, "portal_ab"),
                                 qx_test_world3dobject(w->sectors[a].scene, "portal_ab2"));
  EXPECT_STREQ(qx_world3d_getportalname(w, a, 0), w->sectors[a].scene->objects[first]->name);
  ASSERT_EQ(qx_world3d_getnbportal(w, b), 1);
  EXPECT_STREQ(qx_world3d_getportalname(w, b, 0), "portal_ba");
  EXPECT_EQ(qx_world3d_getportallink(w, b, 0), a);
  EXPECT_EQ(qx_world3d_getnbportal(w, c), 0);

  // The occluder: a sphere at the object's position, the object gone.
  ASSERT_EQ(qx_world3d_getnboccluder(w, a), 1);
  float x, y, z;
  qx_world3d_getoccluderpos(w, a, 0, &x, &y, &z);
  EXPECT_EQ(x, 20.0f);
  // The radius reaches the corners of a box of half size 5: 5 * sqrt(3), about 8.66.
  EXPECT_NEAR(qx_world3d_getoccluderradius(w, a, 0), 5.0f * std::sqrt(3.0f), 0.1f);
  EXPECT_GT(w->sectors[a].octree.nbnode + w->sectors[b].octree.nbnode, 0);

  const std::string warning =
      "32768 qx_world3d_build() warning: no portal found in sector: " + std::to_string(c);
  EXPECT_NE(std::find(said.begin(), said.end(), warning), said.end());
  EXPECT_NE(std::find(said.begin(), said.end(), "0 Sector found: sector_a"), said.end());
  EXPECT_NE(std::find(said.begin(), said.end(), "0 occluder_1"), said.end());

  // Back to one scene: each sector's objects under its object with the most
  // children.
  qx_tscn3d* flat = qx_world3d_converttoscn3d(w);
  ASSERT_NE(flat, nullptr);
  // sector_inner is a root in its sector but has only far below it, while sector_b has crate and
  // portal_ba, so sector_b becomes the parent. The lights and the occluder do not come back.
  EXPECT_EQ(wbobjects(flat),
            "Sector_C crate<sector_b far<sector_inner portal_ab2<sector_a portal_ab<sector_a portal_ba<sector_b "
            "sector_a sector_b sector_inner<sector_b");
  EXPECT_EQ(qx_world3d_getnbsector(w), 3) << "the world is not changed";
  // The flattened scene belongs to the caller and is freed apart from the world.
  qx_scn3d_free(flat);
  qx_world3d_free(w);
  EXPECT_EQ(qx_world3d_build("none", nullptr), nullptr);
  EXPECT_EQ(qx_world3d_converttoscn3d(nullptr), nullptr);
}

TEST(qx_world3dbuild, a_scene_without_sectors_becomes_one_boxed_sector) {
  qx_tscn3d* level =
      qx_test_world3dscene("level", {{"a", 0, 0, 0, 10}, {"b", 50, 0, 0, 10}, {"Light_lamp", 0, 0, 0, 2}});
  qx_tworld3d* w = nullptr;
  qx_test_world3dconsole([&] { w = qx_world3d_build("boxed", level); });
  ASSERT_EQ(qx_world3d_getnbsector(w), 1);
  qx_tscn3d* s = w->sectors[0].scene;
  EXPECT_STREQ(s->name, "sector_null");
  EXPECT_EQ(wbobjects(s), "a<sector_null b<sector_null sector_null");
  const qx_tobj3d* box = qx_scn3d_getnamedobj3d(s, "sector_null");
  EXPECT_TRUE(box->flags & QX_OBJ3D_HIDDEN);
  EXPECT_EQ(box->facecount, 6);
  // Just larger than the scene: every object's sphere lies inside the box.
  for (const char* name : {"a", "b"}) {
    const qx_tobj3d* o = qx_scn3d_getnamedobj3d(s, name);
    // Start and end are the same point, so this asks about a position, not a move.
    EXPECT_EQ(qx_obj3d_testcol3dinsidesrc(const_cast<qx_tobj3d*>(box), o->x + o->centre[0], o->y, o->z,
                                          o->x + o->centre[0], o->y, o->z, -1),
              1)
        << name;
  }
  // x = 25 lies between a, which ends at 10, and b, which starts at 40, so only the enclosing box
  // can hold it.
  EXPECT_EQ(qx_world3d_testsector(w, -1, 25, 0, 0), 0);
  qx_world3d_free(w);
}
