// Scene install and uninstall: texture-sequence rings and the objects that
// step them, the light reset, the static and fast geometry rules, and the
// calls a 3D plug-in sees (tests/plugins/qx_testplugin_render3d.cpp) from
// install through a frame to uninstall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_obj3d.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_scn3dframe.h"
#include "qx_test_scene.h"

namespace {

class qx_scn3dinstall : public qx_test_scn3dframe {
 protected:
  // Boxes are welded at the pipeline's welding size, which other tests may
  // have changed.
  qx_test_weldingsize weld{1.0f};
  // A slot of that animation whose bitmap carries the name.
  qx_tmaterial3d* slot(const char* name, int32_t animation) {
    qx_tmaterial3d* m = qx_test_addslot(scene, animation, qx_bitmap_create(name, 8, 8, 16));
    m->nextframe = 0;  // as the reader and material insertion leave it
    return m;
  }
  // A one-face object whose face uses the slots given, one per channel.
  qx_tobj3d* user(const char* name, const std::vector<int32_t>& slots) {
    qx_tobj3d* o = qx_test_addobject(scene, name, qx_test_quadpoints, {{0, 1, 2, 3}});
    qx_tobj3dface& f = o->faces[0];
    f.channelcount = static_cast<uint16_t>(slots.size());
    for (size_t c = 0; c < slots.size(); ++c) f.material[c] = slots[c];
    return o;
  }
  std::vector<int32_t> links() const {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < scene->materialcount; ++i) v.push_back(scene->materials[i].nextframe);
    return v;
  }
};

}  // namespace

TEST_F(qx_scn3dinstall, rings_sequence_objects_and_the_light_reset) {
  slot("lava", 4);    // 0
  slot("LAVA0", 0);   // 1: names are compared without case
  slot("lava1", 0);   // 2
  slot("water", 4);   // 3: no water0, no ring
  slot("lava2", 0);   // 4
  slot("lava1", 0);   // 5: the first of a name is taken
  qx_tobj3d* a = user("a", {0});
  qx_tobj3d* b = user("b", {3});
  qx_tobj3d* c = user("c", {1, 2});  // a ring slot in its second channel
  qx_tobj3d* d = user("d", {5, 99});
  scene->flags |= QX_SCN3D_KEEPMATERIALS;
  scene->envlightr = 100, scene->envlightg = 0, scene->envlightb = 40;
  for (int32_t k = 0; k < 4; ++k) a->corners[k].sr = 200, a->corners[k].sg = 20, a->corners[k].sb = 2;
  a->flags |= QX_OBJ3D_STATICGEOM | QX_OBJ3D_DYNAMICGEOM | QX_OBJ3D_FASTGEOM;
  qx_eng3d_install(0, 0);

  qx_scn3d_install(scene);
  EXPECT_EQ(links(), (std::vector<int32_t>{1, 2, 4, -1, 0, -1}));
  for (int32_t i = 0; i < scene->materialcount; ++i) EXPECT_EQ(scene->materials[i].handle3dindex, i);
  // At a first install the zeroed links count: the lone type-4 slot too.
  EXPECT_EQ(a->flags & ~QX_OBJ3D_MARKER, QX_OBJ3D_ANIMTEXTURE) << "the installed flags are rewritten";
  EXPECT_TRUE(b->flags & QX_OBJ3D_ANIMTEXTURE);
  EXPECT_FALSE(c->flags & QX_OBJ3D_ANIMTEXTURE) << "its slots are not of type 4";
  EXPECT_FALSE(d->flags & QX_OBJ3D_ANIMTEXTURE);
  EXPECT_EQ(a->scene, scene);
  EXPECT_EQ(scene->envlightr, 255.0f);
  EXPECT_EQ(a->corners[3].r, 200);
  EXPECT_EQ(a->corners[3].g, 20);
  EXPECT_EQ(a->corners[3].b, 2);
  EXPECT_EQ(scene->staticgeom, nullptr) << "no plug-in, no static geometry";

  // Again: the lone slot's link is now -1.
  c->faces[0].material[1] = 0;
  qx_scn3d_install(scene);
  EXPECT_FALSE(b->flags & QX_OBJ3D_ANIMTEXTURE);
  EXPECT_TRUE(a->flags & QX_OBJ3D_ANIMTEXTURE);
  EXPECT_TRUE(c->flags & QX_OBJ3D_ANIMTEXTURE) << "channels are scanned from the last";
  EXPECT_EQ(links(), (std::vector<int32_t>{1, 2, 4, -1, 0, -1}));
  qx_scn3d_uninstall(scene);
  qx_scn3d_install(nullptr);
  qx_scn3d_uninstall(nullptr);
}

TEST_F(qx_scn3dinstall, install_clears_the_octree_skip_marks) {
  qx_test_grid(scene, "floor", 8, 0, 0, 16);
  qx_scn3d_insertoctree(scene);
  qx_toctree& t = scene->objects[0]->octree;
  ASSERT_GT(t.nbnode, 1);
  for (int32_t n = 0; n < t.nbnode; ++n) t.node[n].flags |= 1;
  scene->flags |= QX_SCN3D_KEEPMATERIALS;
  qx_scn3d_install(scene);
  for (int32_t n = 0; n < t.nbnode; ++n) EXPECT_EQ(t.node[n].flags & 1, 0) << n;
}

TEST_F(qx_scn3dinstall, static_and_fast_geometry_rules) {
  slot("still", 0);
  slot("moving", 2);
  struct tcase {
    const char* what;
    uint32_t flags;
    bool morph;
    uint32_t faceflags;
    int32_t shader, channels, material;
    uint32_t expected;
  };
  constexpr uint32_t both = QX_OBJ3D_STATICGEOM | QX_OBJ3D_FASTGEOM;
  const tcase cases[] = {
      {"plain", 0, false, 0, 25, 1, 0, both},
      {"two-sided", 0, false, 0x1, 2, 1, 0, both},
      {"material outside the slots", 0, false, 0, 2, 1, 99, both},
      {"sprite", QX_OBJ3D_SPRITE, false, 0, 2, 1, 0, QX_OBJ3D_FASTGEOM},
      {"environment light", QX_OBJ3D_ENVLIGHT, false, 0, 2, 1, 0, QX_OBJ3D_FASTGEOM},
      {"mirror map", QX_OBJ3D_MIRRORMAP, false, 0, 2, 1, 0, QX_OBJ3D_FASTGEOM},
      {"morph targets", 0, true, 0, 2, 1, 0, QX_OBJ3D_FASTGEOM},
      {"two channels", 0, false, 0, 2, 2, 0, QX_OBJ3D_STATICGEOM},
      {"sorted face", 0, false, 0x2, 2, 1, 0, 0},
      {"shader 26", 0, false, 0, 26, 1, 0, 0},
      {"animated material", 0, false, 0, 2, 1, 1, 0},
  };
  for (const tcase& c : cases) {
    qx_tobj3d* o = user(c.what, {c.material});
    o->flags |= c.flags;
    qx_tobj3dface& f = o->faces[0];
    f.flags = c.faceflags, f.channelcount = static_cast<uint16_t>(c.channels);
    for (int32_t k = 0; k < 4; ++k) f.shader[k] = static_cast<uint8_t>(c.shader), f.material[k] = c.material;
    if (c.morph) qx_obj3d_insertmorphanim(o, 0);
  }
  qx_scn3d_classifystaticgeom(scene);
  qx_scn3d_classifyfastgeom(scene);
  for (size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(scene->objects[k]->flags & both, cases[k].expected) << cases[k].what;
}

// What a 3D plug-in sees of a scene's life: the static geometry load with
// the materials at install, the static camera, the frame (static geometry
// drawn by handle, fast faces through the immediate hooks), and the unload.
TEST_F(qx_scn3dinstall, a_3d_plug_in_gets_static_and_fast_geometry) {
  // The setting that lets a plug-in keep static geometry.
  qx_tfield* saved = qx_sys_getfield();
  qx_tfield* settings = qx_field_new();
  qx_field_insertkey(settings, "render_hardwarestaticgeom", "1", "");
  qx_sys_setfield(settings);
  void* library = qx_plugin_installlibrary(qx_test_binarypath("plugins/qx_testplugin_render3d.so").c_str());
  ASSERT_NE(library, nullptr);
  auto log = reinterpret_cast<const char* (*)()>(qx_driver_getlibrary(library, "qx_testplugin_render3dlog"));
  auto geometry = reinterpret_cast<void* (*)()>(qx_driver_getlibrary(library, "qx_testplugin_render3dgeometry"));
  auto handle = reinterpret_cast<void* (*)()>(qx_driver_getlibrary(library, "qx_testplugin_render3dhandle"));
  ASSERT_TRUE(log && geometry && handle);
  qx_eng3d_install(0x40, 0);
  ASSERT_EQ(qx_eng3d_getflag() & 0x340, 0x340) << "a plug-in with a depth buffer and static geometry";
  log();

  slot("stone", 0);
  qx_scn3d_createbox(scene, "room", 0, 0, 0, 1, 1, 1, 0, 2, 255, 1, 1, 1);
  qx_scn3d_createbox(scene, "sprite", 3, 0, 0, 1, 1, 1, 0, 2, 255, 1, 1, 1);
  qx_tobj3d* room = scene->objects[0];
  qx_tobj3d* sprite = scene->objects[1];
  sprite->flags |= QX_OBJ3D_SPRITE;
  qx_scn3d_install(scene);
  EXPECT_EQ(std::string(log()), "load static geometry\nload materials 1\n");
  EXPECT_EQ(geometry(), scene);
  EXPECT_EQ(scene->staticgeom, handle());
  EXPECT_EQ(room->flags & (QX_OBJ3D_STATICGEOM | QX_OBJ3D_FASTGEOM), QX_OBJ3D_STATICGEOM | QX_OBJ3D_FASTGEOM);
  EXPECT_EQ(sprite->flags & (QX_OBJ3D_STATICGEOM | QX_OBJ3D_FASTGEOM), QX_OBJ3D_FASTGEOM);

  qx_scn3d_setcamera(scene, 0, 0, 10, 0, 0, 0);
  qx_eng3d_begin3d();
  qx_scn3d_display(scene);
  qx_eng3d_end3d();
  // The sprite's front and left sides face the camera; the room is the
  // plug-in's own.
  const std::string side = "shader 2\nbegin 4\nvertex\nvertex\nvertex\nvertex\nend\n";
  EXPECT_EQ(std::string(log()), "camera\nstatic begin\n" + side + side + "draw static geometry\nstatic end\n");
  EXPECT_TRUE(room->flags & QX_OBJ3D_DISPLAYED);
  EXPECT_FALSE(sprite->flags & QX_OBJ3D_DISPLAYED) << "fast faces pass the pipeline by: nothing marks them";

  qx_scn3d_uninstall(scene);
  EXPECT_EQ(std::string(log()), "unload materials 1\nunload static geometry\n");
  EXPECT_EQ(scene->staticgeom, nullptr);
  for (qx_tobj3d* o : {room, sprite}) EXPECT_EQ(o->flags & (QX_OBJ3D_STATICGEOM | QX_OBJ3D_FASTGEOM), 0u);

  // Scene flag 0x4: never a handle, and uninstall only clears the fast flags;
  // flag 0x2: the renderer's materials are left alone.
  scene->flags |= QX_SCN3D_NOSTATICGEOM | QX_SCN3D_KEEPMATERIALS;
  qx_scn3d_install(scene);
  EXPECT_EQ(std::string(log()), "");
  EXPECT_EQ(scene->staticgeom, nullptr);
  EXPECT_EQ(room->flags & (QX_OBJ3D_STATICGEOM | QX_OBJ3D_FASTGEOM), QX_OBJ3D_FASTGEOM);
  room->flags |= QX_OBJ3D_STATICGEOM;
  qx_scn3d_uninstall(scene);
  EXPECT_EQ(std::string(log()), "");
  EXPECT_EQ(room->flags & (QX_OBJ3D_STATICGEOM | QX_OBJ3D_FASTGEOM), QX_OBJ3D_STATICGEOM);

  qx_eng3d_uninstall();
  EXPECT_EQ(std::string(log()), "uninstall\n");
  qx_plugin_uninstalllibrary(library);
  qx_sys_setfield(saved);
  qx_field_free(settings);
}

TEST_F(qx_scn3dinstall, a_sequence_read_from_a_file_steps_from_its_first_install) {
  // A water floor whose ring is "water", "water0", "water1", saved and read
  // back: the slots come from the file with zeroed links, so the first
  // install already marks the floor as a sequence user and rings the slots.
  const qx_test_folder dir;
  slot("water", 4);
  slot("water0", 4);
  slot("water1", 4);
  user("floor", {0});
  qx_scn3d_save(scene, "ring.scn");
  qx_tscn3d* back = qx_scn3d_load("ring.scn");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->materialcount, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(back->materials[i].nextframe, 0) << i;
  back->flags |= QX_SCN3D_KEEPMATERIALS;
  qx_eng3d_install(0, 0);
  qx_scn3d_install(back);
  qx_tobj3d* floor = qx_scn3d_getnamedobj3d(back, "floor");
  ASSERT_NE(floor, nullptr);
  EXPECT_TRUE(floor->flags & QX_OBJ3D_ANIMTEXTURE);
  EXPECT_EQ(back->materials[0].nextframe, 1);
  EXPECT_EQ(back->materials[2].nextframe, 0);
  qx_scn3d_uninstall(back);
  qx_scn3d_free(back);
}
