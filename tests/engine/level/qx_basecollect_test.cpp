// The level's collections, camera, collision and merge: model and actor
// arrays that move under their actors, lights thinned by volume, shadows
// without duplicates, the camera moved in its own space and aimed, the
// collision tests' OR over boxes, world and actors (and their two script
// forms), and a merge that shifts the other level's actors onto the models
// they had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_kesbind.h"
#include "qx_path.h"
#include "qx_test_base.h"
#include "qx_test_kes.h"
#include "qx_test_world3d.h"

namespace {

// Register variables: $dN, $fN and $aN are variables 3N, 3N + 1 and 3N + 2.
constexpr int32_t collectregf(int32_t n) { return 3 * n + 1; }
constexpr int32_t collectrega(int32_t n) { return 3 * n + 2; }

}  // namespace

TEST(qx_base_collect, models_and_actors_keep_their_links_as_the_arrays_move) {
  qx_test_level level;
  level.bare("a");
  level.bare("b");
  level.bare("c");
  qx_base_insertactor(level.base, "on_a", 0, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(level.base, "on_c", 2, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(level.base, "nowhere", 3, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(level.base, "negative", -1, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(level.base->actorcount, 2) << "an actor needs a model";
  for (int32_t i = 0; i < 40; ++i) level.bare(("more" + std::to_string(i)).c_str());
  EXPECT_STREQ(level.actor(1)->model->name, "c") << "the pointer follows the array";
  qx_base_deletemodel(level.base, 0);
  ASSERT_EQ(level.base->actorcount, 1);
  EXPECT_STREQ(level.actor(0)->name, "on_c");
  EXPECT_EQ(level.actor(0)->modelindex, 1);
  EXPECT_STREQ(level.actor(0)->model->name, "c");
  EXPECT_EQ(qx_base_getmodelindex(level.base, &level.base->models[1]), 1);
  EXPECT_EQ(qx_base_getactorindex(level.base, level.actor(0)), 0);
  qx_tactor stranger{};
  EXPECT_EQ(qx_base_getactorindex(level.base, &stranger), -1);

  level.actor(0)->field = qx_field_new();
  qx_field_insertkey(level.actor(0)->field, "speed", "4", "");
  qx_base_copyactor(level.base, 0);
  ASSERT_EQ(level.base->actorcount, 2);
  EXPECT_NE(level.actor(1)->field, level.actor(0)->field) << "the copy has its own sheet";
  EXPECT_EQ(qx_field_getnamedkeyint(level.actor(1)->field, "speed", -1), 4);
}

TEST(qx_base_collect, optimizelight_folds_lights_by_volume) {
  qx_test_level level;
  qx_base_insertlight(level.base, "red");
  qx_base_insertlight(level.base, "blue");
  qx_base_insertlight(level.base, "dark");
  qx_base_insertlight(level.base, "flat");
  qx_tlight* l = level.base->lights;
  EXPECT_EQ(l[0].radius, 1000.0f);
  EXPECT_EQ(l[0].red, 255);
  l[0].radius = 100.0f, l[0].red = 255, l[0].green = 0, l[0].blue = 0;
  l[1].radius = 50.0f, l[1].red = 0, l[1].green = 0, l[1].blue = 255;
  l[1].firstx = 10.0f;
  l[2].red = l[2].green = l[2].blue = 0;
  l[3].radius = 0.0f;
  l[0].field = qx_field_new();
  qx_base_optimizelight(level.base, 1, 1.0f);
  ASSERT_EQ(level.base->lightcount, 1);
  EXPECT_STREQ(l[0].name, "red");
  EXPECT_EQ(level.base->lights[0].radius, 150.0f);
  EXPECT_EQ(level.base->lights[0].red, 226);
  EXPECT_EQ(level.base->lights[0].green, 0);
  EXPECT_EQ(level.base->lights[0].blue, 28);

  // Lights of different flags are never folded; 0 frees them all.
  qx_base_insertlight(level.base, "other");
  level.base->lights[1].flags = QX_LIGHT_WORLD;
  qx_base_optimizelight(level.base, 1, 1.0f);
  EXPECT_EQ(level.base->lightcount, 2);
  qx_base_scalelight(level.base, 2.0f);
  EXPECT_EQ(level.base->lights[0].radius, 300.0f);
  qx_base_optimizelight(level.base, -1, 1.0f);
  EXPECT_EQ(level.base->lightcount, 2);
  qx_base_optimizelight(level.base, 0, 1.0f);
  EXPECT_EQ(level.base->lightcount, 0);
}

TEST(qx_base_collect, shadows_keep_one_entry_per_sector_and_object) {
  qx_test_level level;
  qx_base_insertshadow(level.base, "Hall", "Pillar");
  qx_base_insertshadow(level.base, "hall", "PILLAR");
  EXPECT_EQ(qx_base_getnbshadow(level.base), 1);
  qx_base_insertshadow(level.base, "hall", "stool");
  EXPECT_EQ(qx_base_getshadowindex(level.base, "HALL", "stool"), 1);
  EXPECT_EQ(qx_base_getshadowprecision(level.base, 1), 3.0f);
  EXPECT_EQ(qx_base_getshadowzlimit(level.base, 1), 1024.0f);
  qx_base_setshadowang(level.base, 0, 8192, -1, 100);
  int32_t a = 0, b = 0, c = 0;
  qx_base_getshadowang(level.base, 0, &a, &b, &c);
  EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({0, 8191, 100}));
  qx_base_setshadowcolor(level.base, 0, 256, -1, 7, 300);
  int32_t d = 0;
  qx_base_getshadowcolor(level.base, 0, &a, &b, &c, &d);
  EXPECT_EQ(std::vector<int32_t>({a, b, c, d}), std::vector<int32_t>({0, 255, 7, 44}));
  // Renaming the later shadow onto the earlier pair removes it.
  qx_base_setshadowname(level.base, 1, "hall", "pillar");
  EXPECT_EQ(qx_base_getnbshadow(level.base), 1);
  qx_base_getshadowang(level.base, 5, &a, &b, &c);
  EXPECT_EQ(a + b + c, 0) << "out of range reads zeros";
}

TEST(qx_base_collect, a_bitmap_takes_the_place_of_the_one_of_its_name) {
  qx_test_level level;
  qx_tbitmap* first = qx_bitmap_create("Sky", 4, 4, 16);
  qx_tbitmap* second = qx_bitmap_create("SKY", 8, 8, 16);
  qx_base_insertbitmap(level.base, first);
  qx_base_insertbitmap(level.base, second);
  // The level took both: the first is freed in the place the second takes,
  // and freeing the level frees the second once (the sanitizer build sees it).
  ASSERT_EQ(qx_base_getnbbitmap(level.base), 1);
  EXPECT_EQ(qx_base_getindexedbitmap(level.base, 0), second);
  EXPECT_EQ(qx_base_getnamedbitmap(level.base, "sky"), second);
  qx_base_insertbitmap(level.base, second);
  EXPECT_EQ(qx_base_getindexedbitmap(level.base, 0), second) << "the same bitmap again is kept";
}

TEST(qx_base_collect, camera_moves_in_its_own_space_and_aims) {
  qx_test_level level;
  struct row {
    int32_t ax, ay, az;
    float a, b, c;
    float x, y, z;
  };
  const row rows[] = {{0, 0, 0, 0, 0, 1, 0, 0, -1}, {2048, 0, 0, 0, 0, 1, 0, -1, 0}, {0, 0, 0, 1, 0, 0, -1, 0, 0}};
  for (const row& r : rows) {
    qx_base_setcamerapos(level.base, 0, 0, 0);
    qx_base_setcameraang(level.base, r.ax, r.ay, r.az);
    qx_base_movecamera(level.base, r.a, r.b, r.c);
    float x, y, z;
    qx_base_getcamerapos(level.base, &x, &y, &z);
    EXPECT_NEAR(x, r.x, 1e-3f);
    EXPECT_NEAR(y, r.y, 1e-3f);
    EXPECT_NEAR(z, r.z, 1e-3f);
  }
  float x = 1, y = 2, z = 3;
  qx_base_setcamerafollow(level.base, &x, &y, &z, 0, 0, 5, 10.0f, 100.0f);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 12.0f);
  EXPECT_EQ(z, 103.0f);
  int32_t ax = -1, ay = -1;
  qx_base_setcameratarget(level.base, 0, 0, 0, 0, 0, 10, &ax, &ay, 77);
  int32_t cx, cy, cz;
  qx_base_getcameraang(level.base, &cx, &cy, &cz);
  EXPECT_EQ(cx, ax);
  EXPECT_EQ(cy, ay);
  EXPECT_EQ(cz, 77);
}

// A room with a solid pillar (collision id 1) at x 45..55.
qx_tworld3d* collectroom() {
  qx_tworld3d* world =
      qx_world3d_build("room", qx_test_world3dscene("scene", {{"sector_room", 0, 0, 0, 100}, {"pillar", 50, 0, 0, 5}}));
  if (world) world->sectors[0].scene->objects[qx_test_world3dobject(world->sectors[0].scene, "pillar")]->collisionid = 1;
  return world;
}

// A sphere pushed out of a solid box and then out of the world: the OR of
// both results and the world's normal; with the no-world flag the box's.
TEST(qx_base_collect, sphere_and_cylinder_against_boxes_world_and_actors) {
  qx_tworld3d* world = collectroom();
  ASSERT_NE(world, nullptr);
  qx_test_level level(0, world);
  qx_teventbox* box = qx_eventbox_new();
  qx_eventbox_setcollisionid(box, 1);
  qx_eventbox_enable(box);
  qx_eventbox_setsize(box, 10, 10, 10);
  qx_eventbox_setfirstpos(box, 30, 0, 0);
  qx_base_inserteventbox(level.base, box);
  // A second, far away: the list holds both whole.
  qx_teventbox* far = qx_eventbox_new();
  qx_eventbox_setname(far, "far");
  qx_eventbox_setfirstpos(far, 0, 0, 90);
  qx_base_inserteventbox(level.base, far);
  ASSERT_EQ(qx_base_getnbeventbox(level.base), 2);
  EXPECT_EQ(qx_base_getindexedeventbox(level.base, 0), box);
  EXPECT_EQ(qx_base_getnamedeventbox(level.base, "FAR"), far);
  EXPECT_EQ(qx_base_geteventboxindex(level.base, far), 1);
  float px, py, pz, nx, ny, nz;
  float bx, by, bz, bnx, bny, bnz;
  ASSERT_EQ(qx_eventbox_testcol3dsphere(box, 1, 38, 0, 0, 3, &bx, &by, &bz, &bnx, &bny, &bnz), 1);
  float wx, wy, wz, wnx, wny, wnz;
  ASSERT_NE(qx_world3d_testcol3dsphere(world, 1, bx, by, bz, 3, &wx, &wy, &wz, &wnx, &wny, &wnz), 0)
      << "the box pushes the sphere against the pillar";
  EXPECT_NE(qx_base_testcol3dsphere(level.base, 1, 38, 0, 0, 3, &px, &py, &pz, &nx, &ny, &nz, 0) & 1, 0);
  EXPECT_EQ(px, wx) << "the world test starts where the box left the sphere";
  EXPECT_EQ(nx, wnx) << "the last hit's normal: the world's";
  EXPECT_EQ(qx_base_testcol3dsphere(level.base, 1, 38, 0, 0, 3, &px, &py, &pz, &nx, &ny, &nz, 1), 1);
  EXPECT_EQ(px, bx);
  EXPECT_EQ(nx, bnx) << "without the world: the box's";

  // A cylinder moving through the box is stopped by it; without anything in
  // the way it reaches its end and the normal stays 0.
  float ex = 30, ey = 0, ez = 50;
  EXPECT_EQ(qx_base_testcol3dcylinder(level.base, 1, 30, 0, -50, 2, &ex, &ey, &ez, &nx, &ny, &nz, 1), 1);
  EXPECT_LT(ez, -10.0f);
  ex = 0, ey = 0, ez = 20;
  EXPECT_EQ(qx_base_testcol3dcylinder(level.base, 1, 0, 0, 0, 2, &ex, &ey, &ez, &nx, &ny, &nz, 1), 0);
  EXPECT_EQ(ez, 20.0f);
  EXPECT_EQ(nx + ny + nz, 0.0f);

  // An actor whose model collides is met by its posed body.
  const int32_t m = level.model("crate", {}, 10.0f, 20.0f, 15.0f);
  level.base->models[m].flags |= QX_MODEL_DYNAMICCOLLISION;
  qx_base_insertactor(level.base, "crate", m, 0, -30, 0, 0, 0, 0);
  level.install();
  qx_scn3d_getindexedobj3d(qx_skin_getscn3d(level.base->models[m].skin, 0), 0)->collisionid = 1;
  EXPECT_EQ(qx_base_testcol3dsphere(level.base, 1, 0, -40, 12, 5, &px, &py, &pz, &nx, &ny, &nz, 1) & 1, 1);
  EXPECT_GT(pz, 12.0f) << "pushed out of the crate's side";
  const uint32_t hidden = qx_scn3d_getindexedobj3d(qx_skin_getscn3d(level.base->models[m].skin, 0), 0)->flags;
  EXPECT_EQ(hidden & QX_OBJ3D_MARKER, 0u) << "the marker is left clear";
  EXPECT_EQ(qx_base_testcol3dsphere(level.base, 2, 0, -40, 12, 5, &px, &py, &pz, &nx, &ny, &nz, 1), 0)
      << "the crate's objects do not share the mask";
}

// The two script forms: a call written to the signature passes the flag as
// argument 12; a ten-argument call passes it as argument 9, which then
// receives the normal's x.
TEST(qx_base_collect, collision_bindings_take_the_flag_from_either_place) {
  qx_test_level level(0, collectroom());
  qx_tkesclass* c = level.fresh.assemble(
      "Hits",
      "dim a,float\ndim b,float\ndim d,float\ndim n1,float\ndim n2,float\ndim n3,float\ndim flag,float,1.0\n"
      "callcfunction qx_base_testcol3dsphere, $a1, 1, 42.5, 0.0, 0.0, 3.0, a, b, d, n1, n2, n3, 1\n"
      "mov $d4, $d0\n"
      "callcfunction qx_base_testcol3dsphere, $a1, 1, 42.5, 0.0, 0.0, 3.0, a, b, d, n1, n2, n3, 0\n"
      "mov $d5, $d0\n"
      "callcfunction qx_base_testcol3dsphere, $a1, 1, 42.5, 0.0, 0.0, 3.0, a, b, d, flag\n"
      "mov $d6, $d0\n"
      "mov $f7, flag\n"
      "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_base_ginstall(c);
  qx_kes_setvariablevoid(collectrega(1), qx_to32(level.base));
  qx_kes_execute(c, 0, 0, 0, 0);
  EXPECT_EQ(qx_kes_getvariableint(3 * 4), 0) << "flag 1 in argument 12: the world is not tested";
  EXPECT_NE(qx_kes_getvariableint(3 * 5), 0) << "flag 0 in argument 12: the pillar is met";
  EXPECT_EQ(qx_kes_getvariableint(3 * 6), 0) << "the ten-argument form reads its flag (1.0) from argument 9";
  EXPECT_EQ(qx_kes_getvariablefloat(collectregf(7)), 0.0f) << "and argument 9 receives the normal's x";
}

TEST(qx_base_collect, merge_appends_what_the_level_lacks_and_shifts_actors) {
  qx_test_level level;
  qx_test_level other;
  level.bare("hero");
  level.bare("door");
  other.bare("HERO");
  other.bare("door");
  other.bare("guard");
  other.bare("dog");
  qx_base_insertactor(other.base, "g", 2, 1, 2, 3, 0, 0, 0);
  qx_base_insertactor(other.base, "d", 3, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(other.base, "h", 0, 0, 0, 0, 0, 0, 0);
  qx_base_insertlight(other.base, "sun");
  qx_base_insertshadow(other.base, "s", "o");
  qx_base_merge(level.base, other.base);
  ASSERT_EQ(level.base->modelcount, 4);
  EXPECT_STREQ(level.base->models[2].name, "guard");
  EXPECT_STREQ(level.base->models[3].name, "dog");
  ASSERT_EQ(level.base->actorcount, 3);
  EXPECT_EQ(level.actor(0)->modelindex, 2) << "shifted by 4 - 4";
  EXPECT_STREQ(level.actor(0)->model->name, "guard");
  EXPECT_EQ(level.base->lightcount, 1);
  EXPECT_EQ(level.base->shadowcount, 1);
  EXPECT_EQ(other.base->actorcount, 3) << "the other level is left as it was";

  // Every name clashes: the models stay, the actors shift by the difference
  // of the counts (3 - 2); with the other level holding more models the
  // shift goes negative (1 - 2) and an actor it leaves outside the models
  // is dropped.
  struct row {
    std::vector<const char*> mine, theirs;
    std::vector<int32_t> indexes;  // of the appended actors t0 (model 0) and t1 (model 1)
  };
  const row rows[] = {{{"hero", "door", "extra"}, {"HERO", "door"}, {1, 2}}, {{"hero"}, {"hero", "Hero"}, {0}}};
  for (const row& r : rows) {
    qx_test_level mine, theirs;
    for (const char* n : r.mine) mine.bare(n);
    for (const char* n : r.theirs) theirs.bare(n);
    qx_base_insertactor(theirs.base, "t0", 0, 0, 0, 0, 0, 0, 0);
    qx_base_insertactor(theirs.base, "t1", 1, 0, 0, 0, 0, 0, 0);
    qx_base_merge(mine.base, theirs.base);
    EXPECT_EQ(mine.base->modelcount, static_cast<int32_t>(r.mine.size()));
    ASSERT_EQ(mine.base->actorcount, static_cast<int32_t>(r.indexes.size()));
    for (size_t i = 0; i < r.indexes.size(); ++i) {
      EXPECT_EQ(mine.actor(static_cast<int32_t>(i))->modelindex, r.indexes[i]);
      EXPECT_EQ(mine.actor(static_cast<int32_t>(i))->model, &mine.base->models[r.indexes[i]]);
    }
  }
}

// Clips longer than the minimum are halved, the others reported, and the
// skin's scenes play at half speed after; the closing console returns at
// once without a person.
TEST(qx_base_collect, optimizeanim_halves_long_clips_and_reports_the_others) {
  qx_test_level level;
  const int32_t m = level.model("m", {8, 12});
  qx_tskin* skin = level.base->models[m].skin;
  qx_tscn3d* scene = qx_skin_getscn3d(skin, 0);
  qx_scn3d_setquaternspeed(scene, 65536);
  const std::vector<std::string> lines = qx_test_console([&] { qx_base_optimizeanim(level.base, 10); });
  EXPECT_EQ(qx_skin_getanimsize(skin, 0), 8);
  EXPECT_EQ(qx_skin_getanimsize(skin, 1), 6);
  EXPECT_EQ(qx_scn3d_getquaternspeed(scene), 32768);
  const std::vector<std::string> expected = {"Optimizing model animation...", "Optimizing model animation: m",
                                             "Warning, invalid animation optimization found: 0", "Operation done"};
  EXPECT_EQ(lines, expected);
}
