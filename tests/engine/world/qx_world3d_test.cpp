// The world record: sectors and portals as they are inserted, linked and
// deleted; the material list the sector scenes share; the skin scene list;
// the repair; the empty world.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx_bitmap.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_scn3d.h"
#include "qx_lowmem.h"
#include "qx_test_memory.h"
#include "qx_test_scn3d.h"
#include "qx_test_world3d.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// Three rooms in a row, each with a portal object towards the next.
qx_tworld3d* wrecrow() {
  qx_tworld3d* w = qx_world3d_new("row");
  for (int32_t i = 0; i < 3; ++i) {
    const float x = 200.0f * static_cast<float>(i);
    const std::string name = "room" + std::to_string(i);
    qx_world3d_insertsector(
        w, qx_test_world3dscene(name.c_str(), {{"wall", x, 0, 0, 100}, {"portal_a", x + 100, 0, 0, 5},
                                               {"portal_b", x - 100, 0, 0, 5}}));
  }
  return w;
}

int32_t wrecobject(qx_tworld3d* w, int32_t s, const char* name) {
  return qx_test_world3dobject(qx_world3d_getsectorscn3d(qx_world3d_getindexedsector(w, s)), name);
}

void wreclink(qx_tworld3d* w, int32_t s, int32_t t, const char* portal) {
  qx_world3d_linksector(qx_world3d_getindexedsector(w, s), t, wrecobject(w, s, portal));
}

std::string wrecslotpicture(qx_tscn3d* s, int32_t slot) {
  const qx_tbitmap* b = s->materials[slot].bitmap;
  return b ? std::string(b->name) + "=" + std::to_string(b->picture[0]) : "-";
}

}  // namespace

TEST(qx_world3d, sectors_and_portals_follow_inserts_links_and_deletes) {
  qx_tworld3d* w = wrecrow();
  EXPECT_EQ(qx_world3d_getcurrentsector(w), 0) << "a new world holds sector 0";
  wreclink(w, 0, 1, "portal_a");
  wreclink(w, 0, 1, "portal_b");  // a second portal to the same sector: the first one stays
  wreclink(w, 1, 0, "portal_b");
  wreclink(w, 1, 2, "portal_a");
  wreclink(w, 2, 1, "portal_b");
  wreclink(w, 0, 2, "portal_b");
  EXPECT_EQ(qx_test_world3dportals(w), "0:1/portal_a 0:2/portal_b 1:0/portal_b 1:2/portal_a 2:1/portal_b");
  EXPECT_EQ(qx_world3d_getnamedportal(w, 1, "PORTAL_A"), 1);
  EXPECT_EQ(qx_world3d_getnamedportal(w, 1, "nothing"), -1);
  EXPECT_EQ(qx_world3d_getnamedportal(w, 7, "portal_a"), -1);
  EXPECT_EQ(qx_world3d_issectorlinked(w, 0, 1), 1);
  EXPECT_EQ(qx_world3d_issectorlinked(w, 2, 0), 0);
  EXPECT_EQ(qx_world3d_issectorlinked(w, 2, 2), 1);
  EXPECT_EQ(qx_world3d_issectorlinked(w, 2, 9), 1);
  EXPECT_EQ(qx_world3d_getsectorindex(w, qx_world3d_getnamedsector(w, "ROOM2")), 2);
  EXPECT_EQ(qx_world3d_getnamedsector(w, "room9"), nullptr);
  EXPECT_EQ(qx_world3d_getindexedsector(w, 3), nullptr);
  EXPECT_EQ(qx_world3d_getindexedsector(w, -1), nullptr);

  // Out of range the accessors answer 0 and change nothing.
  EXPECT_EQ(qx_world3d_getnbportal(w, 3), 0);
  EXPECT_EQ(qx_world3d_getportallink(w, 0, 5), 0);
  EXPECT_EQ(qx_world3d_getportalname(w, 0, 5), nullptr);
  qx_world3d_lockportal(w, 0, 5);
  qx_world3d_lockportal(w, 1, 1);
  EXPECT_EQ(qx_world3d_isportallocked(w, 1, 1), 1);
  qx_world3d_unlockportal(w, 1, 1);
  EXPECT_EQ(qx_world3d_isportallocked(w, 1, 1), 0);

  qx_world3d_unlinksector(qx_world3d_getindexedsector(w, 0), 2);
  wreclink(w, 0, 2, "portal_b");

  // Deleting the middle sector: every portal to it goes, the last sector
  // becomes sector 1 and its portals (and the current sector) follow it.
  w->current = 2;
  qx_world3d_deletesector(w, 1);
  EXPECT_EQ(qx_world3d_getnbsector(w), 2);
  EXPECT_EQ(qx_test_world3dportals(w), "0:1/portal_b");
  EXPECT_STREQ(qx_world3d_getsectorscn3d(qx_world3d_getindexedsector(w, 1))->name, "room2");
  EXPECT_EQ(qx_world3d_getcurrentsector(w), 1);
  qx_world3d_deletesector(w, 1);
  EXPECT_EQ(qx_world3d_getcurrentsector(w), -1) << "the camera's sector went";
  EXPECT_EQ(qx_test_world3dportals(w), "");
  qx_world3d_deletesector(w, 4);
  EXPECT_EQ(qx_world3d_getnbsector(w), 1);
  qx_world3d_free(w);

  EXPECT_EQ(qx_world3d_getnbsector(nullptr), 0);
  EXPECT_EQ(qx_world3d_getcurrentsector(nullptr), 0);
  EXPECT_EQ(qx_world3d_issectorlinked(nullptr, 0, 1), 1);
}

TEST(qx_world3d, name_owner_and_user_block) {
  qx_tworld3d* w = qx_world3d_new(std::string(600, 'n').c_str());
  EXPECT_EQ(std::strlen(qx_world3d_getname(w)), 511u);
  qx_world3d_setname(w, "level");
  EXPECT_STREQ(qx_world3d_getname(w), "level");
  qx_world3d_setname(nullptr, "x");
  EXPECT_EQ(qx_world3d_getname(nullptr), nullptr);

  static int destroyed = 0;
  destroyed = 0;
  int token = 0;
  qx_world3d_setparentclass(w, &token, [](void* owner) { destroyed += owner != nullptr; });
  EXPECT_EQ(qx_world3d_getparentclass(w), &token);

  void* block = qx_mem_alloc(16, "test", __LINE__);
  qx_world3d_setuserdata(w, 16, block);
  qx_world3d_setuserdata(w, 8, qx_mem_alloc(8, "test", __LINE__));  // the first block is freed
  int32_t size = 0;
  void* data = nullptr;
  qx_world3d_getuserdata(w, &size, &data);
  EXPECT_EQ(size, 8);
  EXPECT_NE(data, nullptr);
  qx_world3d_freeuserdata(w);
  qx_world3d_getuserdata(w, &size, &data);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data, nullptr);
  qx_world3d_setuserptr(w, &token);
  EXPECT_EQ(qx_world3d_getuserptr(w), &token);
  EXPECT_EQ(qx_world3d_getuserptr(nullptr), nullptr);
  qx_world3d_getuserdata(nullptr, &size, &data);
  EXPECT_EQ(size, 0);
  qx_world3d_free(w);
  EXPECT_EQ(destroyed, 1);
}

TEST(qx_world3d, sector_scenes_share_the_world_materials) {
  qx_tworld3d* w = qx_world3d_new("m");
  qx_tscn3d* a = qx_test_world3dscene("a", {{"wall", 0, 0, 0, 10}}, "Stone", 11);
  qx_tscn3d* b = qx_test_world3dscene("b", {{"wall", 0, 0, 0, 10}}, "stone", 22);
  qx_tscn3d* c = qx_test_world3dscene("c", {{"wall", 0, 0, 0, 10}}, "wood", 33);
  // An unused slot is purged before the merge: it never reaches the world.
  qx_scn3d_insertmaterial3d(c, qx_test_world3dpicture("unused", 44));
  qx_world3d_insertsector(w, a);
  qx_world3d_insertsector(w, b);
  qx_world3d_insertsector(w, c);
  ASSERT_EQ(qx_world3d_getnbmaterial3d(w), 2);
  EXPECT_EQ(a->materials[0].bitmap, b->materials[0].bitmap) << "one bitmap for one name";
  EXPECT_EQ(a->materials[0].bitmap, qx_world3d_getnamedmaterial3d(w, "STONE")->bitmap);
  EXPECT_EQ(wrecslotpicture(a, 0), "stone=22") << "the content read last";
  EXPECT_EQ(c->materialcount, 1);
  EXPECT_EQ(qx_world3d_getmaterial3dindex(w, qx_world3d_getnamedmaterial3d(w, "wood")), 1);
  EXPECT_EQ(qx_world3d_getindexedmaterial3d(w, 2), nullptr);
  EXPECT_EQ(qx_world3d_getnamedmaterial3d(w, "glass"), nullptr);

  // A material of a name the list holds: the world's bitmap record stays
  // and every slot sharing it shows the new picture.
  qx_tbitmap* kept = a->materials[0].bitmap;
  qx_tmaterial3d* given = qx_material3d_new();
  qx_material3d_setbitmap(given, qx_test_world3dpicture("STONE", 55));
  qx_material3d_setanimationtypescroll(given);
  EXPECT_EQ(qx_world3d_insertmaterial3d(w, given), 0);
  EXPECT_EQ(a->materials[0].bitmap, kept);
  EXPECT_EQ(b->materials[0].bitmap, kept);
  EXPECT_EQ(qx_world3d_getindexedmaterial3d(w, 0)->bitmap, kept);
  EXPECT_EQ(kept->picture[0], 55);
  EXPECT_EQ(qx_material3d_isanimationtypescroll(qx_world3d_getindexedmaterial3d(w, 0)), 1);
  qx_tmaterial3d* other = qx_material3d_new();
  qx_material3d_setbitmap(other, qx_test_world3dpicture("glass", 66));
  EXPECT_EQ(qx_world3d_insertmaterial3d(w, other), 2);
  qx_tmaterial3d* bare = qx_material3d_new();
  EXPECT_EQ(qx_world3d_insertmaterial3d(w, bare), 0) << "refused without bitmap";
  EXPECT_EQ(qx_world3d_getnbmaterial3d(w), 3);
  qx_material3d_free(bare);
  EXPECT_EQ(qx_world3d_insertmaterial3d(nullptr, nullptr), 0);

  // Merging a scene that already shares the world's bitmaps changes nothing
  // and frees nothing.
  qx_world3d_updatescn3d(w, a);
  EXPECT_EQ(a->materials[0].bitmap, kept);
  EXPECT_EQ(kept->picture[0], 55);
  qx_world3d_free(w);  // ASan: every bitmap freed once
}

TEST(qx_world3d, skin_scenes_stay_listed_until_freed) {
  qx_tworld3d* w = qx_world3d_new("s");
  qx_world3d_insertsector(w, qx_test_world3dscene("room", {{"wall", 0, 0, 0, 10}}, "stone", 1));
  qx_world3d_install(w);
  EXPECT_EQ(w->sectors[0].scene->flags, QX_SCN3D_KEEPMATERIALS);
  qx_tscn3d* level = qx_test_world3dscene("skin", {{"body", 0, 0, 0, 1}}, "stone", 2);
  qx_tscn3d* other = qx_test_world3dscene("other", {{"body", 0, 0, 0, 1}}, "cloth", 3);
  qx_world3d_updatescn3d(w, level);
  qx_world3d_updatescn3d(w, other);
  w->materials[0].handle3dindex = 7;
  w->materials[1].handle3dindex = 9;
  EXPECT_EQ(qx_world3d_installskinscn3d(w, level, 1), 0);
  EXPECT_EQ(level->flags, QX_SCN3D_KEEPMATERIALS | QX_SCN3D_NOSTATICGEOM) << "a welded level";
  qx_world3d_installskinscn3d(w, other, 0);
  qx_world3d_installskinscn3d(w, level, 0);
  EXPECT_EQ(other->flags, QX_SCN3D_KEEPMATERIALS);
  EXPECT_EQ(level->materials[0].handle3dindex, 7);
  EXPECT_EQ(other->materials[0].handle3dindex, 9);
  ASSERT_EQ(qx_xarray_getnbcell(w->skinscenes), 3) << "installed twice, listed twice";
  EXPECT_EQ(*static_cast<qx_tscn3d**>(qx_xarray_getcell(w->skinscenes, 0, 0)), level) << "the newest first";
  qx_world3d_uninstallskinscn3d(w, level);
  EXPECT_EQ(level->flags, 0u);
  EXPECT_EQ(qx_xarray_getnbcell(w->skinscenes), 3) << "uninstalling keeps it listed";

  // Freeing the level takes every occurrence off the list: the material
  // installation walks only live scenes afterwards.
  qx_world3d_freescn3d(w, level);
  ASSERT_EQ(qx_xarray_getnbcell(w->skinscenes), 1);
  EXPECT_EQ(*static_cast<qx_tscn3d**>(qx_xarray_getcell(w->skinscenes, 0, 0)), other);
  w->materials[1].handle3dindex = 4;
  qx_world3d_installmaterial3d(w);
  EXPECT_EQ(other->materials[0].handle3dindex, 4);
  qx_world3d_uninstallmaterial3d(w);
  qx_world3d_freescn3d(w, other);
  qx_world3d_uninstall(w);
  EXPECT_EQ(w->skinscenes, nullptr);
  EXPECT_EQ(w->sectors[0].scene->flags, 0u);
  EXPECT_EQ(qx_world3d_installskinscn3d(w, nullptr, 0), 0);
  qx_world3d_freescn3d(nullptr, qx_test_world3dscene("alone", {{"b", 0, 0, 0, 1}}));
  qx_world3d_free(w);
}

// A scene's own pictures (a copied skin level holds copies) go with it when
// the world frees it; the world's pictures stay with the world.
TEST(qx_world3d, freeing_a_scene_frees_its_own_pictures_and_keeps_the_worlds) {
  qx_test_failingheap heap;
  const auto held = [](const void* p) { return qx_lowmem_isblock(static_cast<const uint8_t*>(p) - 4) == 1; };
  qx_tworld3d* w = qx_world3d_new("s");
  qx_tscn3d* level = qx_test_world3dscene("skin", {{"body", 0, 0, 0, 1}}, "stone", 2);
  qx_world3d_updatescn3d(w, level);
  qx_tscn3d* copy = qx_scn3d_copy(level);
  ASSERT_GT(copy->materialcount, 0);
  qx_tbitmap* own = copy->materials[0].bitmap;
  qx_tbitmap* shared = level->materials[0].bitmap;
  ASSERT_NE(own, shared);
  ASSERT_TRUE(held(own));
  ASSERT_TRUE(held(shared));
  qx_world3d_freescn3d(w, copy);
  EXPECT_FALSE(held(own)) << "the copy's own picture went with it";
  EXPECT_TRUE(held(shared));
  qx_world3d_freescn3d(w, level);
  EXPECT_TRUE(held(shared)) << "the world's picture stays with the world";
  qx_world3d_free(w);
}

TEST(qx_world3d, check_removes_bad_portals_and_follows_moved_objects) {
  qx_tworld3d* w = wrecrow();
  // Sector 0 gets an object the scene check removes (it has no faces), and
  // a portal to sector 2 through it.
  qx_tscn3d* s0 = qx_world3d_getsectorscn3d(qx_world3d_getindexedsector(w, 0));
  qx_scn3d_insertobj3d(s0, "empty", 0, 0, 0);
  wreclink(w, 0, 1, "portal_a");
  wreclink(w, 0, 2, "empty");
  wreclink(w, 2, 0, "portal_a");
  qx_world3d_linksector(qx_world3d_getindexedsector(w, 0), 7, 0);   // leads outside the world
  qx_world3d_linksector(qx_world3d_getindexedsector(w, 1), 0, 99);  // names no object
  wreclink(w, 1, 2, "portal_a");
  wreclink(w, 2, 1, "portal_b");
  const std::vector<std::string> said = qx_test_world3dconsole([&] { qx_world3d_check(w); });
  EXPECT_EQ(said, (std::vector<std::string>{"32768 qx_world3d_check(): Invalid portal removed in sector: 0",
                                            "0 qx_world3d_check(): Invalid portal removed in sector: 0",
                                            "32768 qx_world3d_check(): Invalid portal removed in sector: 1"}))
      << "an object the check removed, a target outside the world, an object outside the scene";
  // A portal naming no object goes with its way back.
  EXPECT_EQ(qx_test_world3dportals(w), "1:2/portal_a 2:1/portal_b");

  // The object octrees sort the sector objects: the portals keep naming the
  // same objects.
  qx_world3d_insertoctree(w);
  EXPECT_EQ(qx_test_world3dportals(w), "1:2/portal_a 2:1/portal_b");
  qx_world3d_deleteoctree(w);
  EXPECT_EQ(w->sectors[0].octree.nbnode, 0);
  qx_world3d_free(w);
}

TEST(qx_world3d, empty_world_is_one_hidden_box) {
  const qx_test_scn3dsettings weld(-1);  // the welding size the box is welded at, whatever earlier tests left
  qx_tworld3d* w = qx_world3d_createemptyworld3d();
  EXPECT_STREQ(qx_world3d_getname(w), "Emptyworld");
  ASSERT_EQ(qx_world3d_getnbsector(w), 1);
  qx_tscn3d* s = qx_world3d_getsectorscn3d(qx_world3d_getindexedsector(w, 0));
  EXPECT_STREQ(s->name, "sector_null");
  ASSERT_EQ(s->objectcount, 1);
  const qx_tobj3d* o = s->objects[0];
  EXPECT_STREQ(o->name, "sector_null");
  EXPECT_EQ(o->facecount, 6);
  EXPECT_EQ(o->pointcount, 8) << "welded";
  EXPECT_TRUE(o->flags & QX_OBJ3D_HIDDEN);
  EXPECT_EQ(qx_world3d_getnbmaterial3d(w), 1) << "the checked scene's null material belongs to the world";
  EXPECT_EQ(qx_world3d_testsector(w, -1, 30000.0f, -30000.0f, 100.0f), 0);
  qx_world3d_free(w);
}
